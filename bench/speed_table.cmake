# One table of the arithmetic beside GMP's on the same operands: build/default/bin/speed_table.
find_library(KIT_GMP_LIBRARY gmp REQUIRED)
add_executable(speed_table ${CMAKE_CURRENT_LIST_DIR}/speed_table.cpp)
target_link_libraries(speed_table PRIVATE bigarith ${KIT_GMP_LIBRARY})
