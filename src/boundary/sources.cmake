target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/bound_eval.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_flux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_nest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_read_id.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_series.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bound_wse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boundary_blocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boundary_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boundary_strings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boundary_terms.cpp
)
