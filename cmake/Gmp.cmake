# GMP, as the imported target GMP::gmp: the oracle of tests and the peer of benchmarks. It never
# goes into a program.
find_path(GMP_INCLUDE_DIR gmp.h REQUIRED)
find_library(GMP_LIBRARY gmp REQUIRED)
add_library(GMP::gmp UNKNOWN IMPORTED)
set_target_properties(GMP::gmp PROPERTIES IMPORTED_LOCATION ${GMP_LIBRARY}
                                          INTERFACE_INCLUDE_DIRECTORIES ${GMP_INCLUDE_DIR})
