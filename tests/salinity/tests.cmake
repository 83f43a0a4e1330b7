kav_add_test(test_salinity
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/salinity_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/salinity_bound_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/salinity_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/salinity_init_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/salinity_run_test.cpp
)
