# Warnings and sanitizers apply to the project's own targets only.
add_library(telv_build_flags INTERFACE)
target_compile_options(telv_build_flags INTERFACE -Wall -Wextra -Wpedantic)
if(TELV_WERROR)
  target_compile_options(telv_build_flags INTERFACE -Werror)
endif()
if(TELV_SANITIZE)
  target_compile_options(telv_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(telv_build_flags INTERFACE -fsanitize=address,undefined)
endif()
