# The BIOS data area at 0040:0000, with its live timer, cursor and keyboard-buffer fields.
add_library(dos_bios STATIC ${CMAKE_CURRENT_LIST_DIR}/BiosDataArea.cpp)
target_include_directories(dos_bios PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(dos_bios PUBLIC dos_console)

kit_add_test(NAME dos_bios_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/BiosDataArea_test.cpp
  LIBS dos_bios
  LABELS dostools bdapeek)
