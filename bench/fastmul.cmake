# The multiplication kernels beside GMP's mpn_mul and mpn_sqr, and per-algorithm timings for
# choosing the thresholds.
find_library(KIT_GMP_LIBRARY gmp REQUIRED)
add_executable(fastmul_bench ${CMAKE_CURRENT_LIST_DIR}/fastmul_bench.cpp)
target_link_libraries(fastmul_bench PRIVATE bigarith ${KIT_GMP_LIBRARY} benchmark::benchmark
                                            benchmark::benchmark_main)
