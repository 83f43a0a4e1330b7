target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/polygon.cpp
)
