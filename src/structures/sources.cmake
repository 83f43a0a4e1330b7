target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/struct_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_flux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_terms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/struct_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vegetation.cpp
)
