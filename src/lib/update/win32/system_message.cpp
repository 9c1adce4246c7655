/*
 * Turns a Win32 error code into the system's message text in UTF-8.
 */
#include "update/win32/system_message.h"

#include <windows.h>

#include "update/win32/wide_text.h"

namespace telv_desktop_lib {

std::string system_message(int code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the call stores a new buffer's address in text, hence the
  // pointer-to-pointer cast; LocalFree releases it below.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // A code with no system text gets a fallback such as "system error 1234".
  if (length == 0) return "system error " + std::to_string(code);
  std::wstring_view message(text, length);
  // The trailing CR and LF of the system text are trimmed, however many there are.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
    message.remove_suffix(1);
  }
  std::string out = narrow(message);
  LocalFree(text);
  return out;
}

}  // namespace telv_desktop_lib
