target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/polygon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/special_functions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stopwatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/team_trial.cpp
  ${CMAKE_CURRENT_LIST_DIR}/thread_share.cpp
  ${CMAKE_CURRENT_LIST_DIR}/time_series_interp.cpp
)
