# Text console: the 80x25 character-cell screen and its drawing on a terminal.
add_library(dos_console STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DosConsole.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScreenRenderer.cpp)
target_include_directories(dos_console PUBLIC ${PROJECT_SOURCE_DIR})

kit_add_test(NAME dos_console_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DosConsole_test.cpp
          ${CMAKE_CURRENT_LIST_DIR}/ScreenRenderer_test.cpp
  LIBS dos_console
  LABELS dostools bdapeek)
