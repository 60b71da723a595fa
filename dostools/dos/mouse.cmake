# The mouse driver's button state, fed by the terminal's mouse reports.
add_library(dos_mouse STATIC ${CMAKE_CURRENT_LIST_DIR}/DosMouse.cpp)
target_include_directories(dos_mouse PUBLIC ${PROJECT_SOURCE_DIR})
