target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/steering_cards.cpp
)
