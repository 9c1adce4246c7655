/*
 * Turns a ShellExecuteW return value into a Status. Values above 32 mean success, and values from
 * 0 through 32 map to fixed messages or to the system's own message for that code.
 */
#include "update/shell_execute_result.h"

namespace telv_desktop_lib {

Status shell_execute_status(std::intptr_t result, const SystemMessage& system_message) {
  if (result > 32) return {};
  switch (result) {
    case 0:
      return make_error("the system is out of memory or resources");
    case 2:
    case 3:
    case 5:
    case 8:
    case 11:
      // For these codes the text comes from the caller-supplied system_message, given the code as
      // an int.
      return make_error(system_message(static_cast<int>(result)));
    case 26:
      return make_error("a sharing violation occurred");
    case 27:
    case 31:
      return make_error("no application is associated with the installer");
    case 28:
    case 29:
    case 30:
      return make_error("the DDE transaction failed");
    case 32:
      return make_error("the specified DLL was not found");
    default:
      // Covers every value not listed, including negative ones, with the numeric code in the
      // message.
      return make_error("ShellExecuteW failed with code " + std::to_string(result));
  }
}

}  // namespace telv_desktop_lib
