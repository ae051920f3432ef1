# What `cmake --install` (with DESTDIR and a prefix of its own) and
# `cpack -G DEB` make of the build: the program (stripped), the manual page
# (compressed; it must render without warnings), the copyright file and the
# changelog, and the sample door folder, and a package whose control fields
# are filled in, its dependencies computed, that lintian (when installed)
# finds no error or warning in.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DCPACK=... -P install_and_package.cmake

set(files bin/orvo share/man/man1/orvo.1.gz share/doc/orvo/copyright share/doc/orvo/changelog.gz
  share/orvo/orvo.cfg share/orvo/orvo.ans share/orvo/top.ans share/orvo/bottom.ans)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(root ${WORK_DIR}/root)
run_step("cmake --install" ${CMAKE_COMMAND} -E env DESTDIR=${root}
  ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /opt/orvo-check)
foreach(f ${files})
  if(NOT EXISTS ${root}/opt/orvo-check/${f})
    message(FATAL_ERROR "cmake --install did not install ${f}")
  endif()
endforeach()
# The installed program carries no debug data nor symbol table.
run_step("objdump -h" objdump -h ${root}/opt/orvo-check/bin/orvo)
if(step_output MATCHES "\\.debug_info|\\.symtab")
  message(FATAL_ERROR "cmake --install installed an unstripped program:\n${step_output}")
endif()

# The manual page, uncompressed, renders without a warning.
set(page ${WORK_DIR}/orvo.1)
execute_process(COMMAND gzip -dc ${root}/opt/orvo-check/share/man/man1/orvo.1.gz OUTPUT_FILE ${page} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed manual page is not gzip data (${rc})")
endif()
execute_process(COMMAND groff -man -ww -z ${page} RESULT_VARIABLE rc ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "the manual page does not render cleanly (${rc}):\n${warnings}")
endif()

# Its title line names this version (the page is written by hand).
file(STRINGS ${page} title REGEX "^\\.TH ")
if(NOT title MATCHES "\"orvo ${VERSION}\"")
  message(FATAL_ERROR "the manual page's title line does not name version ${VERSION}: ${title}")
endif()

run_step("the installed program" ${root}/opt/orvo-check/bin/orvo --version)
if(NOT step_output STREQUAL "orvo ${VERSION}\n")
  message(FATAL_ERROR "the installed program says: ${step_output}")
endif()

run_step("cpack -G DEB" ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/package)
file(GLOB debs ${WORK_DIR}/package/*.deb)
list(LENGTH debs deb_count)
if(NOT deb_count EQUAL 1)
  message(FATAL_ERROR "cpack made ${deb_count} packages: ${debs}")
endif()

run_step("dpkg-deb -c" dpkg-deb -c ${debs})
foreach(f ${files})
  string(FIND "${step_output}" "./usr/${f}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the package lacks usr/${f}:\n${step_output}")
  endif()
endforeach()

# The dependencies are computed from the program: each shared library it
# needs brings its package (none for a program linked statically).
run_step("objdump -p" objdump -p ${BUILD_DIR}/orvo)
string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${step_output}")
run_step("dpkg-deb -I" dpkg-deb -I ${debs})
set(fields "Package: orvo\n" "Version: ${VERSION}\n" "Maintainer: [^\n]+\n" "Description: [^\n]+\n")
if(needed STREQUAL "")
  if(step_output MATCHES "Depends:")
    message(FATAL_ERROR "a statically linked program needs no packages, yet:\n${step_output}")
  endif()
endif()
foreach(library libc.so.6 libstdc++.so.6 libgcc_s.so.1)
  string(FIND "${needed}" "${library}" at)
  if(NOT at EQUAL -1)
    string(REPLACE "libc.so.6" "libc6" package "${library}")
    string(REPLACE "libstdc++.so.6" "libstdc\\+\\+6" package "${package}")
    string(REPLACE "libgcc_s.so.1" "libgcc-s1" package "${package}")
    list(APPEND fields "Depends: [^\n]*${package} \\(>= [^\n]*\n")
  endif()
endforeach()
foreach(field ${fields})
  if(NOT step_output MATCHES "${field}")
    message(FATAL_ERROR "dpkg-deb -I lacks ${field}:\n${step_output}")
  endif()
endforeach()

# Debian's package checker, when it is installed: no error, no warning.
find_program(LINTIAN lintian)
if(LINTIAN)
  execute_process(COMMAND ${LINTIAN} --fail-on error,warning ${debs} RESULT_VARIABLE rc OUTPUT_VARIABLE tags
    ERROR_VARIABLE lintian_errors)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lintian finds faults in the package (${rc}):\n${tags}${lintian_errors}")
  endif()
else()
  message(STATUS "lintian is not installed: the package is not checked by it")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
