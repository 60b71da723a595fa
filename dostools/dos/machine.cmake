# The PC a DOS program sees: BIOS video, the BIOS data area, the mouse driver and DOS console
# input, on the user's terminal.
add_library(dos_machine STATIC ${CMAKE_CURRENT_LIST_DIR}/DosMachine.cpp)
target_include_directories(dos_machine PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(dos_machine PUBLIC dos_console dos_bios dos_mouse dos_terminal)

kit_add_test(NAME dos_machine_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/DosMachine_test.cpp
  LIBS dos_machine
  LABELS dostools bdapeek)
