kav_add_test(test_run
  ${CMAKE_CURRENT_LIST_DIR}/card_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diag_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver_dump_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_utils_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unit_conversion_test.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/numerics_tests.cmake OPTIONAL)
