add_executable(bench_steer_stencils ${CMAKE_CURRENT_LIST_DIR}/steer_stencils_bench.cpp)
target_link_libraries(bench_steer_stencils PRIVATE kav benchmark::benchmark)
# The grid builders of the tests.
target_include_directories(bench_steer_stencils PRIVATE ${CMAKE_SOURCE_DIR}/tests)
