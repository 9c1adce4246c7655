#pragma once

#include <optional>
#include <string_view>

#include "desktop/app_url.h"
#include "shell/application.h"
#include "web/url.h"

namespace telv_desktop_lib {

// The hosted app's address as the setup step registered it; stops the
// program with the missing-state message before that. Any thread.
const AppUrl& lookup_app_url(shell::Application& app);

// `path` joined onto the app's address when it is a path of the hosted app:
// it starts with one "/", holds no backslash, has at most 500 scalar values
// and stays on the app's origin once joined. None otherwise. Any thread.
std::optional<web::Url> app_path_url(shell::Application& app, std::string_view path);

}  // namespace telv_desktop_lib
