kav_add_test(test_model
  ${CMAKE_CURRENT_LIST_DIR}/forcing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver_dump_test.cpp
)
