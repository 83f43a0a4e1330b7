# Runs one example case in a scratch copy of its folder, with standard input empty.
get_filename_component(src_dir ${CASE} DIRECTORY)
get_filename_component(case_name ${CASE} NAME)
file(REMOVE_RECURSE ${WORK})
file(COPY ${src_dir}/ DESTINATION ${WORK})
execute_process(COMMAND ${KAV2D} ${WORK}/${case_name}
                WORKING_DIRECTORY ${WORK}
                INPUT_FILE /dev/null
                RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "kav2d exited with status ${rc} on ${case_name}")
endif()
if(NOT EXISTS ${WORK}/KAV_DIAG.txt)
  message(FATAL_ERROR "no KAV_DIAG.txt written for ${case_name}")
endif()
# Every model data file the run wrote opens in h5dump.
file(GLOB written ${WORK}/*.h5)
file(GLOB given ${src_dir}/*.h5)
find_program(H5DUMP h5dump)
foreach(f IN LISTS written)
  get_filename_component(fname ${f} NAME)
  if(NOT EXISTS ${src_dir}/${fname} AND H5DUMP)
    execute_process(COMMAND ${H5DUMP} -H ${f} RESULT_VARIABLE h5rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT h5rc EQUAL 0)
      message(FATAL_ERROR "h5dump cannot read ${fname} written by ${case_name}")
    endif()
    message("h5dump reads ${fname}")
  endif()
endforeach()
# The basin case writes water level, current and eddy viscosity, read here value by value.
if(case_name STREQUAL "basin.kvcards" AND H5DUMP)
  foreach(pair "basin_wse.h5;/basin/Water_Elevation/Times" "basin_vel.h5;/basin/Current_Velocity/Values"
               "basin_visc.h5;/basin/Eddy_Viscosity/Values")
    list(GET pair 0 fname)
    list(GET pair 1 path)
    execute_process(COMMAND ${H5DUMP} -d ${path} ${WORK}/${fname} RESULT_VARIABLE h5rc
                    OUTPUT_VARIABLE dump ERROR_QUIET)
    if(NOT h5rc EQUAL 0)
      message(FATAL_ERROR "h5dump cannot read ${path} of ${fname}")
    endif()
  endforeach()
  execute_process(COMMAND ${H5DUMP} -d /basin/Water_Elevation/Times ${WORK}/basin_wse.h5
                  OUTPUT_VARIABLE dump)
  if(NOT dump MATCHES "DATASPACE  SIMPLE { \\( 13 \\)")
    message(FATAL_ERROR "basin_wse.h5 does not hold the 13 hourly water levels:\n${dump}")
  endif()
endif()
# The channel case writes hourly water levels and keeps its water balance over its two open
# boundaries: its last cumulative mass error is below 0.01 %.
if(case_name STREQUAL "channel.kvcards" AND H5DUMP)
  execute_process(COMMAND ${H5DUMP} -d /channel/Water_Elevation/Times ${WORK}/channel_wse.h5
                  OUTPUT_VARIABLE dump)
  if(NOT dump MATCHES "DATASPACE  SIMPLE { \\( 13 \\)")
    message(FATAL_ERROR "channel_wse.h5 does not hold the 13 hourly water levels:\n${dump}")
  endif()
  file(STRINGS ${WORK}/KAV_DIAG.txt errors REGEX "Cumulative Water Percent Mass Error")
  list(GET errors -1 last)
  if(NOT last MATCHES "Error: +-?[0-9]\\.[0-9]+E-(0[4-9]|[1-9][0-9])")
    message(FATAL_ERROR "the channel's water balance does not close: ${last}")
  endif()
endif()
# The structures case logs its weir's discharge once a step (120 steps) into fort.108 in the
# working folder, and reports its culverts in the diagnostic file.
if(case_name STREQUAL "structures.kvcards")
  file(STRINGS ${WORK}/fort.108 weir_lines)
  list(LENGTH weir_lines n)
  if(NOT n EQUAL 120)
    message(FATAL_ERROR "fort.108 holds ${n} lines, not one per step (120)")
  endif()
  file(STRINGS ${WORK}/KAV_DIAG.txt culverts REGEX "^   Culvert    2 Flow")
  list(LENGTH culverts n)
  if(NOT n EQUAL 120)
    message(FATAL_ERROR "KAV_DIAG.txt holds ${n} report lines of culvert 2, not 120")
  endif()
endif()
