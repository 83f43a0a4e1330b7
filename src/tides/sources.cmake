target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nest_adcirc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nest_bound.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nest_parent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nest_steps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tdb_adcirc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tdb_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tdb_setup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tide_astronomy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tide_constituents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tide_run_factors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tide_tables.cpp
)
