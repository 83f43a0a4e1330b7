target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/flow_driver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/flow_init.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/steer_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wait_policy.cpp
)
