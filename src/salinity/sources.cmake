target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/salinity_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/salinity_bound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/salinity_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/salinity_step.cpp
)
