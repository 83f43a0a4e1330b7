kav_add_test(test_core
  ${CMAKE_CURRENT_LIST_DIR}/array_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fortran_format_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tokenizer_test.cpp
)
