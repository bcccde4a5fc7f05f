# Shared build settings and the two helpers every module uses.

set(VIREO_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(VIREO_WERROR)
  list(APPEND VIREO_WARNINGS -Werror)
endif()

# LLVM's linker links the hundreds of test executables several times faster than the GNU one
# (it works in threads and compresses sections in parallel), where it is installed.
include(CheckLinkerFlag)
option(VIREO_USE_LLD "Link with lld when it is installed" ON)
if(VIREO_USE_LLD)
  check_linker_flag(CXX "-fuse-ld=lld" VIREO_LD_LLD)
  if(VIREO_LD_LLD)
    add_link_options(-fuse-ld=lld)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=lld)
  endif()
endif()
# The linker compresses each executable's debug sections (zlib, which gdb, valgrind and the
# sanitizers' symbolizers all read): hundreds of statically linked tests with plain copies
# filled tens of gigabytes of disk.
option(VIREO_COMPRESS_DEBUG "Compress the debug sections of linked executables" ON)
if(VIREO_COMPRESS_DEBUG)
  check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" VIREO_LD_COMPRESS)
  if(VIREO_LD_COMPRESS)
    add_link_options(-Wl,--compress-debug-sections=zlib)
  endif()
endif()
unset(CMAKE_REQUIRED_LINK_OPTIONS)

# Static libraries are thin archives, which name their object files instead of holding a
# second copy of each.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Each function and object in a section of its own, and the linker drops the sections nothing
# reaches: a test that uses a few classes of a library no longer carries the rest of every
# object file it pulls in. Static constructors (test registration, the global operator new)
# are reached from the start-up tables and stay. The fuzz build does the same: clang ties each
# function's coverage counters and program-counter table entries to the function's own section
# (lld drops them with it, and libFuzzer refuses tables whose sizes disagree), and the
# instrumented globals' records go the same way (below). Linked whole, its executables held
# 14 GB; linked so, 4.5 GB.
option(VIREO_GC_SECTIONS "Link only the functions and data an executable reaches" ON)
if(VIREO_GC_SECTIONS)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()
# Object files hold their debug sections compressed too (the assembler's zlib, read by every
# linker and tool here): the objects and archives of a build are most of its size after the
# executables.
option(VIREO_COMPRESS_OBJECT_DEBUG "Compress the debug sections of object files" ON)
if(VIREO_COMPRESS_OBJECT_DEBUG)
  include(CheckCXXCompilerFlag)
  check_cxx_compiler_flag(-gz=zlib VIREO_CXX_GZ)
  if(VIREO_CXX_GZ)
    add_compile_options(-gz=zlib)
  endif()
endif()

# Debug information: line tables by default (stack traces, sanitizer reports and profiles keep
# their files and lines), which keeps hundreds of statically linked tests to a few gigabytes;
# VIREO_DEBUG_INFO=full gives gdb its variables and types again. Under CI (CI set in the
# environment at the first configure) the plain build has none: nothing there debugs or
# symbolises, and each of the hundreds of links compressed its executable's line tables anew.
# A sanitizer or fuzz build keeps its lines for its reports.
if(DEFINED ENV{CI} AND SANITIZE STREQUAL "" AND NOT VIREO_FUZZ)
  set(vireo_debug_default "none")
else()
  set(vireo_debug_default "lines")
endif()
set(VIREO_DEBUG_INFO "${vireo_debug_default}" CACHE STRING "Debug information of the build: none, lines or full")
if(VIREO_DEBUG_INFO STREQUAL "lines")
  add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-g1>)
elseif(VIREO_DEBUG_INFO STREQUAL "none")
  add_compile_options($<$<CONFIG:RelWithDebInfo,Debug>:-g0>)
elseif(NOT VIREO_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "VIREO_DEBUG_INFO takes none, lines or full, not '${VIREO_DEBUG_INFO}'")
endif()

# SANITIZE: one of address, undefined, thread, or a comma list of them (address,undefined).
# Each one in use defines VIREO_SANITIZE_<NAME>=1, so a test can say why it skips under it.
if(NOT SANITIZE STREQUAL "")
  string(REPLACE "," ";" VIREO_SANITIZERS "${SANITIZE}")
  list(REMOVE_DUPLICATES VIREO_SANITIZERS)
  foreach(s IN LISTS VIREO_SANITIZERS)
    if(NOT s MATCHES "^(address|undefined|thread)$")
      message(FATAL_ERROR "SANITIZE takes address, undefined and thread, comma separated; not '${s}'")
    endif()
    string(TOUPPER "${s}" upper)
    add_compile_definitions(VIREO_SANITIZE_${upper}=1)
  endforeach()
  if("thread" IN_LIST VIREO_SANITIZERS AND "address" IN_LIST VIREO_SANITIZERS)
    message(FATAL_ERROR "SANITIZE: thread cannot be combined with address")
  endif()
  list(JOIN VIREO_SANITIZERS "," joined)
  add_compile_options(-fsanitize=${joined} -fno-omit-frame-pointer)
  # GCC's warnings that follow values through the optimised code (buffer sizes, bounds,
  # uninitialised reads) see different code once it is instrumented, and find there what the
  # plain build, which CI compiles and holds to -Werror, does not. Here they stay warnings
  # (printed in the build's output): nothing breaks this build that CI could not have seen
  # first. The plain build keeps every one of them an error.
  if(VIREO_WERROR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND VIREO_WARNINGS -Wno-error=format-truncation -Wno-error=format-overflow
      -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=stringop-truncation
      -Wno-error=array-bounds -Wno-error=maybe-uninitialized -Wno-error=uninitialized
      -Wno-error=restrict -Wno-error=nonnull -Wno-error=free-nonheap-object
      -Wno-error=use-after-free -Wno-error=dangling-pointer)
  endif()
  # An address sanitizer build may use clang (SANITIZE_CLANG, scripts/common.sh says why). CI
  # compiles the libraries with clang (the fuzz build) but never the tests: here clang's
  # warnings stay warnings, for the same reason.
  if(VIREO_WERROR AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND VIREO_WARNINGS -Wno-error)
  endif()
  # Delete expressions call the sized operator delete, as GCC's do by default (clang 14's
  # default is the unsized one): the program's own operator delete sees the same calls.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsized-deallocation>)
  endif()
  # Clang's address checks are calls into its run time instead of inline code (the executables'
  # code about a fifth smaller, the tests a little slower), and each instrumented global's record
  # has a section of its own, so the linker drops the globals and records nothing reaches.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND "address" IN_LIST VIREO_SANITIZERS)
    add_compile_options(-fsanitize-address-outline-instrumentation -fsanitize-address-globals-dead-stripping
      -fsanitize-address-use-odr-indicator)
  endif()
  add_link_options(-fsanitize=${joined})
  # The address and undefined sanitizers' executables are linked at a fixed address: their
  # instrumentation's static data (a record for every checked access) holds millions of
  # pointers, each of which a position-independent executable carries as a run-time
  # relocation, a third of its size. The thread sanitizer keeps the default.
  if(NOT "thread" IN_LIST VIREO_SANITIZERS)
    add_link_options(-no-pie)
  endif()
  # Tests stop at the first undefined behaviour; a run of the program may go on past each one
  # (with UBSAN_OPTIONS=halt_on_error=0) so that one run shows every report.
  option(VIREO_SANITIZE_RECOVER "Undefined-behaviour reports do not stop the program" OFF)
  if("undefined" IN_LIST VIREO_SANITIZERS AND NOT VIREO_SANITIZE_RECOVER)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# vireo_library(<name> INCLUDE <dir> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One static library per module folder. INCLUDE is the folder callers include from.
function(vireo_library name)
  cmake_parse_arguments(A "" "INCLUDE" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  if(A_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_INCLUDE})
  else()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  target_compile_options(${name} PRIVATE ${VIREO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  set_property(GLOBAL APPEND PROPERTY VIREO_LIBRARIES ${name})
  vireo_library_compile(${name})
endfunction()

# Library sources share one precompiled header of the standard headers most of them include,
# made once by vireo_library_pch: the standard and system headers were nine tenths of what a
# library source parses, and parsing half of its compile. The list holds the headers at least
# a sixth of the library sources reach. VIREO_LIBRARY_PCH=OFF compiles every source whole.
option(VIREO_LIBRARY_PCH "Library sources share one precompiled header of standard headers" ON)
set(VIREO_LIBRARY_PCH_HEADERS <algorithm> <atomic> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <limits> <map> <memory> <mutex> <new> <string> <string_view> <tuple> <type_traits>
  <utility> <vector>)
# Unity builds of the test executables: each one's sources compiled a batch at a time, as one
# translation unit, so the headers they share are parsed once a batch. On a cold build (a clean
# clone, no cache) the test sources were two thirds of the build's time, most of it parsing the
# same project headers over and over. (The libraries keep one unit a source: their files share
# many file-local helper names.) A unity source names its files by absolute path, so ccache
# cannot share its objects between clones or work trees: the default is on only where no
# compiler cache is in use (no ccache, CCACHE_DISABLE set) or under CI. Every test source stays
# self-contained either way.
if(NOT CCACHE_PROGRAM OR DEFINED ENV{CCACHE_DISABLE} OR DEFINED ENV{CI})
  set(vireo_unity_default ON)
else()
  set(vireo_unity_default OFF)
endif()
option(VIREO_UNITY_BUILD "Compile each test executable's sources in batches (unity builds)" ${vireo_unity_default})
set(VIREO_UNITY_BATCH 8 CACHE STRING "Sources a unity batch holds")
# Each batch is a fixed group of consecutive test sources, so a source taken out of its batch
# leaves the others' batches as they were. The sources of VIREO_UNITY_ALONE (cmake/
# VireoUnityAlone.cmake) define a file-local name another source of their executable defines
# too, or read a name a using-directive of another source would make ambiguous: each compiles
# on its own. Sources outside tests/ (library sources built into a test) are never batched.
include(${CMAKE_CURRENT_LIST_DIR}/VireoUnityAlone.cmake)
function(vireo_unity name)
  if(NOT VIREO_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC takes every source a unity file includes for a header, and warns of each test fixture
  # in an anonymous namespace that a TEST_F class derives from: in a real header that would
  # be a fault, here each is one unit's own.
  target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  get_target_property(sources ${name} SOURCES)
  get_target_property(base ${name} SOURCE_DIR)
  set(index 0)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<" OR NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${base}")
    file(RELATIVE_PATH relative "${CMAKE_SOURCE_DIR}" "${path}")
    if(NOT relative MATCHES "^tests/")
      set_source_files_properties(${path} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    math(EXPR batch "${index} / ${VIREO_UNITY_BATCH}")
    math(EXPR index "${index} + 1")
    if(relative IN_LIST VIREO_UNITY_ALONE)
      set_source_files_properties(${path} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    else()
      set_source_files_properties(${path} PROPERTIES UNITY_GROUP "batch${batch}")
    endif()
  endforeach()
endfunction()

function(vireo_library_compile name)
  if(NOT VIREO_LIBRARY_PCH)
    return()
  endif()
  if(NOT TARGET vireo_library_pch)
    set(source ${CMAKE_BINARY_DIR}/vireo_library_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the precompiled header the libraries share.\n")
    add_library(vireo_library_pch OBJECT ${source})
    target_compile_options(vireo_library_pch PRIVATE ${VIREO_WARNINGS})
    target_compile_definitions(vireo_library_pch PRIVATE _REENTRANT)
    target_precompile_headers(vireo_library_pch PRIVATE ${VIREO_LIBRARY_PCH_HEADERS})
    vireo_test_pch_launcher(vireo_library_pch)
  endif()
  target_precompile_headers(${name} REUSE_FROM vireo_library_pch)
  vireo_test_pch_launcher(${name})
  # As for the tests' header: every library source defines _REENTRANT alike, which SDL's flags
  # bring to some (glibc ignores it under g++'s _GNU_SOURCE).
  target_compile_definitions(${name} PRIVATE _REENTRANT)
endfunction()

# Test sources build at -Og (the libraries keep the build type's optimisation) and share one
# precompiled GoogleTest header, made once by vireo_test_pch: parsing gtest.h was about a third
# of each test source's compile. VIREO_TEST_PCH=OFF compiles every test source whole.
option(VIREO_TEST_PCH "Test sources share one precompiled GoogleTest header" ON)
# ccache caches sources built with a precompiled header only under these sloppiness settings;
# they are set for the test targets alone, whatever the caller's environment holds.
find_program(VIREO_ENV_PROGRAM env)
function(vireo_test_pch_launcher name)
  if(CCACHE_PROGRAM AND VIREO_ENV_PROGRAM)
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER
      "${VIREO_ENV_PROGRAM};CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${CCACHE_PROGRAM}")
  endif()
endfunction()
function(vireo_test_compile name)
  target_compile_options(${name} PRIVATE -Og)
  if(NOT VIREO_TEST_PCH)
    return()
  endif()
  if(NOT TARGET vireo_test_pch)
    set(source ${CMAKE_BINARY_DIR}/vireo_test_pch.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the precompiled header the tests share.\n")
    add_library(vireo_test_pch OBJECT ${source})
    target_compile_options(vireo_test_pch PRIVATE ${VIREO_WARNINGS} -Og)
    target_compile_definitions(vireo_test_pch PRIVATE _REENTRANT)
    target_link_libraries(vireo_test_pch PRIVATE GTest::gtest Threads::Threads)
    target_precompile_headers(vireo_test_pch PRIVATE <gtest/gtest.h>)
    vireo_test_pch_launcher(vireo_test_pch)
  endif()
  target_precompile_headers(${name} REUSE_FROM vireo_test_pch)
  vireo_test_pch_launcher(${name})
  # GCC refuses the header where a macro it checks differs: SDL's flags bring _REENTRANT to
  # the tests that use it, so every test source defines it alike (g++ defines _GNU_SOURCE,
  # under which glibc ignores it).
  target_compile_definitions(${name} PRIVATE _REENTRANT)
  # Library sources built into a test (fuzz entries run over fixed inputs) keep their own
  # includes: they are not written against GoogleTest.
  get_target_property(sources ${name} SOURCES)
  get_target_property(base ${name} SOURCE_DIR)
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    endif()
    get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${base}")
    if(NOT source MATCHES "^${CMAKE_SOURCE_DIR}/tests/")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# vireo_test(<name> SOURCES ... LIBS ... [TIMEOUT s] [PER_TEST] [PROPERTIES <ctest property> <value> ...])
# One GoogleTest executable, run by CTest as one entry named <name>: the whole executable in
# one process, as it runs from build/bin. A process per TEST costs more than the tests once
# there are thousands of them; PER_TEST registers each TEST as its own entry instead, for an
# executable whose tests must each own their process. Death tests fork their own already.
# TIMEOUT (default 120 s) bounds the entry, or each entry with PER_TEST. PROPERTIES go to
# the entry or entries (e.g. RESOURCE_LOCK <name> for executables that share a resource).
function(vireo_test name)
  cmake_parse_arguments(A "PER_TEST" "TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # The bound is a hang guard. Under the thread sanitizer code that reads much memory runs 20
  # to 50 times slower (a fuzz smoke test of 2 s took 108 s), so the guard grows with it.
  if("thread" IN_LIST VIREO_SANITIZERS)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 3")
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VIREO_WARNINGS})
  vireo_test_compile(${name})
  vireo_unity(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # Without the timings of an earlier run (a clean clone) CTest starts the entries of highest
  # COST first: the bound stands for it, so the long program tests start first instead of
  # running on alone at the end while the other cores idle.
  if(A_PER_TEST)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${A_TIMEOUT} COST ${A_TIMEOUT}
      ${A_PROPERTIES})
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} COST ${A_TIMEOUT} ${A_PROPERTIES})
    set_property(GLOBAL APPEND PROPERTY VIREO_SCALED_TESTS ${name})
  endif()
endfunction()

# The same growth of the bound under the thread sanitizer for the entries a directory adds
# with add_test itself (the tools' script tests run instrumented tools many times: the GUI
# pack test took 63 s of its 60, the data check 169 s of its 120). Called at a directory's end.
function(vireo_scale_test_bounds)
  if(NOT "thread" IN_LIST VIREO_SANITIZERS)
    return()
  endif()
  get_property(scaled GLOBAL PROPERTY VIREO_SCALED_TESTS)
  get_directory_property(tests TESTS)
  foreach(t IN LISTS tests)
    if(t IN_LIST scaled)
      continue()
    endif()
    get_test_property(${t} TIMEOUT bound)
    if(bound)
      math(EXPR bound "${bound} * 3")
      set_tests_properties(${t} PROPERTIES TIMEOUT ${bound})
    endif()
  endforeach()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/VireoTestFiles.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/VireoLibraryCycles.cmake)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# libFuzzer targets over the readers of outside bytes. Built only with -DVIREO_FUZZ=ON and
# clang (scripts/fuzz does both); `fuzz_all` builds every one of them.
option(VIREO_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
if(VIREO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VIREO_FUZZ needs clang++ as the C++ compiler")
  endif()
  # Every library is instrumented, not only the fuzz entries: the readers live in the
  # libraries, and without coverage feedback and the sanitizers there the fuzzer is blind.
  # Only the fuzz executables link libFuzzer itself (vireo_fuzz). VIREO_FUZZ_BUILD keeps
  # readers that log each refused input quiet.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  # As in the address sanitizer build: each instrumented global's record has a section of its
  # own, so the linker drops the globals and records nothing reaches.
  if(VIREO_GC_SECTIONS)
    add_compile_options(-fsanitize-address-globals-dead-stripping -fsanitize-address-use-odr-indicator)
  endif()
  # The fuzz build compiles every library at -O0 with line tables only, over the build type's
  # -O2 -g: with clang and both sanitizers, -O1 saved little and -O0 cut the build's compile
  # time by nearly a third. The sanitizers and the coverage feedback see the same code; the
  # short runs here trade some executions a second for it, and their stack traces keep their
  # lines. A long campaign sets VIREO_FUZZ_FLAGS to "-O1" or "-O2 -g".
  set(VIREO_FUZZ_FLAGS "-O0 -gline-tables-only" CACHE STRING "Optimisation and debug flags of the fuzz build")
  separate_arguments(fuzz_flags UNIX_COMMAND "${VIREO_FUZZ_FLAGS}")
  add_compile_options(${fuzz_flags})
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(VIREO_FUZZ_BUILD=1)
  add_custom_target(fuzz_all)
endif()

# vireo_fuzz(<name> SOURCES ... [LIBS ...] [INCLUDES ...] [MAX_LEN bytes] [DICT file]): one
# libFuzzer executable in bin/, and beside it bin/<name>.options, the libFuzzer options
# scripts/fuzz runs it with, one a line: the longest input (65,536 bytes unless MAX_LEN says
# otherwise; a reader whose meaningful input is longer needs its own) and a dictionary of the
# format's tokens (DICT, a path relative to the calling folder).
function(vireo_fuzz name)
  if(NOT VIREO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "MAX_LEN;DICT" "SOURCES;LIBS;INCLUDES" ${ARGN})
  if(NOT A_MAX_LEN)
    set(A_MAX_LEN 65536)
  endif()
  set(options "-max_len=${A_MAX_LEN}\n")
  if(A_DICT)
    get_filename_component(dict "${A_DICT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${dict}")
      message(FATAL_ERROR "vireo_fuzz(${name}): no dictionary ${dict}")
    endif()
    string(APPEND options "-dict=${dict}\n")
  endif()
  file(WRITE "${CMAKE_BINARY_DIR}/bin/${name}.options" "${options}")
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${A_INCLUDES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  add_dependencies(fuzz_all ${name})
endfunction()
