kav_add_test(test_steering
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steering_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steer_state_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steer_intpcoef_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steer_exchange_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steer_roller_test.cpp
)
