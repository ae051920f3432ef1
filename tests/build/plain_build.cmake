# The build a sysop does on a machine without the test libraries: GoogleTest,
# Google Benchmark and pkg-config (so libvterm) are hidden from a fresh
# configuration in a scratch folder. The program must configure and build,
# CMake must say in one line what it left out, and asking for the tests must
# fail at once.
#
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -P plain_build.cmake

set(hidden -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run_step("configuring without test libraries"
  ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Debug ${hidden})
string(REGEX MATCHALL "orvo: left out[^\n]*" notes "${step_output}")
list(LENGTH notes note_count)
if(NOT note_count EQUAL 1)
  message(FATAL_ERROR "expected one line naming what was left out, got ${note_count}:\n${step_output}")
endif()
foreach(part "tests and fuzz replays (GoogleTest not found)" "benchmarks (Google Benchmark not found)")
  string(FIND "${notes}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the left-out line does not say \"${part}\": ${notes}")
  endif()
endforeach()

run_step("building the program" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
foreach(target door_tests e2e_tests start_bench orvo_counting drop_file_replay)
  if(EXISTS ${WORK_DIR}/build/${target})
    message(FATAL_ERROR "${target} was built without its libraries")
  endif()
endforeach()
run_step("running orvo --version" ${WORK_DIR}/build/orvo --version)
if(NOT step_output MATCHES "^orvo [0-9]+\\.[0-9]+\\.[0-9]+\n$")
  message(FATAL_ERROR "unexpected --version output: ${step_output}")
endif()

# GoogleTest at hand but no libvterm (no pkg-config): the program alone is
# configured, and the line says which library the tests lack.
run_step("configuring without libvterm"
  ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/no_vterm -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON)
string(REGEX MATCH "orvo: left out[^\n]*" note "${step_output}")
if(NOT note MATCHES "tests and fuzz replays \\(libvterm not found")
  message(FATAL_ERROR "without libvterm the left-out line should name it: ${note}")
endif()

# Tests asked for by name need their libraries: the configuration stops.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/asked -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} -DORVO_TESTS=ON ${hidden}
  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
  message(FATAL_ERROR "-DORVO_TESTS=ON configured without GoogleTest")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
