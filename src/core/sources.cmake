target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/boundary_id.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_effects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/card_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debug.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diag.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fatal_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fortran_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/held_stops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_clock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_lock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/safe_write.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tokenizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/units.cpp
)
