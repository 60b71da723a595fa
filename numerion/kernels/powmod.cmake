# Montgomery reduction, products and squares for modular powers on the mulx rows, with their
# checks against GMP (test-only).
target_sources(bigarith PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/montmul_fixed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/redc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/redc_products.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schoolbook_mulx.cpp
)

kit_add_test(NAME bigarith_powmod_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/powmod_gmp_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)
