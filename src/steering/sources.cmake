target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/steering_cards.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steer_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steer_intpcoef.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steer_exchange.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steer_roller.cpp
)
