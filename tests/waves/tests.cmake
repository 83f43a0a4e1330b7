kav_add_test(test_waves
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quasi3d_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_datasets_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_flow_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_formulas_test.cpp
)
