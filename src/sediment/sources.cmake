target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sediment_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_adapt_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_bed.cpp
)
