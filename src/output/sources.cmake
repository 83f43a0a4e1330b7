target_sources(kav PRIVATE ${CMAKE_CURRENT_LIST_DIR}/output_cards.cpp)
