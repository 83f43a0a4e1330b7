# Files compiled on their own in a unity build (KAV_UNITY): each defines a file-local name (a
# constant, a helper in an anonymous namespace) that another file of its batch defines too, or
# calls a helper that another file's same-named helper would make ambiguous. Such a clash stops
# the build; a file-local helper that shares only its name with another file's, with other
# parameters, compiles without a word and a call may then pick the other: give such helpers
# distinct names (or list the file here). A file taken off this list by renaming its helpers
# joins a batch again.
set(kav_unity_skip
  src/boundary/bound_nest.cpp
  src/boundary/bound_print.cpp
  src/flow/flow_pressure.cpp
  src/flow/friction_formulas.cpp
  src/flow/hydro_cards.cpp
  src/grid/grid_geometry_mesh.cpp
  src/grid/grid_node_weights.cpp
  src/grid/projection/spcs.cpp
  src/kora/kora_dataset_read.cpp
  src/kora/kora_dataset_write.cpp
  src/kora/kora_geompaths.cpp
  src/kora/kora_grid.cpp
  src/kora/kora_timestep.cpp
  src/operators/der_green_gauss.cpp
  src/operators/interp_wave2flow.cpp
  src/output/hotstart_cards.cpp
  src/sediment/sed_capacity_wu.cpp
  src/sediment/sed_lundvetr.cpp
  src/sediment/sediment_adapt_cards.cpp
  src/sediment/sediment_bed.cpp
  src/sediment/sediment_classes.cpp
  src/structures/struct_transport.cpp
  src/tides/tdb_grid.cpp
  src/tides/tdb_setup.cpp
  src/wave_model/wave_local_fields.cpp
  src/wave_model/wave_march.cpp
  src/waves/quasi3d_cells.cpp
  src/waves/wave_check.cpp
  src/waves/wave_formulas.cpp
  src/waves/wave_spectral.cpp
  tests/boundary/bound_open_test.cpp
  tests/boundary/bound_strings_test.cpp
  tests/boundary/bound_terms_test.cpp
  tests/boundary/bound_tidal_test.cpp
  tests/boundary/boundary_cards_test.cpp
  tests/flow/friction_formulas_test.cpp
  tests/flow/schemes/defcor_flow_step_test.cpp
  tests/grid/projection/proj_convert_test.cpp
  tests/input/adcirc_read_test.cpp
  tests/kora/kora_geompath_test.cpp
  tests/met/met_gridded_test.cpp
  tests/met/met_input_test.cpp
  tests/numerics/time_series_interp_test.cpp
  tests/output/output_writers_test.cpp
  tests/output/text_results_test.cpp
  tests/output/wave_output_test.cpp
  tests/run/restart_matrix_test.cpp
  tests/steering/steer_roller_test.cpp
  tests/tides/tdb_grid_test.cpp
  tests/tides/tdb_setup_test.cpp
  tests/tides/tide_published_test.cpp
  tests/waves/wave_formulas_test.cpp
)
foreach(f IN LISTS kav_unity_skip)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
