kav_add_test(test_numerics
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polygon_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/special_functions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stopwatch_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_share_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_series_interp_test.cpp
)
