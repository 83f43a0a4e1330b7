add_executable(bench_solvers ${CMAKE_CURRENT_LIST_DIR}/solvers_bench.cpp)
target_link_libraries(bench_solvers PRIVATE kav benchmark::benchmark)
