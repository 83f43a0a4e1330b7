kav_add_test(test_projection
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nad27_state_plane_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proj_convert_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/proj_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spcs_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utm_test.cpp
)
# The state-plane tests load PROJ's library at run time to compare every zone with it.
target_link_libraries(test_projection PRIVATE ${CMAKE_DL_LIBS})
