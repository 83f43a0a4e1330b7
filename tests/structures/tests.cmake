kav_add_test(test_structures
  ${CMAKE_CURRENT_LIST_DIR}/struct_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_formula_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_transport_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_terms_test.cpp
)
