# The door kit as a door author meets it: `cmake --install` into a prefix of
# its own gives the library, the headers, orvo-door.pc and the CMake package;
# the one-liners door, copied out of the source tree, builds against that
# prefix with find_package(OrvoDoor) and with a plain compiler line from
# pkg-config; the guide's hello door compiles as written.
#
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -P kit_install.cmake

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

run_step("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
# lib, lib64, or lib/<triplet> on a multiarch system.
file(GLOB libdirs LIST_DIRECTORIES true ${prefix}/lib* ${prefix}/lib/*)
set(libdir "")
foreach(d ${libdirs})
  if(EXISTS ${d}/liborvo-door.a)
    set(libdir ${d})
  endif()
endforeach()
if(libdir STREQUAL "")
  message(FATAL_ERROR "cmake --install did not install liborvo-door.a")
endif()
foreach(f ${libdir}/pkgconfig/orvo-door.pc ${libdir}/cmake/OrvoDoor/OrvoDoorConfig.cmake
    ${prefix}/include/orvo/orvo.h ${prefix}/include/orvo/door.h)
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "cmake --install did not install ${f}")
  endif()
endforeach()
# The public headers stand alone: they include nothing of the source tree.
file(GLOB headers ${prefix}/include/orvo/*.h)
foreach(h ${headers})
  file(STRINGS ${h} includes REGEX "^#include \"")
  foreach(inc ${includes})
    if(NOT inc MATCHES "^#include \"orvo/")
      message(FATAL_ERROR "${h} includes a header that is not installed: ${inc}")
    endif()
  endforeach()
endforeach()

# The example door, copied elsewhere, with CMake against the prefix.
set(copy ${WORK_DIR}/oneliners)
file(COPY ${SOURCE_DIR}/examples/oneliners/ DESTINATION ${copy})
run_step("the copied example's configure" ${CMAKE_COMMAND} -S ${copy} -B ${copy}/build -G ${GENERATOR}
  -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
run_step("the copied example's build" ${CMAKE_COMMAND} --build ${copy}/build)
run_step("the example door" ${copy}/build/oneliners --version)
if(NOT step_output STREQUAL "oneliners 1.0\n")
  message(FATAL_ERROR "the example door says: ${step_output}")
endif()

# The same sources with the compiler line pkg-config gives.
set(ENV{PKG_CONFIG_PATH} ${libdir}/pkgconfig)
run_step("pkg-config" pkg-config --cflags --libs orvo-door)
string(STRIP "${step_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
file(GLOB example_sources ${copy}/*.cpp)
run_step("the example with pkg-config's flags" ${CXX} ${example_sources} ${flags} -o ${WORK_DIR}/oneliners-plain)
run_step("the plainly built example door" ${WORK_DIR}/oneliners-plain --version)

# The hello door of the guide, exactly as the guide prints it.
file(READ ${SOURCE_DIR}/docs/door-kit.md guide)
string(REGEX MATCH "<!-- hello-door:begin -->\n```cpp\n(.*)```\n<!-- hello-door:end -->" found "${guide}")
if(NOT found)
  message(FATAL_ERROR "docs/door-kit.md has no hello door between its markers")
endif()
file(WRITE ${WORK_DIR}/hello.cpp "${CMAKE_MATCH_1}")
run_step("the guide's hello door" ${CXX} ${WORK_DIR}/hello.cpp ${flags} -o ${WORK_DIR}/hello)
run_step("the hello door" ${WORK_DIR}/hello --version)
if(NOT step_output STREQUAL "Hello 1.0\n")
  message(FATAL_ERROR "the hello door says: ${step_output}")
endif()

# The message door is a door on the kit like any other: its own files
# include the kit's public headers and each other, nothing else of the tree.
file(GLOB app_files ${SOURCE_DIR}/app/*.cpp ${SOURCE_DIR}/app/*.h)
foreach(f ${app_files})
  file(STRINGS ${f} includes REGEX "^#include \"")
  foreach(inc ${includes})
    if(NOT inc MATCHES "^#include \"(orvo|app)/")
      message(FATAL_ERROR "${f} includes a header that is not the kit's public API: ${inc}")
    endif()
  endforeach()
endforeach()
