# Installs the build into a fresh prefix and checks the desktop entry that
# makes the system start the program for "telv" links.
# Inputs: -DBUILD_DIR=<build folder> -DPREFIX=<empty folder to install into>.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
set(entry "${PREFIX}/share/applications/telv-desktop.desktop")
if(NOT EXISTS "${PREFIX}/bin/telv" OR NOT EXISTS "${entry}")
  message(FATAL_ERROR "the program or its desktop entry was not installed")
endif()
execute_process(COMMAND desktop-file-validate "${entry}" RESULT_VARIABLE valid
                OUTPUT_VARIABLE complaints ERROR_VARIABLE complaints)
if(NOT valid EQUAL 0 OR NOT complaints STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${complaints}")
endif()
file(STRINGS "${entry}" lines)
foreach(expected "Exec=${PREFIX}/bin/telv %u" "MimeType=x-scheme-handler/telv;")
  if(NOT expected IN_LIST lines)
    message(FATAL_ERROR "${entry} lacks the line ${expected}")
  endif()
endforeach()
