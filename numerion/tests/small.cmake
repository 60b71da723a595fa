# The short-operand paths of the record procedures against GMP (test-only).
kit_add_test(NAME bigarith_small_gmp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bigarith_small_gmp_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)

kit_add_test(NAME bigarith_small_text_gmp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bigarith_small_text_gmp_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)
