kav_add_test(test_polygon
  ${CMAKE_CURRENT_LIST_DIR}/polygon_test.cpp
)
