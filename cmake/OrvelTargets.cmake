# Small helpers so that every module, test and benchmark is declared the same way.

# Most of a library file's compile time is reading headers: the standard
# library's and its module's own. The trees that only build to run the tests
# read them once a target, from a precompiled header. The release tree reads
# every header in each file, so a file that forgets an include still fails
# to compile there.
if(ORVEL_SANITIZE OR ORVEL_TSAN)
  set(orvel_precompile_default ON)
else()
  set(orvel_precompile_default OFF)
endif()
option(ORVEL_PRECOMPILE_HEADERS "Precompile each target's common headers" ${orvel_precompile_default})
set(ORVEL_PRECOMPILED_STANDARD_HEADERS
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional>
  <span> <string> <string_view> <utility> <variant> <vector>)

# orvel_precompile(<target> <translation units> [<headers...>]) precompiles
# the standard headers above and the given ones for <target>, when the tree
# asks for it and the target compiles enough files to win back the time the
# precompiled header itself takes.
function(orvel_precompile target units)
  if(ORVEL_PRECOMPILE_HEADERS AND units GREATER_EQUAL 3)
    target_precompile_headers(${target} PRIVATE ${ORVEL_PRECOMPILED_STANDARD_HEADERS} ${ARGN})
  endif()
endfunction()

# orvel_share_precompiled(<target> <translation units> <shared> [LIBS <targets...>]
#                         [HEADERS <headers...>])
# Gives <target> the precompiled header of the target <shared>, made on first
# use from the standard headers above and HEADERS. A precompiled header is
# 70-120 MB; one for each target that reads only the same shared headers
# filled a CI machine's disk.
function(orvel_share_precompiled target units shared)
  if(NOT ORVEL_PRECOMPILE_HEADERS OR units LESS 3)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS" ${ARGN})
  if(NOT TARGET ${shared})
    set(source ${CMAKE_BINARY_DIR}/${shared}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Compiled only to make the precompiled header other targets share.\n")
    add_library(${shared} OBJECT ${source})
    target_link_libraries(${shared} PRIVATE ${ARG_LIBS})
    target_precompile_headers(${shared} PRIVATE ${ORVEL_PRECOMPILED_STANDARD_HEADERS} ${ARG_HEADERS})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${shared})
endfunction()

# orvel_module(<name> SOURCES <files...> [DEPENDS <targets...>] [PRIVATE_DEPENDS <targets...>]
#              [PRECOMPILE <headers...>])
# Declares the static library orvel_<name>. Headers are included as
# "<module>/<header>.hpp" from the src folder; PRECOMPILE names the ones
# most of its files include.
function(orvel_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS;PRECOMPILE" ${ARGN})
  add_library(orvel_${name} STATIC ${ARG_SOURCES})
  target_include_directories(orvel_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(orvel_${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  list(LENGTH ARG_SOURCES units)
  if(ARG_PRECOMPILE)
    orvel_precompile(orvel_${name} ${units} ${ARG_PRECOMPILE})
  else()
    orvel_share_precompiled(orvel_${name} ${units} orvel_standard_headers)
  endif()
endfunction()

# Every program a test runs depends on orvel_test_programs; the test command
# builds that target alone, so the sanitizer trees compile nothing that no
# test runs (no benchmarks, no desktop, no library no test links).
add_custom_target(orvel_test_programs)

# orvel_test_program(<target>) marks an executable that a test runs without
# being declared through orvel_test.
function(orvel_test_program target)
  add_dependencies(orvel_test_programs ${target})
endfunction()

# Test executables compile their files in batches, one translation unit per
# batch, so the GoogleTest headers are read once a batch instead of once a
# file: the largest cut in the test command's compile time. Names a test
# file keeps to itself (in its unnamed namespace) must then differ between
# the files of one executable; a build with ORVEL_UNITY_TESTS=OFF compiles
# file by file.
option(ORVEL_UNITY_TESTS "Compile each test executable's files in batches" ON)
# Sixteen files a batch: each batch compiles again the templates its files
# share (GoogleTest's, the JSON library's, the standard library's), so twice
# the files a batch takes about a third less time than two batches of eight.
set(ORVEL_UNITY_TEST_BATCH 16 CACHE STRING "Test files compiled together in one batch")

# orvel_test(<name> [THREADED] SOURCES <files...> LIBS <targets...>
#            [PROPERTIES <ctest properties...>] [EXECUTOR <command...>])
# One GoogleTest executable per module; every TEST is registered with CTest.
# EXECUTOR is a command that runs the executable, both when its tests are
# listed and when each is run (xvfb-run for tests that need an X display).
# THREADED: the code these tests use starts threads of its own, so every file
# runs under ThreadSanitizer, not only those that start threads themselves.
function(orvel_test name)
  cmake_parse_arguments(ARG "THREADED" "" "SOURCES;LIBS;PROPERTIES;EXECUTOR" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(ORVEL_TSAN AND folder IN_LIST ORVEL_TSAN_THREAD_TESTS AND NOT ARG_THREADED)
    set(threaded)
    foreach(source IN LISTS ARG_SOURCES)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      file(STRINGS ${path} starts REGEX "std::j?thread[^_A-Za-z0-9]|std::async")
      if(starts)
        list(APPEND threaded ${source})
      endif()
    endforeach()
    if(NOT threaded)
      message(FATAL_ERROR "${name}: no test file starts a thread, so ThreadSanitizer has nothing to run")
    endif()
    set(ARG_SOURCES ${threaded})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_EXECUTOR)
    # GoogleTest's discovery runs the executable through this property.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_EXECUTOR}")
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${ORVEL_UNITY_TESTS}
                                           UNITY_BUILD_BATCH_SIZE ${ORVEL_UNITY_TEST_BATCH})
  list(LENGTH ARG_SOURCES files)
  if(ORVEL_UNITY_TESTS)
    math(EXPR units "(${files} + ${ORVEL_UNITY_TEST_BATCH} - 1) / ${ORVEL_UNITY_TEST_BATCH}")
  else()
    set(units ${files})
  endif()
  orvel_share_precompiled(${name} ${units} orvel_test_headers
                          LIBS GTest::gtest GTest::gmock HEADERS <gtest/gtest.h> <gmock/gmock.h>)
  orvel_test_program(${name})
  # Test names carry their executable's name, so `ctest -R orvel_plan` picks
  # a module and equal suite names in two modules never clash.
  if(ARG_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}."
                         PROPERTIES ${ARG_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "${name}.")
  endif()
endfunction()

# orvel_benchmark(<name> SOURCES <files...> LIBS <targets...>)
function(orvel_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
