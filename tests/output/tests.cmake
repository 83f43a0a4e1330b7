kav_add_test(test_output
  ${CMAKE_CURRENT_LIST_DIR}/hotstart_cards_test.cpp
)
