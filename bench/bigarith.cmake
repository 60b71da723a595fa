# Arithmetic procedures beside GMP's corresponding operations on the same operands.
find_library(KIT_GMP_LIBRARY gmp REQUIRED)
add_executable(bigarith_bench ${CMAKE_CURRENT_LIST_DIR}/bigarith_bench.cpp)
target_link_libraries(bigarith_bench PRIVATE bigarith ${KIT_GMP_LIBRARY} benchmark::benchmark
                                             benchmark::benchmark_main)
