# The arithmetic library: records and their procedures over word-level kernels. No Qt.
add_library(bigarith STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BigAddSub.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigArith.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigBitwise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigDivision.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigLimbs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigModular.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigMul.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigRandom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IsProbablePrime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryBudget.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/add.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/bitwise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/div1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/divmod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/limb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/modinv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/montgomery.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/mul.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/mul1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/pow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/powmod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/radix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/shift.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/sub.cpp
)
target_include_directories(bigarith PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_features(bigarith PUBLIC cxx_std_20)

kit_add_test(NAME bigarith_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_housekeeping_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_text_test.cpp
  LIBS bigarith
  LABELS numerion)

kit_add_test(NAME bigarith_ops_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_ops_test.cpp
  LIBS bigarith
  LABELS numerion)

# GMP checks results in tests only; it never goes into the program.
kit_add_test(NAME bigarith_gmp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_gmp_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)

kit_add_test(NAME bigarith_nomem_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_nomem_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/refuse_large_blocks.cpp
  LIBS bigarith
  LABELS numerion)

kit_add_test(NAME bigarith_kernels_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kernels/kernels_gmp_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)

kit_add_test(NAME bigarith_mul_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_mul_test.cpp
  LIBS bigarith
  LABELS numerion)

kit_add_test(NAME bigarith_prime_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_prime_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)

kit_add_test(NAME bigarith_mul_gmp_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_mul_gmp_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)

kit_add_test(NAME bigarith_mul_nomem_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_mul_nomem_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/refuse_large_blocks.cpp
  LIBS bigarith
  LABELS numerion)

kit_add_test(NAME bigarith_mul_kernels_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kernels/kernels_mul_gmp_test.cpp
  LIBS bigarith GMP::gmp
  LABELS numerion)
include(${CMAKE_CURRENT_LIST_DIR}/kernels/fastmul.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/kernels/fastdiv.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/tests/small.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/kernels/modinv.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/kernels/wrap.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/kernels/school.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/kernels/powmod.cmake)
