"""Notifications, the badge and both kinds of tray icon, on the real executable."""

import unittest

from harness import APP_URL, TIMEOUT, Session

BADGE_RULE = "type='signal',interface='com.canonical.Unity.LauncherEntry'"
DEFAULT_MENU = ["Open telv", None, "New Chat", None, "Check for Updates\u2026", None, "Quit telv"]


def hide_main_window(session):
    mark = session.recorder.mark()
    session.close_window(session.main_window_id())
    session.wait_report(lambda r: r["kind"] == "visibility" and r["state"] == "hidden", mark)
    return session.recorder.mark()


def wait_visible(session, start):
    session.wait_report(lambda r: r["kind"] == "visibility" and r["state"] == "visible", start)


class Notifications(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.session.start_notification_daemon()
        cls.badges = cls.session.monitor_bus(BADGE_RULE)
        cls.program = cls.session.launch()
        cls.hello = cls.session.wait_hello(APP_URL)

    def hosted_page(self):
        reports = [r for r in self.session.recorder.reports if r["kind"] == "hello" and r["top"]]
        if reports[-1]["url"] == APP_URL:
            return reports[-1]
        return self.session.navigate(reports[-1], APP_URL)

    def test_a_click_on_the_notification_brings_the_window_forward_on_its_path(self):
        hide_main_window(self.session)
        call = {"method": "notify", "args": ["Reply from Ada", "Tom & <Jerry>", "/company-platform/chat?thread=7"]}
        report = self.session.act(self.hosted_page(), {"call": call}, "call")
        self.assertEqual(report["outcome"], {"resolved": None})
        shown = self.session.wait_notification()
        # The server reads markup in bodies, so the page's text is escaped.
        self.assertEqual((shown["summary"], shown["body"]), ("Reply from Ada", "Tom &amp; &lt;Jerry&gt;"))
        self.assertIn("default", shown["actions"])

        mark = self.session.recorder.mark()
        self.session.click_notification(shown)
        page = self.session.wait_hello(APP_URL + "/chat?thread=7", start=mark)
        self.assertEqual(page["visibility"], "visible")

    def test_the_page_hears_denied_and_may_ask_for_the_server(self):
        self.assertEqual(self.hello["facts"]["notificationPermission"], "denied")
        invoke = {"name": "plugin:notification|is_permission_granted", "args": None}
        report = self.session.act(self.hosted_page(), {"invoke": invoke}, "invoke")
        self.assertEqual(report["outcome"], {"resolved": True})

    def test_set_badge_reaches_the_launcher_entry(self):
        report = self.session.act(self.hosted_page(), {"call": {"method": "setBadge", "args": [3]}}, "call")
        self.assertEqual(report["outcome"], {"resolved": None})
        def badge_seen():
            seen = self.badges.read_text(errors="replace")
            return '"application://telv-desktop.desktop"' in seen and "int64 3" in seen

        self.session.wait_for(badge_seen, "no launcher-entry signal")


class XEmbedTray(unittest.TestCase):
    def setUp(self):
        self.session = Session().__enter__()
        self.addCleanup(self.session.close)
        self.session.start_xembed_tray()
        self.program = self.session.launch()
        self.session.wait_hello(APP_URL)

    def test_left_click_shows_the_window_and_quit_ends_the_program(self):
        mark = hide_main_window(self.session)
        self.session.click_xembed_icon(1)
        wait_visible(self.session, mark)

        self.session.click_xembed_icon(3)
        self.session.wait_popup_menu(self.program.pid)
        # The menu is open under the pointer; its last item is "Quit telv".
        self.session.run_tool(["xdotool", "key", "Up", "Return"])
        self.assertEqual(self.program.wait(TIMEOUT), 0)
        self.assertTrue(self.session.config_file(".window-state.json").exists())
        self.assertEqual(self.session.stderr_of(self.program), "")


class StatusNotifierTray(unittest.TestCase):
    def setUp(self):
        self.session = Session().__enter__()
        self.addCleanup(self.session.close)
        self.session.start_status_notifier_watcher()
        self.program = self.session.launch()
        self.page = self.session.wait_hello(APP_URL)
        self.item = self.session.wait_status_notifier_item()

    def labels(self):
        return [label for _, label in self.session.tray_menu(self.item)]

    def test_activate_relabel_and_quit_over_the_bus(self):
        self.assertEqual(self.labels(), DEFAULT_MENU)

        mark = hide_main_window(self.session)
        self.session.activate_tray_item(self.item)
        wait_visible(self.session, mark)

        call = {"method": "setTrayMenu", "args": [{"newChat": "New_Chat", "quit": "  Quit\n now "}, True]}
        report = self.session.act(self.page, {"call": call}, "call")
        self.assertEqual(report["outcome"], {"resolved": None})
        expected = ["Open telv", None, "New__Chat", "New Decision", None, "Check for Updates\u2026", None,
                    "Quit now"]
        self.session.wait_tray_menu(self.item, lambda menu: [label for _, label in menu] == expected)

        self.session.click_tray_menu(self.item, "Quit now")
        self.assertEqual(self.program.wait(TIMEOUT), 0)
        self.assertTrue(self.session.config_file(".window-state.json").exists())
        self.assertEqual(self.session.stderr_of(self.program), "")


if __name__ == "__main__":
    unittest.main()
