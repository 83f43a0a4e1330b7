kav_add_test(test_kora
  ${CMAKE_CURRENT_LIST_DIR}/kora_calendar_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_coordinates_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_dataset_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_private_test.cpp
)
