target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debug.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver_dump.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/units.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/numerics.cmake OPTIONAL)
