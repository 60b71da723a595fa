# Products, powers, modular operations and the primality test beside GMP's on the same operands.
find_library(KIT_GMP_LIBRARY gmp REQUIRED)
add_executable(bigarith_mul_bench ${CMAKE_CURRENT_LIST_DIR}/bigarith_mul_bench.cpp)
target_link_libraries(bigarith_mul_bench PRIVATE bigarith ${KIT_GMP_LIBRARY} benchmark::benchmark
                                                 benchmark::benchmark_main)
