# The state-plane tests run PROJ's projinfo and cct once per zone (240 processes): on a busy
# machine that takes longer than the usual limit.
set(KAV_TEST_TIMEOUT_test_projection 600)
kav_add_test(test_projection
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nad27_state_plane_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proj_convert_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proj_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spcs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utm_test.cpp
)
