# The modular inverse kernel against GMP (test-only).
kit_add_test(NAME bigarith_modinv_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/modinv_gmp_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)

# The half-gcd under the inverse of long numbers.
target_sources(bigarith PRIVATE ${CMAKE_CURRENT_LIST_DIR}/hgcd.cpp)

kit_add_test(NAME bigarith_hgcd_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hgcd_gmp_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)
