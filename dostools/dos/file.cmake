# File services: the DOS handle calls (open, create, seek, read, write, close, delete, rename,
# commit) on POSIX descriptors.
add_library(dos_file STATIC ${CMAKE_CURRENT_LIST_DIR}/DosFile.cpp)
target_include_directories(dos_file PUBLIC ${PROJECT_SOURCE_DIR})

kit_add_test(NAME dos_file_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DosFile_test.cpp
  LIBS dos_file
  LABELS dostools)
