# Small helpers so that every directory builds its sources, tests, benchmarks and fuzzers the
# same way: one library per module, one test executable per *_tests.cpp file.

function(tweenary_warnings target)
  target_compile_options(${target} PRIVATE ${TWEENARY_WARNINGS})
endfunction()

# tweenary_module(name DIR dir [EXCLUDE files...] LINKS libs...)
# A static library of every .cpp in the module's directory.
function(tweenary_module name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    # A module whose first sources have not landed yet still links.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  tweenary_warnings(${name})
endfunction()

# tweenary_tests(dir LINKS libs...)
# Each tests/<dir>/*_tests.cpp becomes its own executable, so process-wide state (the kit's
# handle table, the document) starts fresh in every file. Files named *_gui_tests.cpp need a
# display and run under xvfb-run. Files in tests/<dir>/support/ are linked into every one.
function(tweenary_tests dir)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*_tests.cpp)
  file(GLOB support_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/support/*.cpp)
  foreach(test_file IN LISTS test_files)
    get_filename_component(stem ${test_file} NAME_WE)
    set(target ${dir}_${stem})
    add_executable(${target} ${test_file} ${support_files})
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gtest_main
                                            GTest::gmock)
    target_compile_definitions(${target} PRIVATE
      TWEENARY_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
    tweenary_warnings(${target})
    if(stem MATCHES "_gui_tests$")
      # -noreset: by default the server resets when its last client leaves, and a window
      # opened during that reset falls back to no display at all.
      add_test(NAME ${target}
               COMMAND xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" $<TARGET_FILE:${target}>)
      # xvfb-run -a can hand one display number to two runs started at the same moment.
      set_tests_properties(${target} PROPERTIES LABELS gui RESOURCE_LOCK xvfb)
    else()
      add_test(NAME ${target} COMMAND ${target})
    endif()
    set_tests_properties(${target} PROPERTIES TIMEOUT 900)
    if(TWEENARY_TSAN)
      set_tests_properties(${target} PROPERTIES ENVIRONMENT
        "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan_suppressions.txt")
    endif()
  endforeach()
endfunction()

# tweenary_benchmarks(LINKS libs...)
# Each bench/*_benchmark.cpp becomes its own executable (not run by the tests).
function(tweenary_benchmarks)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB bench_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_benchmark.cpp)
  foreach(bench_file IN LISTS bench_files)
    get_filename_component(stem ${bench_file} NAME_WE)
    add_executable(${stem} ${bench_file})
    target_link_libraries(${stem} PRIVATE ${ARG_LINKS} benchmark::benchmark)
    tweenary_warnings(${stem})
  endforeach()
endfunction()

# tweenary_fuzzers(LINKS libs...)
# Each tests/fuzz/*_fuzzer.cpp becomes a libFuzzer executable, run by ctest for a short,
# bounded time over its seed corpus tests/fuzz/<stem>_seeds (when TWEENARY_FUZZ is on).
function(tweenary_fuzzers)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB fuzz_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*_fuzzer.cpp)
  foreach(fuzz_file IN LISTS fuzz_files)
    get_filename_component(stem ${fuzz_file} NAME_WE)
    add_executable(${stem} ${fuzz_file})
    target_link_libraries(${stem} PRIVATE ${ARG_LINKS})
    target_link_options(${stem} PRIVATE -fsanitize=fuzzer)
    tweenary_warnings(${stem})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz_corpus/${stem})
    # The corpus folders are named relative to the working directory, as a person would type
    # them: a fuzzer that changed its working directory would lose them after one input.
    file(RELATIVE_PATH seeds ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${stem}_seeds)
    add_test(NAME fuzz_${stem}
             COMMAND ${stem} -max_total_time=30 -rss_limit_mb=2048 fuzz_corpus/${stem} ${seeds}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(fuzz_${stem} PROPERTIES LABELS fuzz TIMEOUT 300)
  endforeach()
endfunction()
