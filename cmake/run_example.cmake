# Runs one example case in a scratch copy of its folder, with standard input empty.
get_filename_component(src_dir ${CASE} DIRECTORY)
get_filename_component(case_name ${CASE} NAME)
file(REMOVE_RECURSE ${WORK})
file(COPY ${src_dir}/ DESTINATION ${WORK})
execute_process(COMMAND ${KAV2D} ${WORK}/${case_name}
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
