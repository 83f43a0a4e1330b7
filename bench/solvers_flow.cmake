add_executable(bench_solvers_flow ${CMAKE_CURRENT_LIST_DIR}/solvers_flow_bench.cpp)
target_link_libraries(bench_solvers_flow PRIVATE kav benchmark::benchmark)
