# Cost of one monitor pass and of drawing a changed screen.
add_executable(bench_bdapeek ${CMAKE_CURRENT_LIST_DIR}/bdapeek_bench.cpp)
target_link_libraries(bench_bdapeek PRIVATE bdapeek_core benchmark::benchmark benchmark::benchmark_main)
set_target_properties(bench_bdapeek PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
