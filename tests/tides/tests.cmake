# The generator of the built-in yearly tidal tables (src/tides/tide_tables.cpp). The target
# tide_tables rewrites the committed file; the tests check that it is up to date.
add_executable(tide_table_gen ${CMAKE_CURRENT_LIST_DIR}/tide_table_gen.cpp)
target_link_libraries(tide_table_gen PRIVATE kav)
add_custom_target(tide_tables
  COMMAND tide_table_gen ${CMAKE_SOURCE_DIR}/src/tides/tide_tables.cpp
  COMMENT "Regenerating src/tides/tide_tables.cpp")

kav_add_test(test_tides
  ${CMAKE_SOURCE_DIR}/tests/support/card_audit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nest_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tdb_adcirc_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tdb_grid_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tdb_setup_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tide_astronomy_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tide_const_table_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tide_published_test.cpp
)
add_dependencies(test_tides tide_table_gen)
target_compile_definitions(test_tides PRIVATE TIDE_TABLE_GEN_PATH="$<TARGET_FILE:tide_table_gen>")
