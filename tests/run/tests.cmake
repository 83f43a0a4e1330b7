kav_add_test(test_run
  ${CMAKE_CURRENT_LIST_DIR}/flow_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotstart_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotstart_program_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotstart_restart_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_setup_test.cpp
)
