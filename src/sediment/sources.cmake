target_sources(kav PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sediment_cards.cpp)
