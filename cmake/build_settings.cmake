# Gives `target` its own build-time settings. The release executable uses the
# cache variables; test executables pass their own values.
function(telv_build_settings target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "APP_URL;UPDATE_URL;UPDATER_PUBKEY;VERSION;UPDATE_CA_FILE;UPDATE_MANIFEST_TIME_LIMIT" "")
  if(NOT arg_APP_URL)
    set(arg_APP_URL "${TELV_APP_URL}")
  endif()
  if(NOT arg_UPDATE_URL)
    set(arg_UPDATE_URL "${TELV_UPDATE_URL}")
  endif()
  if(NOT arg_UPDATER_PUBKEY)
    set(arg_UPDATER_PUBKEY "${TELV_UPDATER_PUBKEY}")
  endif()
  # Test builds only: another running version, the certificates of a local
  # update endpoint (empty: the system's) and a short manifest time limit in
  # seconds (0: the updater's own).
  if(NOT arg_VERSION)
    set(arg_VERSION "${PROJECT_VERSION}")
  endif()
  if(NOT arg_UPDATE_MANIFEST_TIME_LIMIT)
    set(arg_UPDATE_MANIFEST_TIME_LIMIT 0)
  endif()
  set(out "${PROJECT_BINARY_DIR}/generated/build_settings_${target}.cpp")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/build_settings.cpp.in" "${out}" @ONLY)
  target_sources(${target} PRIVATE "${out}")
endfunction()
