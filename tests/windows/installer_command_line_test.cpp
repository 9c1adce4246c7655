/*
 * Round-trips installer command lines through CommandLineToArgvW. The NSIS and MSI parameter
 * builders must quote each argument so that the Windows split gives back the same strings. The
 * restart arguments must also survive msiexec property unquoting. Links using the app's own
 * schemes are left out of them.
 */
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <string>
#include <vector>

#include "update/installer_arguments.h"
#include "update/win32/wide_text.h"

namespace telv_desktop_lib {
namespace {

using Strings = std::vector<std::string>;

// What a program started with `parameters` finds in its arguments.
Strings split_by_windows(const std::string& parameters) {
  int count = 0;
  // The first word is the program name, split by other rules.
  LPWSTR* argv = CommandLineToArgvW(widen("program.exe " + parameters).c_str(), &count);
  Strings out;
  // Index 0, the program name, is skipped; CommandLineToArgvW returns one allocation, freed with
  // LocalFree.
  for (int i = 1; i < count; ++i) out.push_back(narrow(argv[i]));
  LocalFree(argv);
  return out;
}

// msiexec reads a property value in double quotes with each "" as one ".
std::string msi_property(const std::string& parameter, const std::string& name) {
  // Expects NAME="value": skips the name, '=' and the opening quote and drops the closing one; for
  // LAUNCHAPPARGS="a", 17 characters, this is substr(15, 17-13-3 = 1), giving "a".
  std::string value = parameter.substr(name.size() + 2, parameter.size() - name.size() - 3);
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    out += value[i];
    // Skipping the character after a quote collapses each doubled quote to one.
    if (value[i] == '"') ++i;
  }
  return out;
}

// Cases cover an empty list, spaces, embedded quotes, trailing backslashes before a closing quote,
// runs of backslashes before quotes, non-ASCII text, a slash option, an empty argument and a tab.
const std::vector<Strings> kProgramArgs = {
    {},
    {"telv://open"},
    {"C:\\Program Files\\telv\\", "say \"hi\"", ""},
    {"tëlv://öpen?ünïcødé=日本", "back\\\\slash\\", "\\\"", "\"", "/x", "tab\there"},
    {"C:\\dir\\", "a\\\"b", "x\\\\\"y z"},
};

TEST(InstallerCommandLine, NsisArgumentsComeBackUnchanged) {
  for (const Strings& args : kProgramArgs) {
    // In passive mode, the program's own arguments follow the four switches in this fixed order.
    Strings want = {"/P", "/UPDATE", "/R", "/ARGS"};
    want.insert(want.end(), args.begin(), args.end());
    EXPECT_EQ(
        split_by_windows(join_parameters(nsis_parameters(InstallMode::kPassive, args, {}, {}))),
        want);
  }
}

TEST(InstallerCommandLine, MsiPackagePathAndSwitchesComeBackUnchanged) {
  for (const std::string& package :
       {std::string("C:\\Temp\\telv-0.2.0-updater-a1B2c3\\telv-0.2.0-installer.msi"),
        std::string("C:\\Users\\Jöhn Dœ\\AppData\\Local\\Temp\\telv-0.2.0-updater-Zz0099\\"
                    "telv-0.2.0-installer.msi")}) {
    EXPECT_EQ(split_by_windows(join_parameters(
                  msi_parameters(package, InstallMode::kQuiet, Strings{"telv://open"}, {}, {}))),
              (Strings{"/i", package, "/quiet", "/promptrestart", "AUTOLAUNCHAPP=True",
                       "LAUNCHAPPARGS=\"telv://open\""}));
  }
}

TEST(InstallerCommandLine, MsiRestartArgumentsReachTheProgramUnchanged) {
  for (const Strings& args : kProgramArgs) {
    const Strings parameters = msi_parameters("p.msi", InstallMode::kPassive, args, {}, {});
    // The last MSI parameter carries the program's command line inside a property, so it is
    // unquoted the msiexec way and then split the way a started program would split it.
    const std::string command_line = msi_property(parameters.back(), "LAUNCHAPPARGS");
    EXPECT_EQ(split_by_windows(command_line), args) << command_line;
  }
}

TEST(InstallerCommandLine, TheRestartedProgramGetsNoLinkOfItsOwnSchemes) {
  const Strings schemes = {"telv"};
  const Strings args = {"telv://gmail/callback?code=abc&state=xyz", "say \"hi\"", "TELV:open",
                        "C:\\dir\\"};
  // Both the lowercase link and "TELV:open" are dropped, so the scheme check ignores case and
  // needs no "//".
  const Strings kept = {"say \"hi\"", "C:\\dir\\"};
  Strings want = {"/P", "/UPDATE", "/R", "/ARGS"};
  want.insert(want.end(), kept.begin(), kept.end());
  EXPECT_EQ(
      split_by_windows(join_parameters(nsis_parameters(InstallMode::kPassive, args, schemes, {}))),
      want);
  const Strings msi = msi_parameters("p.msi", InstallMode::kPassive, args, schemes, {});
  EXPECT_EQ(split_by_windows(msi_property(msi.back(), "LAUNCHAPPARGS")), kept);
}

}  // namespace
}  // namespace telv_desktop_lib
