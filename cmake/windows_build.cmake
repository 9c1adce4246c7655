# The Windows test build (toolchain cmake/mingw-w64-x86_64.cmake): the
# Win32 files, the portable functions they use, and their tests, run under
# wine64. The webview program itself is not built for Windows: layers that
# need ICU, GTK, WebKit or libcurl stay out.
set(telv_resource_script "${PROJECT_BINARY_DIR}/generated/telv.rc")
configure_file("${PROJECT_SOURCE_DIR}/src/telv.rc.in" "${telv_resource_script}" @ONLY)

add_library(telv_windows STATIC
  src/lib/config/icon_pixels.cpp
  src/lib/config/win32/default_window_icon.cpp
  src/lib/config/win32/icon_resource.cpp)
target_include_directories(telv_windows PUBLIC "${PROJECT_SOURCE_DIR}/src/lib")
target_compile_definitions(telv_windows PUBLIC UNICODE _UNICODE NOMINMAX)
target_link_libraries(telv_windows PUBLIC telv_build_flags gdi32 user32)

if(NOT TELV_BUILD_TESTS)
  return()
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

file(GLOB windows_test_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/windows/*.cpp")
add_executable(telv_windows_tests
  ${windows_test_sources}
  tests/unit/config/icon_pixels_test.cpp
  "${telv_resource_script}")
target_include_directories(telv_windows_tests PRIVATE "${PROJECT_SOURCE_DIR}/tests/unit")
target_link_libraries(telv_windows_tests PRIVATE telv_windows version GTest::gtest_main)
# No mingw runtime DLLs to find under wine.
target_link_options(telv_windows_tests PRIVATE -static)

enable_testing()
add_test(NAME windows_tests COMMAND telv_windows_tests --gtest_brief=1)
set_tests_properties(windows_tests PROPERTIES
  LABELS windows
  ENVIRONMENT "WINEPREFIX=${PROJECT_BINARY_DIR}/wineprefix;WINEDEBUG=-all")
