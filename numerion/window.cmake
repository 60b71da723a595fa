# The calculator window and the program.
add_library(numerion_form STATIC ${CMAKE_CURRENT_SOURCE_DIR}/Form1.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/ElapsedMessage.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ElapsedText.cpp)
target_link_libraries(numerion_form PUBLIC bigarith toolkit)
kit_embed_text(numerion_form numerion_svg ${CMAKE_CURRENT_SOURCE_DIR}/numerion.svg)

add_executable(numerion ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(numerion PRIVATE numerion_form)

# Renders the window offscreen to a PNG, for the README.
add_executable(numerion_screenshot ${CMAKE_CURRENT_SOURCE_DIR}/tools/screenshot.cpp)
target_link_libraries(numerion_screenshot PRIVATE numerion_form)

kit_add_test(NAME numerion_form_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Form1_test.cpp
             LIBS numerion_form toolkit_test_main LABELS numerion)
kit_add_test(NAME numerion_elapsed_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ElapsedMessage_test.cpp
             LIBS numerion_form LABELS numerion)
# GMP is the oracle for large results; it never goes into the program.
kit_add_test(NAME numerion_commands_test SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Form1Commands_test.cpp
             LIBS numerion_form toolkit_test_main GMP::gmp LABELS numerion)
kit_add_test(NAME numerion_memory_test
             SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Form1Memory_test.cpp
                     ${CMAKE_CURRENT_SOURCE_DIR}/tests/refuse_large_blocks.cpp
             LIBS numerion_form toolkit_test_main LABELS numerion)
