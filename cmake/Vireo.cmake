# Shared build settings and the two helpers every module uses.

set(VIREO_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(VIREO_WERROR)
  list(APPEND VIREO_WARNINGS -Werror)
endif()

if(SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
  add_compile_definitions(VIREO_SANITIZE_ADDRESS=1)
elseif(SANITIZE STREQUAL "undefined")
  add_compile_options(-fsanitize=undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=undefined)
elseif(SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(VIREO_SANITIZE_THREAD=1)
elseif(NOT SANITIZE STREQUAL "")
  message(FATAL_ERROR "SANITIZE must be address, undefined or thread")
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
endfunction()

# vireo_test(<name> SOURCES ... LIBS ... [TIMEOUT s] [PROPERTIES <ctest property> <value> ...])
# One GoogleTest executable; every TEST becomes a CTest case run in its own process.
# PROPERTIES go to every case (e.g. RESOURCE_LOCK for tests that bind fixed ports).
function(vireo_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${VIREO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${A_TIMEOUT} ${A_PROPERTIES})
endfunction()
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
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(VIREO_FUZZ_BUILD=1)
  add_custom_target(fuzz_all)
endif()

# vireo_fuzz(<name> SOURCES ... [LIBS ...] [INCLUDES ...]): one libFuzzer executable in bin/.
function(vireo_fuzz name)
  if(NOT VIREO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${A_INCLUDES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  add_dependencies(fuzz_all ${name})
endfunction()
