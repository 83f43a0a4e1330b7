target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/fatal_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fortran_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tokenizer.cpp
)
