target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/struct_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_init.cpp
)
