target_sources(kav PRIVATE ${CMAKE_CURRENT_LIST_DIR}/output_cards.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/hotstart_cards.cpp)
