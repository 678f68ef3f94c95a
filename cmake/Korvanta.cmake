# Helpers that every folder's CMakeLists.txt uses. Each folder lists its files.

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# The test programs that run code on several threads. ./test runs them a second time in a
# ThreadSanitizer build of their own (build/tsan, KORVANTA_TSAN), which builds only them and
# the libraries they link: the target tsan_tests, and ctest's label "tsan". A threaded test
# program joins by its name here.
set(KORVANTA_TSAN_TESTS
  gfx_particle_sim_tests
  physics_step_tests
  gfx_image_layer_threads_tests
  platform_px_thread_tests
  physics_vehicles_tests
)
add_custom_target(tsan_tests)

# korvanta_library(<name> SOURCES <files...> [HEADERS <files...>] [DEPS <targets...>]
#                   [PRIVATE_DEPS <targets...>])
# A product library; its layer rank comes from cmake/Layers.cmake. HEADERS names the headers
# it owns outside the folders of its sources (for the layer check).
function(korvanta_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;DEPS;PRIVATE_DEPS" ${ARGN})
  korvanta_layer_rank(${name} rank)
  korvanta_layer_record(${name} ${rank} "${ARG_SOURCES}" "${ARG_HEADERS}" "${ARG_DEPS}"
                        "${ARG_PRIVATE_DEPS}")
  if(KORVANTA_SHARED_LIBS)
    add_library(${name} SHARED ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  set_target_properties(${name} PROPERTIES KORVANTA_LAYER ${rank})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(KORVANTA_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# Files a test program compiles together in one unity batch.
set(KORVANTA_TEST_UNITY_BATCH 8)

# korvanta_test_code(<target>)
# Flags of the tests' own code. In the sanitizer test build it is compiled unoptimised (the
# libraries it exercises keep their optimisation), and every test target shares the test
# framework's precompiled headers of korvanta_test_main.
function(korvanta_test_code name)
  target_compile_options(${name} PRIVATE $<$<CONFIG:Test>:-O0>)
  if(KORVANTA_PCH)
    if(name STREQUAL "korvanta_test_main")
      target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    else()
      target_precompile_headers(${name} REUSE_FROM korvanta_test_main)
    endif()
  endif()
endfunction()

# korvanta_test_entry(<entry>): the environment of a gtest ctest entry: the test data, a
# temporary folder of its own, and llvmpipe's rasteriser threads bounded (the GL tests draw
# small frames, for which more threads only contend on a busy machine).
function(korvanta_test_entry entry)
  set_tests_properties(${entry} PROPERTIES
    ENVIRONMENT "KORVANTA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;KORVANTA_TEST_TMP=${PROJECT_BINARY_DIR}/testtmp/${entry};LP_NUM_THREADS=2"
    TIMEOUT 600)
endfunction()

# korvanta_test(<name> SOURCES <files...> [DEPS <targets...>] [OPTIMISED <files...>])
# One gtest executable per subsystem folder, run by ctest as one test. OPTIMISED names the
# files among SOURCES whose tests spend their time in their own loops: they keep the libraries'
# optimisation (and compile outside the unity batches, without the unoptimised shared header).
function(korvanta_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;OPTIMISED" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_OPTIMISED)
    set_source_files_properties(${ARG_OPTIMISED} TARGET_DIRECTORY ${name} PROPERTIES
      COMPILE_OPTIONS $<$<CONFIG:Test>:-O1> SKIP_PRECOMPILE_HEADERS ON)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock korvanta_test_main)
  korvanta_test_code(${name})
  # The program's files compiled in batches: each batch parses the shared headers once.
  if(KORVANTA_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${KORVANTA_TEST_UNITY_BATCH})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  korvanta_test_entry(${name})
  if(name IN_LIST KORVANTA_TSAN_TESTS)
    set_tests_properties(${name} PROPERTIES LABELS tsan)
    add_dependencies(tsan_tests ${name})
  endif()
endfunction()

# korvanta_test_split(<program> <entry> <gtest filter>)
# Another ctest entry of a test program: it runs the tests the filter names, and the program's
# own entry no longer does. A program whose tests together take over 120 s on two cores is split
# so by what its tests check, each entry within that budget.
function(korvanta_test_split program entry filter)
  add_test(NAME ${entry} COMMAND ${program} --gtest_brief=1 --gtest_filter=${filter})
  korvanta_test_entry(${entry})
  get_test_property(${program} LABELS labels)
  if(labels)
    set_tests_properties(${entry} PROPERTIES LABELS "${labels}")
  endif()
  get_property(split TARGET ${program} PROPERTY KORVANTA_SPLIT_FILTERS)
  if(split)
    set(split "${split}:${filter}")
  else()
    set(split "${filter}")
  endif()
  set_property(TARGET ${program} PROPERTY KORVANTA_SPLIT_FILTERS "${split}")
  # The program's own entry: everything the split entries do not run (gtest reads the filter
  # from the environment when its command line has none).
  set_tests_properties(${program} PROPERTIES ENVIRONMENT_MODIFICATION "GTEST_FILTER=set:-${split}")
endfunction()

# korvanta_bench(<name> SOURCES <files...> [DEPS <targets...>])
function(korvanta_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} korvanta_bench_main benchmark::benchmark)
  # Start-up and exit of the program (static objects of every library) without measuring.
  add_test(NAME ${name} COMMAND ${name} --benchmark_list_tests)
endfunction()

# korvanta_fuzz(<name> SOURCES <files...> [DEPS <targets...>])
# A libFuzzer target; ctest runs it for a short bounded smoke over its seed folder.
function(korvanta_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY KORVANTA_FUZZ_TARGETS ${name})
  set(seeds ${PROJECT_SOURCE_DIR}/fuzz/seeds/${name})
  set(corpus ${PROJECT_BINARY_DIR}/fuzz-corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  set(dirs ${corpus})
  if(EXISTS ${seeds})
    list(APPEND dirs ${seeds})
  endif()
  add_test(NAME ${name} COMMAND ${name} -max_total_time=4 -rss_limit_mb=2048 -timeout=10 ${dirs})
  set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()

# korvanta_fuzz_instrument(): gives the fuzzer's instrumentation to every product library that a
# fuzz target links, directly or through other libraries. Called once, after the fuzz folder.
function(korvanta_fuzz_instrument)
  get_property(pending GLOBAL PROPERTY KORVANTA_FUZZ_TARGETS)
  set(seen)
  while(pending)
    list(POP_FRONT pending target)
    get_target_property(links ${target} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(lib IN LISTS links)
      if(NOT TARGET ${lib} OR lib IN_LIST seen)
        continue()
      endif()
      get_target_property(rank ${lib} KORVANTA_LAYER)
      if(NOT rank)
        continue()
      endif()
      list(APPEND seen ${lib})
      list(APPEND pending ${lib})
      target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
  endwhile()
endfunction()
