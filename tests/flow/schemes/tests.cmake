kav_add_test(test_schemes
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../one_thread_env.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defcor_profiles_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defcor_grids_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defcor_transport_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defcor_flow_step_test.cpp
)
