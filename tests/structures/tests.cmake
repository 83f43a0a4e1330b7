kav_add_test(test_structures
  ${CMAKE_CURRENT_LIST_DIR}/struct_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_setup_test.cpp
)
