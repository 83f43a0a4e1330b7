target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/deferred_correction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defcor_cartesian.cpp
  ${CMAKE_CURRENT_LIST_DIR}/defcor_gradient.cpp
)
