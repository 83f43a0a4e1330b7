kav_add_test(test_output
  ${CMAKE_CURRENT_LIST_DIR}/global_datasets_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hotstart_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_output_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_results_test.cpp
)
