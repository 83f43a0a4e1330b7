kav_add_test(test_projection
  ${CMAKE_CURRENT_LIST_DIR}/nad27_state_plane_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proj_convert_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proj_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spcs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utm_test.cpp
)
