include(${CMAKE_CURRENT_LIST_DIR}/flow_step_phases.cmake)
add_executable(bench_flow_step ${CMAKE_CURRENT_LIST_DIR}/flow_step_bench.cpp
                               ${CMAKE_CURRENT_LIST_DIR}/reference_bicgstab.cpp)
target_link_libraries(bench_flow_step PRIVATE kav benchmark::benchmark)
kav_bench_phases(bench_flow_step)
