target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/wave_bins.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_cycles.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_depth.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_local.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_local_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_pass.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_regroup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_sim_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_structures.cpp
)
