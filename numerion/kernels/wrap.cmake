# The wrap-around product and the division on it against GMP (test-only).
kit_add_test(NAME bigarith_wrap_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/mul_wrap_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)
