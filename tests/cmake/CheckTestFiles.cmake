# Configures a small project with vireo_check_test_files: it passes while every test file is
# in a target (one listed by a relative path, one in a subfolder's target by an absolute
# path) and fails, naming the file and no other, once a stray one appears in a subfolder.
# cmake -DCHECK=<VireoTestFiles.cmake> -DWORK=<scratch folder> -P CheckTestFiles.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/src/inner")
file(WRITE "${WORK}/src/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(CheckTestFiles LANGUAGES NONE)
include(\"${CHECK}\")
add_custom_target(listed SOURCES ListedTest.cpp Helper.cpp)
add_subdirectory(inner)
vireo_check_test_files(\${CMAKE_CURRENT_SOURCE_DIR})
")
file(WRITE "${WORK}/src/inner/CMakeLists.txt"
  "add_custom_target(inner SOURCES \${CMAKE_CURRENT_SOURCE_DIR}/InnerTest.cpp)\n")
foreach(f ListedTest.cpp Helper.cpp inner/InnerTest.cpp)
  file(WRITE "${WORK}/src/${f}" "")
endforeach()

function(configure expect_ok)
  file(REMOVE_RECURSE "${WORK}/build")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${WORK}/src" -B "${WORK}/build"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect_ok AND NOT result EQUAL 0)
    message(FATAL_ERROR "the project with every test file in a target did not configure:\n${err}")
  endif()
  if(NOT expect_ok AND result EQUAL 0)
    message(FATAL_ERROR "the project with a stray test file configured")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

configure(TRUE)
file(WRITE "${WORK}/src/inner/StrayTest.cpp" "")
configure(FALSE)
if(NOT err MATCHES "inner/StrayTest.cpp")
  message(FATAL_ERROR "the failure does not name the stray file:\n${err}")
endif()
if(err MATCHES "ListedTest.cpp|InnerTest.cpp")
  message(FATAL_ERROR "the failure names a file that is in a target:\n${err}")
endif()
message(STATUS "a stray test file stops the configure step: ok")
