target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/der_coef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_curvature.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_eval.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_finite_difference.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_green_gauss.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_limiters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_wls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smoothing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interp_cell2face.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interp_points.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interp_flow2wave.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interp_wave2flow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interp_wind.cpp
)
