# The Windows test build (toolchain cmake/mingw-w64-x86_64.cmake): the
# Win32 files, the portable functions they use, and their tests, run under
# wine64. The webview program itself is not built for Windows: layers that
# need ICU, GTK, WebKit or libcurl stay out, and so does ZIP unpacking, as
# Debian has no libarchive for mingw-w64 (win32/zip_archive_unavailable.cpp).
set(telv_resource_script "${PROJECT_BINARY_DIR}/generated/telv.rc")
configure_file("${PROJECT_SOURCE_DIR}/src/telv.rc.in" "${telv_resource_script}" @ONLY)

add_library(telv_windows STATIC
  src/lib/config/icon_pixels.cpp
  src/lib/config/win32/default_window_icon.cpp
  src/lib/config/win32/icon_resource.cpp
  src/lib/support/stop.cpp
  src/lib/update/archive_path.cpp
  src/lib/update/installer_arguments.cpp
  src/lib/update/installer_hand_off.cpp
  src/lib/update/installer_package.cpp
  src/lib/update/shell_execute_result.cpp
  src/lib/update/updater_folder.cpp
  src/lib/update/win32/hand_off_installer.cpp
  src/lib/update/win32/start_installer.cpp
  src/lib/update/win32/system_message.cpp
  src/lib/update/win32/wide_text.cpp
  src/lib/update/win32/zip_archive_unavailable.cpp
  src/lib/web/url_scheme.cpp)
target_include_directories(telv_windows PUBLIC "${PROJECT_SOURCE_DIR}/src/lib")
target_compile_definitions(telv_windows PUBLIC UNICODE _UNICODE NOMINMAX)
target_link_libraries(telv_windows PUBLIC telv_build_flags gdi32 user32 shell32)

if(NOT TELV_BUILD_TESTS)
  return()
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

file(GLOB windows_test_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/windows/*.cpp")
add_executable(telv_windows_tests
  ${windows_test_sources}
  tests/unit/config/icon_pixels_test.cpp
  tests/unit/update/archive_path_test.cpp
  tests/unit/update/installer_arguments_test.cpp
  tests/unit/update/installer_package_test.cpp
  tests/unit/update/shell_execute_result_test.cpp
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
