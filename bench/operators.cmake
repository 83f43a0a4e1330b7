add_executable(bench_operators ${CMAKE_CURRENT_LIST_DIR}/operators_bench.cpp)
target_link_libraries(bench_operators PRIVATE kav benchmark::benchmark)
# The grid builders of the operator tests.
target_include_directories(bench_operators PRIVATE ${CMAKE_SOURCE_DIR}/tests)
