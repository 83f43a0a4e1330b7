target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/flow_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_hotstart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_salinity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_sediment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_sediment_hotstart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver_dump.cpp
)
