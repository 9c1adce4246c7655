#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace telv_desktop_lib::shell {

// The pages the window shows of its own while it cannot show the app. They
// are made at run time and carry no script: their one link, to
// `try_now_address()`, is taken by the window itself.

// `text` with &, <, >, " and ' written as character references.
std::string html_escaped(std::string_view text);

// Where the notice pages' "try" link leads; the window stops that navigation
// and tries again itself.
std::string try_now_address();

// The app at `address` could not be reached: the engine said `error`; the
// next try comes after `next_try`.
std::string unreachable_notice(std::string_view address, std::string_view error,
                               std::chrono::seconds next_try);
// The same for a load that sent a form's contents, which is not tried again
// on its own.
std::string unreachable_form_notice(std::string_view address, std::string_view error);
// The app's page ended `ends` times within `within`, the last time as `reason` says.
std::string page_keeps_ending_notice(std::size_t ends, std::chrono::seconds within,
                                     std::string_view reason);

}  // namespace telv_desktop_lib::shell
