target_sources(kav PRIVATE ${CMAKE_CURRENT_LIST_DIR}/salinity_cards.cpp)
