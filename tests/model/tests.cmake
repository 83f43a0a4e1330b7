kav_add_test(test_model
  ${CMAKE_CURRENT_LIST_DIR}/solver_dump_test.cpp
)
