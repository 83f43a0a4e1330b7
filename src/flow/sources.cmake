target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/convection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/eddy_viscosity.cpp
  ${CMAKE_CURRENT_LIST_DIR}/face_flux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_balance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_conv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_correct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_imp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_momentum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_pressure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hydro_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hydro_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hydro_print.cpp
  ${CMAKE_CURRENT_LIST_DIR}/step_stat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/water_properties.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wetdry.cpp
)
