target_sources(kav PRIVATE ${CMAKE_CURRENT_LIST_DIR}/output_cards.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/output_files.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/kora_write.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/global_datasets.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/hotstart_cards.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/hotstart_write.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/hotstart_read.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/text_file.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/tsd_write.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/ascii_dataset_write.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/super_output.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/tecplot.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/obs_cells.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/save_points.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/stat_cards.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/stat_eval.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/stat_file.cpp
                           ${CMAKE_CURRENT_LIST_DIR}/debug_output.cpp)
