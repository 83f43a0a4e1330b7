target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/wave_formulas.cpp
)
