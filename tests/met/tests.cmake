kav_add_test(test_met
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/met_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/met_flow_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/met_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/met_gridded_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/met_input_test.cpp
)
