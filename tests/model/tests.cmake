kav_add_test(test_model
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forcing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/simulation_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver_dump_test.cpp
)
