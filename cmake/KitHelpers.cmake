# kit_add_test(NAME name SOURCES ... LIBS ... [LABELS label])
# One GoogleTest executable, its cases registered one by one with CTest.
function(kit_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  # Form tests bring their own main (it creates the application object).
  if("toolkit_test_main" IN_LIST T_LIBS)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  # The discovered tests take their properties as single values only (lists come apart), so one
  # label, and one variable; the test presets set the rest of the environment.
  list(GET T_LABELS 0 label)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${label}" ENVIRONMENT "KIT_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()

# kit_embed_text(target VAR file): a generated header VAR.h defining `inline constexpr char VAR[]`
# with the file's text, for the target to include.
function(kit_embed_text target var file)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${var}.h)
  file(READ ${file} content)
  file(WRITE ${out}.in "#pragma once\ninline constexpr char ${var}[] = R\"kitembed(${content})kitembed\";\n")
  configure_file(${out}.in ${out} COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
