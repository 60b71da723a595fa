# The arithmetic library: records and their procedures over word-level kernels. No Qt.
add_library(bigarith STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BigArith.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigLimbs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigRandom.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BigText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/div1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/limb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/mul1.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels/radix.cpp
)
target_include_directories(bigarith PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_features(bigarith PUBLIC cxx_std_20)

kit_add_test(NAME bigarith_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_housekeeping_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/tests/bigarith_text_test.cpp
  LIBS bigarith
  LABELS numerion)
