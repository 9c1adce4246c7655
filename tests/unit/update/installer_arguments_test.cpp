/*
 * Checks the helpers that build installer command lines: quoting of one argument for Windows, the
 * NSIS and msiexec switch lists chosen by InstallMode, the dropping of arguments that are the
 * program's own links, the msiexec path taken from a system root, and the final join into one
 * string. The switch builders take the mode, the program arguments, the link schemes and extra
 * installer arguments. The expected values show the program arguments quoted before they are
 * placed. Each test is a table of inputs and expected outputs checked in a loop.
 */
#include "update/installer_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace telv_desktop_lib {
namespace {

using Strings = std::vector<std::string>;

// An argument is wrapped in quotes when it is empty, holds a blank or tab, or begins with a slash;
// otherwise it is left as it is. Embedded quotes are escaped either way, and any backslashes just
// before them are doubled. Trailing backslashes double only when a closing quote follows them.
TEST(InstallerArguments, QuotesWhatWindowsSplittingWouldBreak) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : {
           // The C++ escapes hide the traced values. Take the input a\"b, with one backslash and
           // one quote: it comes out as a\\\"b. The one backslash is doubled to two and a third
           // escapes the quote, and there are no outer quotes because there is no blank.
           Case{"plain", "plain"},
           Case{"", "\"\""},
           Case{"two words", "\"two words\""},
           Case{"tab\there", "\"tab\there\""},
           Case{"/flag", "\"/flag\""},
           Case{"say \"hi\"", "\"say \\\"hi\\\"\""},
           Case{"a\"b", "a\\\"b"},
           Case{"a\\\"b", "a\\\\\\\"b"},                // backslash before a quote doubles
           Case{"C:\\dir\\", "C:\\dir\\"},              // unquoted: trailing backslashes stay
           Case{"C:\\my dir\\", "\"C:\\my dir\\\\\""},  // quoted: they double
           Case{"a\\\\b", "a\\\\b"},                    // backslashes inside are literal
           Case{"Ünïcødé", "Ünïcødé"},
       }) {
    // Streaming the input names the failing row in the assertion message.
    EXPECT_EQ(quote_argument(c.in), c.out) << c.in;
  }
}

// Passive mode gives /P and quiet mode /S, each followed by /UPDATE and /R. Basic UI gives only
// /UPDATE, with no mode switch and no /R. /ARGS then comes before the program arguments, and the
// extra installer arguments come last, unchanged.
TEST(InstallerArguments, NsisSwitchesByMode) {
  const Strings args = {"telv://open", "two words"};
  const Strings extra = {"/D=C:\\x"};
  struct Case {
    InstallMode mode;
    Strings want;
  };
  for (const Case& c : {
           Case{InstallMode::kPassive,
                {"/P", "/UPDATE", "/R", "/ARGS", "\"telv://open\"", "\"two words\"", "/D=C:\\x"}},
           Case{InstallMode::kQuiet,
                {"/S", "/UPDATE", "/R", "/ARGS", "\"telv://open\"", "\"two words\"", "/D=C:\\x"}},
           Case{InstallMode::kBasicUi,
                {"/UPDATE", "/ARGS", "\"telv://open\"", "\"two words\"", "/D=C:\\x"}},
       }) {
    EXPECT_EQ(nsis_parameters(c.mode, args, {}, extra), c.want);
  }
  // With no program or extra arguments the list still ends with /ARGS, and the join puts single
  // blanks between the switches.
  EXPECT_EQ(join_parameters(nsis_parameters(InstallMode::kPassive, {}, {}, {})),
            "/P /UPDATE /R /ARGS");
}

// msiexec gets /i and the quoted package path, then the mode's switch and /promptrestart. The
// extra properties follow, then AUTOLAUNCHAPP=True and a LAUNCHAPPARGS property that carries the
// program arguments.
TEST(InstallerArguments, MsiSwitchesByModeAndRestartProperties) {
  const Strings args = {"--flag", "say \"hi\""};
  struct Case {
    InstallMode mode;
    std::string mode_switch;
  };
  for (const Case& c : {Case{InstallMode::kPassive, "/passive"},
                        Case{InstallMode::kQuiet, "/quiet"}, Case{InstallMode::kBasicUi, "/qb+"}}) {
    // The property value is built in two passes. The arguments are first quoted and joined for
    // Windows, giving --flag "say \"hi\"". Every quote in that is then doubled and the whole is
    // wrapped in one more pair, giving "--flag ""say \""hi\""""".
    EXPECT_EQ(
        msi_parameters("C:\\Temp\\u\\telv-0.2.0-installer.msi", c.mode, args, {}, Strings{"X=1"}),
        (Strings{"/i", "\"C:\\Temp\\u\\telv-0.2.0-installer.msi\"", c.mode_switch, "/promptrestart",
                 "X=1", "AUTOLAUNCHAPP=True",
                 // Windows quoting first, then each quote doubled for msiexec.
                 "LAUNCHAPPARGS=\"--flag \"\"say \\\"\"hi\\\"\"\"\"\""}));
  }
  // With no program arguments the property is still there, as the last element, with an empty
  // quoted value.
  EXPECT_EQ(msi_parameters("p.msi", InstallMode::kPassive, {}, {}, {}).back(),
            "LAUNCHAPPARGS=\"\"");
}

// A sign-in link carries a one-time code: the restarted program must not load it again.
TEST(InstallerArguments, TheProgramsOwnLinksAreNotHandedOn) {
  const Strings schemes = {"telv"};
  const Strings args = {"telv://gmail/callback?code=abc&state=xyz",
                        "two words",
                        "TELV:open",
                        " telv://open",
                        "telvx://open",
                        "https://telv.example/",
                        "C:\\telv:x"};
  EXPECT_EQ(nsis_parameters(InstallMode::kPassive, args, schemes, {}),
            (Strings{"/P", "/UPDATE", "/R", "/ARGS", "\"two words\"", "\"telvx://open\"",
                     "\"https://telv.example/\"", "C:\\telv:x"}));
  // The MSI property holds only the kept arguments, each quoted for Windows with its quotes then
  // doubled.
  EXPECT_EQ(msi_parameters("p.msi", InstallMode::kPassive, args, schemes, {}).back(),
            "LAUNCHAPPARGS=\"\"\"two words\"\" \"\"telvx://open\"\" \"\"https://telv.example/\"\" "
            "C:\\telv:x\"");
  // When every program argument is dropped, /ARGS is still the last switch.
  EXPECT_EQ(nsis_parameters(InstallMode::kPassive, Strings{"telv://open"}, schemes, {}),
            (Strings{"/P", "/UPDATE", "/R", "/ARGS"}));
}

// With a system root the path is that root's System32\msiexec.exe; without one, the bare program
// name is returned.
TEST(InstallerArguments, MsiexecFromSystemRoot) {
  EXPECT_EQ(msiexec_path(std::string("C:\\Windows")), "C:\\Windows\\System32\\msiexec.exe");
  EXPECT_EQ(msiexec_path(std::nullopt), "msiexec.exe");
}

// Elements are joined with one blank between each and none at the ends, so an empty element shows
// as two blanks in a row. An empty list gives an empty string.
TEST(InstallerArguments, JoinsWithSingleBlanks) {
  EXPECT_EQ(join_parameters(Strings{}), "");
  EXPECT_EQ(join_parameters(Strings{"/P"}), "/P");
  EXPECT_EQ(join_parameters(Strings{"/P", "", "x"}), "/P  x");
}

}  // namespace
}  // namespace telv_desktop_lib
