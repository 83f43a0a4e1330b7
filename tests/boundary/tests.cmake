kav_add_test(test_boundary
  ${CMAKE_CURRENT_LIST_DIR}/boundary_test.cpp
)
