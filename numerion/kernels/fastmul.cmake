# Subquadratic multiplication kernels and the decimal conversions on them, with their checks
# against GMP (test-only).
target_sources(bigarith PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mul_fast.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mul_karatsuba.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mul_ntt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ntt_transform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mul_schoolbook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mul_toom3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mul_toom4.cpp
)

kit_add_test(NAME bigarith_fastmul_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mul_fast_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)

kit_add_test(NAME bigarith_ntt_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mul_ntt_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)

# Decimal conversions on the fast products.
target_sources(bigarith PRIVATE ${CMAKE_CURRENT_LIST_DIR}/radix_fast.cpp)
kit_add_test(NAME bigarith_radixfast_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/radix_fast_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)

# The record-level decimal conversions on either side of the switch to the fast ones.
kit_add_test(NAME bigarith_radix_gmp_test
  SOURCES ${PROJECT_SOURCE_DIR}/numerion/tests/bigarith_radix_gmp_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)
