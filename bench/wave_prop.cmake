add_executable(bench_wave_prop ${CMAKE_CURRENT_LIST_DIR}/wave_prop_bench.cpp)
target_link_libraries(bench_wave_prop PRIVATE kav benchmark::benchmark)
# The wave model case builder of the wave model tests.
target_include_directories(bench_wave_prop PRIVATE ${CMAKE_SOURCE_DIR}/tests)
