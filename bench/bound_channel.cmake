include(${CMAKE_CURRENT_LIST_DIR}/flow_step_phases.cmake)
add_executable(bench_bound_channel ${CMAKE_CURRENT_LIST_DIR}/bound_channel_bench.cpp)
target_link_libraries(bench_bound_channel PRIVATE kav benchmark::benchmark)
kav_bench_phases(bench_bound_channel)
