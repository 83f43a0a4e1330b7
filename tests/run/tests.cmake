kav_add_test(test_run
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bad_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/example_runs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_forms_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotstart_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mass_error_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotstart_program_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotstart_restart_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_guard_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moving_shoreline_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nest_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/robust_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/robust_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/restart_matrix_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_program_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/statistics_program_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steer_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stop_report_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tidal_run_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wait_policy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/setup_warnings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/estuary_guesses_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nest_channel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_time_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flux_boundary_wind_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/continuation_cuts_test.cpp
)

# Loaded into the program (LD_PRELOAD) by the tests that hold a run inside an output's write.
add_library(kav_test_hold_rename MODULE ${CMAKE_SOURCE_DIR}/tests/support/hold_rename.cpp)
target_link_libraries(kav_test_hold_rename PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(test_run kav_test_hold_rename)
target_compile_definitions(test_run
                           PRIVATE KAV_TEST_HOLD_RENAME="$<TARGET_FILE:kav_test_hold_rename>")
