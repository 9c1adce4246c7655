/*
 * Builds the Windows command lines that restart the program through an NSIS installer or msiexec.
 * `quote_argument` escapes one argument for standard Windows splitting. The two parameter builders
 * drop link arguments, quote the rest, and `join_parameters` makes the final text; for msiexec,
 * the joined program arguments become one property value, escaped a second time.
 */
#include "update/installer_arguments.h"

#include "web/url_scheme.h"

namespace telv_desktop_lib {
namespace {

// "/" forces quotes as well, so that an argument such as "/S" is not read as an installer switch
// of its own.
bool needs_quotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t/") != std::string_view::npos;
}

// A property value in double quotes reaches msiexec with each inner double
// quote doubled.
std::string msi_property_value(std::string_view value) {
  // Example: say "hi" becomes "say ""hi""".
  std::string out = "\"";
  for (char c : value) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + '"';
}

const char* msi_mode_switch(InstallMode mode) {
  switch (mode) {
    case InstallMode::kBasicUi:
      return "/qb+";
    case InstallMode::kQuiet:
      return "/quiet";
    case InstallMode::kPassive:
      // Passive, and any value outside the enum, falls through to "/passive".
      break;
  }
  return "/passive";
}

}  // namespace

std::string quote_argument(std::string_view argument) {
  const bool quoted = needs_quotes(argument);
  std::string out = quoted ? "\"" : "";
  // Runs of backslashes are held back until the next character shows whether they precede a quote.
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a double quote: double them there.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    out += c;
    backslashes = 0;
  }
  out.append(quoted ? backslashes * 2 : backslashes, '\\');
  if (quoted) out += '"';
  return out;
}

std::vector<std::string> nsis_parameters(InstallMode mode,
                                         std::span<const std::string> program_args,
                                         std::span<const std::string> link_schemes,
                                         std::span<const std::string> installer_args) {
  std::vector<std::string> out;
  if (mode == InstallMode::kPassive) out.emplace_back("/P");
  if (mode == InstallMode::kQuiet) out.emplace_back("/S");
  out.emplace_back("/UPDATE");
  // Passive gives /P /UPDATE /R /ARGS; quiet gives /S /UPDATE /R /ARGS; basic UI gives /UPDATE
  // /ARGS, with no /R.
  if (mode != InstallMode::kBasicUi) out.emplace_back("/R");
  out.emplace_back("/ARGS");
  for (const std::string& argument : web::without_links(program_args, link_schemes)) {
    out.push_back(quote_argument(argument));
  }
  // Installer arguments are appended exactly as given, without quoting.
  out.insert(out.end(), installer_args.begin(), installer_args.end());
  return out;
}

std::vector<std::string> msi_parameters(std::string_view package_path, InstallMode mode,
                                        std::span<const std::string> program_args,
                                        std::span<const std::string> link_schemes,
                                        std::span<const std::string> installer_args) {
  // The package path is wrapped in quotes but not escaped.
  std::vector<std::string> out = {"/i", "\"" + std::string(package_path) + "\"",
                                  msi_mode_switch(mode), "/promptrestart"};
  out.insert(out.end(), installer_args.begin(), installer_args.end());
  out.emplace_back("AUTOLAUNCHAPP=True");
  std::vector<std::string> quoted;
  for (const std::string& argument : web::without_links(program_args, link_schemes)) {
    quoted.push_back(quote_argument(argument));
  }
  // Example: arguments --x and "a b" give LAUNCHAPPARGS="--x ""a b""".
  out.push_back("LAUNCHAPPARGS=" + msi_property_value(join_parameters(quoted)));
  return out;
}

std::string msiexec_path(const std::optional<std::string>& system_root) {
  if (!system_root) return "msiexec.exe";
  // `system_root` is joined as given, with no check for a trailing separator.
  return *system_root + "\\System32\\msiexec.exe";
}

// An empty span gives an empty string.
std::string join_parameters(std::span<const std::string> parameters) {
  std::string out;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i != 0) out += ' ';
    out += parameters[i];
  }
  return out;
}

}  // namespace telv_desktop_lib
