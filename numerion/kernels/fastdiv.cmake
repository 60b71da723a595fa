# Recursive division beside the schoolbook, and their checks against GMP (test-only).
target_sources(bigarith PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/divmod_bz.cpp
  ${CMAKE_CURRENT_LIST_DIR}/divmod_newton.cpp
  ${CMAKE_CURRENT_LIST_DIR}/divmod_schoolbook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/divmod_wrap.cpp
)

kit_add_test(NAME bigarith_fastdiv_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/divmod_fast_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)

kit_add_test(NAME bigarith_divwrap_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/divmod_wrap_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)
