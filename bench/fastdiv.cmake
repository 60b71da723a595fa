# The divisions beside GMP's mpn_tdiv_qr and mpz_tdiv_qr, and the schoolbook against the
# recursion for placing the threshold.
find_library(KIT_GMP_LIBRARY gmp REQUIRED)
add_executable(fastdiv_bench ${CMAKE_CURRENT_LIST_DIR}/fastdiv_bench.cpp)
target_link_libraries(fastdiv_bench PRIVATE bigarith ${KIT_GMP_LIBRARY} benchmark::benchmark
                                            benchmark::benchmark_main)
