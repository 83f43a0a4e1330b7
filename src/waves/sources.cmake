target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/wave_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_fields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_formulas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_spectral.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quasi3d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quasi3d_cells.cpp
)
