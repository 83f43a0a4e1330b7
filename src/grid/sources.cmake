target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/grid_active.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_cart.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_cart_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_h5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_proj_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_maps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_2dm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_mesh_connect.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_geometry_mesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_node_weights.cpp
  ${CMAKE_CURRENT_LIST_DIR}/grid_tel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/list_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adcirc_grid.cpp
)
