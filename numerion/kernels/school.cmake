# The mulx rows against the portable ones, and the schoolbook products on them against GMP.
kit_add_test(NAME bigarith_school_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/school_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)
