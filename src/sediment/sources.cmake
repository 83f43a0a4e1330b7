target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sediment_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_adapt_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_bed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_formulas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_bed_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_print.cpp
)
