kav_add_test(test_wave_model
  ${CMAKE_CURRENT_LIST_DIR}/wave_cycles_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_depth_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_sim_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_structures_test.cpp
)
