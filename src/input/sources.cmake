target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/free_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xys_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tsd_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ascii_dataset_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kora_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/adcirc_read.cpp
)
