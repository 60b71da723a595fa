add_executable(scribola_bench ${CMAKE_CURRENT_LIST_DIR}/scribola_bench.cpp)
target_link_libraries(scribola_bench PRIVATE scribola_core benchmark::benchmark benchmark::benchmark_main)
