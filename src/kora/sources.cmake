target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/kora_call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_calendar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_containers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_coordinates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_dataset_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_dataset_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_geompaths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_mesh.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_metadata.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_private.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_private_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_timestep.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_xsec.cpp
)
