target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/sediment_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_adapt_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_bed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_formulas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_bed_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_wave_div.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_bedchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_layers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_avalanche.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_stats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sed_budget.cpp
)
