kav_add_test(test_sediment
  ${CMAKE_CURRENT_LIST_DIR}/sediment_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_bed_cards_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_blocks_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sediment_run_test.cpp
)
