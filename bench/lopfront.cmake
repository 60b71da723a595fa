# Chopping the head off a large file: Lopfront against tail and mv on the same data.
if(TARGET Lopfront)
  add_executable(bench_lopfront ${CMAKE_CURRENT_LIST_DIR}/lopfront_bench.cpp)
  target_link_libraries(bench_lopfront PRIVATE benchmark::benchmark)
  target_compile_definitions(bench_lopfront PRIVATE LOPFRONT_BINARY="$<TARGET_FILE:Lopfront>")
  set_target_properties(bench_lopfront PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_dependencies(bench_lopfront Lopfront)
endif()
