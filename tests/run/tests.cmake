kav_add_test(test_run
  ${CMAKE_CURRENT_LIST_DIR}/bad_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_setup_test.cpp
)
