kav_add_test(test_operators
  ${CMAKE_CURRENT_LIST_DIR}/der_coef_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_eval_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_limiters_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_settings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/der_wls_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interp_test.cpp
)
