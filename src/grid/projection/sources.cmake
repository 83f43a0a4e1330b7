target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/proj_record.cpp
)
