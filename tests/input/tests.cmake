kav_add_test(test_input
  ${CMAKE_CURRENT_LIST_DIR}/free_format_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xys_read_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tsd_read_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ascii_dataset_read_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_read_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adcirc_read_test.cpp
)
