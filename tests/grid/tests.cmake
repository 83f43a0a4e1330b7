kav_add_test(test_grid
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_cart_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_cart_write_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_h5_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_geometry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_maps_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mesh_2dm_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mesh_geometry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_tel_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adcirc_grid_test.cpp
)
include(${CMAKE_CURRENT_LIST_DIR}/polygon_tests.cmake OPTIONAL)
