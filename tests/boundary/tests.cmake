kav_add_test(test_boundary
  ${CMAKE_CURRENT_LIST_DIR}/bound_flow_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_print_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_series_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_strings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boundary_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boundary_test.cpp
)
