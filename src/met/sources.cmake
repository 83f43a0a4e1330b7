target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/met_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/met_eval.cpp
  ${CMAKE_CURRENT_LIST_DIR}/met_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/met_gridded.cpp
  ${CMAKE_CURRENT_LIST_DIR}/met_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/met_print.cpp
)
