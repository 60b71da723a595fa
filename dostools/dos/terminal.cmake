# The user's terminal: decoding its keys and mouse reports, and taking over its modes.
add_library(dos_terminal STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TerminalInput.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TtyPort.cpp)
target_include_directories(dos_terminal PUBLIC ${PROJECT_SOURCE_DIR})

kit_add_test(NAME dos_terminal_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/TerminalInput_test.cpp
  LIBS dos_terminal
  LABELS dostools bdapeek)
