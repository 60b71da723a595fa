# Converting a 1 GiB input from the page cache, against cp of the same file. Not run by CI.
if(TARGET monofy)
  add_executable(monofy_bench ${CMAKE_CURRENT_LIST_DIR}/monofy_bench.cpp)
  target_link_libraries(monofy_bench PRIVATE benchmark::benchmark)
  target_compile_definitions(monofy_bench PRIVATE MONOFY_BINARY="$<TARGET_FILE:monofy>")
  add_dependencies(monofy_bench monofy)
endif()
