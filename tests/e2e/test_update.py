"""The update road: the 0.1.10 program, installed in a folder of its own,
finds 0.2.0 at the HTTPS endpoint, checks its signature and puts it in its
own place on disk, then restarts into it; a tampered package leaves the
program as it was, an endpoint that never stops sending, or sends too
slowly, ends the check with its failure, and an error answer is not read."""

import base64
import os
import pathlib
import re
import signal
import shutil
import subprocess
import unittest
from http import HTTPStatus

from harness import APP_URL, HOSTED_PORT, TIMEOUT, Session
from update_server import MANIFEST_PATH, PACKAGE_PATH

SIGNATURE_FAILED = "update check failed: The signature verification failed\n"
MANIFEST_TOO_LARGE = "update check failed: the release manifest is larger than 1048576 bytes\n"
PACKAGE_LIMIT = 512 << 20
PACKAGE_TOO_LARGE = "update check failed: the update package is larger than %d bytes\n" % PACKAGE_LIMIT
NO_MANIFEST = "update check failed: Could not fetch a valid release JSON from the remote\n"
DOWNLOAD_500 = "update check failed: `Download request failed with status: 500 Internal Server Error`\n"
# What the sockets between the endpoint and the program hold when the program hangs up.
IN_FLIGHT = 32 << 20
# The test build's manifest time limit (the release build's is two minutes).
MANIFEST_TIME_LIMIT = 3
CHECK_ITEM = "Check for Updates\u2026"
RESTART_ITEM = "Restart to Update to 0.2.0"
STAGED_PREFIX = ".telv.update-"
SIGN_IN_LINK = "telv://gmail/callback?code=abc&state=xyz"
CALLBACK_URL = "http://127.0.0.1:%d/api/gmail/callback?code=abc&state=xyz&via=desktop" % HOSTED_PORT


def signature_of(path):
    """Base64 of the minisign signature file made with the test key."""
    signature = path.with_name(path.name + ".minisig")
    subprocess.run(
        [os.environ["TELV_MINISIGN"], "-S", "-s", os.environ["TELV_E2E_SIGNING_KEY"], "-m", str(path),
         "-x", str(signature), "-t", "version:0.2.0"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=TIMEOUT,
    )
    return base64.b64encode(signature.read_bytes()).decode()


def install_program(session, name):
    """A fresh copy of the 0.1.10 program in a folder of its own."""
    folder = session.root / name
    folder.mkdir()
    program = folder / "telv"
    shutil.copy2(os.environ["TELV_E2E_EXE"], program)
    return program


def offered_release(session):
    """The 0.2.0 program that the endpoint offers, and its signature."""
    package = session.root / "telv-0.2.0"
    shutil.copyfile(os.environ["TELV_E2E_NEXT_EXE"], package)
    return package, signature_of(package)


class UpdateRoad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.session.start_notification_daemon()
        cls.endpoint = cls.session.update_endpoint()
        cls.program = install_program(cls.session, "install")
        cls.release = cls.program.read_bytes()
        cls.package, cls.signature = offered_release(cls.session)

    def run_until(self, condition, message):
        process = self.session.start_process([str(self.program)])
        try:
            self.session.wait_for(lambda: condition(process), message)
        finally:
            self.assertEqual(self.session.stop(process), 0)
        return process

    def assert_left_as_it_was(self):
        self.assertEqual(self.program.read_bytes(), self.release)
        self.assertEqual(sorted(os.listdir(self.program.parent)), ["telv"])

    def test_0_an_endless_manifest_is_cut_at_its_limit(self):
        self.endpoint.publish_endless(MANIFEST_PATH)
        process = self.run_until(
            lambda p: MANIFEST_TOO_LARGE in self.session.stderr_of(p), "the endless manifest was not refused"
        )
        self.assertEqual(self.session.stderr_of(process), MANIFEST_TOO_LARGE)
        self.assertLess(self.endpoint.sent[MANIFEST_PATH], (1 << 20) + IN_FLIGHT)
        self.assert_left_as_it_was()

    def test_0_an_endless_package_is_cut_at_its_limit_and_removed(self):
        self.endpoint.publish("0.2.0", b"", self.signature)
        self.endpoint.publish_endless(PACKAGE_PATH)
        process = self.run_until(
            lambda p: PACKAGE_TOO_LARGE in self.session.stderr_of(p), "the endless package was not refused"
        )
        self.assertEqual(self.session.stderr_of(process), PACKAGE_TOO_LARGE)
        self.assertLess(self.endpoint.sent[PACKAGE_PATH], PACKAGE_LIMIT + IN_FLIGHT)
        self.assert_left_as_it_was()

    def test_0_an_endless_error_answer_is_left_unread(self):
        # A manifest outside 2xx is skipped, a package outside 2xx fails: both at once.
        for path, failure in ((MANIFEST_PATH, NO_MANIFEST), (PACKAGE_PATH, DOWNLOAD_500)):
            with self.subTest(path=path):
                self.endpoint.publish("0.2.0", b"", self.signature)
                self.endpoint.publish_endless(path, status=HTTPStatus.INTERNAL_SERVER_ERROR)
                process = self.run_until(
                    lambda p: failure in self.session.stderr_of(p) and path in self.endpoint.hung_up,
                    "the error answer was read on",
                )
                self.assertEqual(self.session.stderr_of(process), failure)
                self.assertLess(self.endpoint.sent[path], IN_FLIGHT)
                self.assert_left_as_it_was()

    def test_1_a_tampered_package_is_refused(self):
        self.endpoint.publish("0.2.0", self.package.read_bytes() + b"\0", self.signature)
        process = self.run_until(
            lambda p: SIGNATURE_FAILED in self.session.stderr_of(p), "no refused signature on stderr"
        )
        self.assertEqual(self.session.stderr_of(process), SIGNATURE_FAILED)
        self.assert_left_as_it_was()

    def test_2_a_signed_update_takes_the_programs_place(self):
        self.endpoint.publish("v0.2.0", self.package.read_bytes(), self.signature)
        mark = self.session.recorder.mark()
        process = self.run_until(
            lambda p: any(r["kind"] == "update-event" for r in self.session.recorder.reports[mark:]),
            "the page heard of no update",
        )
        event = self.session.wait_report(lambda r: r["kind"] == "update-event", mark)
        self.assertEqual((event["name"], event["detail"], event["url"]),
                         ("telv-desktop-update-ready", "0.2.0", APP_URL))
        self.assertEqual(self.program.read_bytes(), self.package.read_bytes())
        self.assertTrue(os.access(self.program, os.X_OK))
        self.assertEqual(self.session.stderr_of(process), "")
        shown = self.session.wait_notification()
        self.assertEqual((shown["summary"], shown["body"]), ("telv 0.2.0 is ready", "Restart telv to finish updating."))
        manifest, download = self.endpoint.requests[-2:]
        self.assertEqual(manifest[1]["Accept"], "application/json")
        self.assertEqual(download[1]["Accept"], "application/octet-stream")
        self.assertEqual(len(manifest[1]["User-Agent"]), 27)

    def test_3_the_tray_checks_and_the_page_restarts_into_the_update(self):
        shutil.copy2(os.environ["TELV_E2E_EXE"], self.program)
        self.endpoint.publish("0.2.0", self.package.read_bytes(), self.signature)
        # Only this launch finds a watcher, so the one item registered is its.
        self.session.start_status_notifier_watcher()
        mark = self.session.recorder.mark()
        process = self.session.start_process([str(self.program)])
        item = self.session.wait_status_notifier_item()
        self.session.wait_tray_menu(item, lambda menu: any(label == CHECK_ITEM for _, label in menu))
        hello = self.session.wait_hello(APP_URL, start=mark)
        self.session.click_tray_menu(item, CHECK_ITEM)

        ready = self.session.wait_report(
            lambda r: r["kind"] == "update-event" and r["name"] == "telv-desktop-update-ready", mark
        )
        events = [(r["name"], r["detail"]) for r in self.session.recorder.reports[mark:]
                  if r["kind"] == "update-event"]
        self.assertEqual(events[0], ("telv-desktop-update-status", {"status": "checking", "version": "0.1.10"}))
        self.assertEqual(ready["detail"], "0.2.0")
        self.session.wait_tray_menu(item, lambda menu: any(label == RESTART_ITEM for _, label in menu))
        self.assertEqual(self.program.read_bytes(), self.package.read_bytes())

        state_file = self.session.config_file(".window-state.json")
        state_file.unlink(missing_ok=True)
        restart = self.session.recorder.mark()
        self.session.recorder.send(hello["page"], {"call": {"method": "restartToUpdate"}})
        self.assertEqual(process.wait(TIMEOUT), 0)
        self.addCleanup(self.session.stop_restarted, process)
        restarted = self.session.wait_hello(APP_URL, start=restart)
        self.assertEqual(restarted["facts"]["version"], "0.2.0")
        # The restart let the components hear the exit: the window state was saved.
        self.assertTrue(state_file.exists())

    def test_4_a_slow_manifest_ends_the_trays_check_with_an_error(self):
        shutil.copy2(os.environ["TELV_E2E_EXE"], self.program)
        self.endpoint.publish("0.2.0", self.package.read_bytes(), self.signature)
        self.endpoint.publish_endless(MANIFEST_PATH, rate=2)
        items = len(self.session.status_notifier_items())
        mark = self.session.recorder.mark()
        process = self.session.start_process([str(self.program)])
        try:
            item = self.session.wait_status_notifier_item(items)
            self.session.wait_tray_menu(item, lambda menu: any(label == CHECK_ITEM for _, label in menu))
            self.session.wait_hello(APP_URL, start=mark)
            self.session.click_tray_menu(item, CHECK_ITEM)
            self.session.wait_report(
                lambda r: r["kind"] == "update-event" and r["detail"] == {"status": "error", "version": "0.1.10"},
                mark,
            )
            statuses = [r["detail"]["status"] for r in self.session.recorder.reports[mark:]
                        if r["kind"] == "update-event"]
            self.assertEqual(statuses, ["checking", "error"])
            # The background check, ten seconds after the start, may have timed out too.
            for line in self.session.stderr_of(process).splitlines():
                waited = re.fullmatch(r"update check failed: Operation timed out after (\d+) milliseconds"
                                      r" with \d+ bytes received", line)
                self.assertTrue(waited, line)
                self.assertLess(int(waited[1]), (MANIFEST_TIME_LIMIT + 1) * 1000)
        finally:
            self.assertEqual(self.session.stop(process), 0)
        self.assert_left_as_it_was()


class UpdateWaysOut(unittest.TestCase):
    """What an update leaves behind, and what a restart hands on."""

    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.endpoint = cls.session.update_endpoint()
        cls.package, cls.signature = offered_release(cls.session)

    @staticmethod
    def staged(program):
        return [name for name in os.listdir(program.parent) if name.startswith(STAGED_PREFIX)]

    def partly_downloaded(self, program):
        return any((program.parent / name).stat().st_size >= 1 << 20 for name in self.staged(program))

    def test_1_leftovers_of_ours_are_removed_at_start_and_nothing_else(self):
        program = install_program(self.session, "leftovers")
        folder = program.parent
        target = self.session.root / "link-target"
        target.write_bytes(b"not ours")
        (folder / ".telv.update-abc123").write_bytes(b"\x7fELF half a download")
        kept = [".telv.updatex", "telv.update-1", ".telv.update-abc1234", ".other.update-abc123"]
        for name in kept:
            (folder / name).write_bytes(b"not ours")
        (folder / ".telv.update-link01").symlink_to(target)
        (folder / ".telv.update-dir123").mkdir()
        mark = self.session.recorder.mark()
        process = self.session.start_process([str(program)])
        try:
            self.session.wait_hello(APP_URL, start=mark)
        finally:
            self.assertEqual(self.session.stop(process), 0)
        self.assertEqual(sorted(os.listdir(folder)),
                         sorted(kept + ["telv", ".telv.update-link01", ".telv.update-dir123"]))
        self.assertEqual(os.readlink(folder / ".telv.update-link01"), str(target))
        self.assertEqual(target.read_bytes(), b"not ours")

    def test_2_a_signal_during_the_download_leaves_no_staged_file(self):
        self.endpoint.publish("0.2.0", self.package.read_bytes(), self.signature)
        self.endpoint.stall_package(1 << 20)
        self.addCleanup(self.endpoint.release_package)
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                program = install_program(self.session, "signalled-" + sig.name)
                process = self.session.start_process([str(program)])
                try:
                    # The background check starts 10 s after the start.
                    self.session.wait_for(lambda: self.partly_downloaded(program),
                                          "no download was staged beside the program")
                finally:
                    self.assertEqual(self.session.stop(process, sig), 0)
                self.assertEqual(self.staged(program), [])
                self.assertEqual(program.read_bytes(), pathlib.Path(os.environ["TELV_E2E_EXE"]).read_bytes())

    def test_3_the_restart_into_the_update_hands_on_no_sign_in_link(self):
        program = install_program(self.session, "signed-in")
        self.endpoint.publish("0.2.0", self.package.read_bytes(), self.signature)
        mark = self.session.recorder.mark()
        requests = len(self.session.recorder.requests)
        process = self.session.start_process([str(program), SIGN_IN_LINK])
        callback = self.session.wait_hello(CALLBACK_URL, start=mark)
        # The background check 10 s after the start installs 0.2.0.
        self.session.wait_report(
            lambda r: r["kind"] == "update-event" and r["name"] == "telv-desktop-update-ready", mark
        )
        restart = self.session.recorder.mark()
        self.session.recorder.send(callback["page"], {"call": {"method": "restartToUpdate"}})
        self.assertEqual(process.wait(TIMEOUT), 0)
        self.addCleanup(self.session.stop_restarted, process)
        restarted = self.session.wait_report(
            lambda r: r["kind"] == "hello" and r["top"] and r["facts"]["version"] == "0.2.0", restart
        )
        pid = self.session.restarted_copy(process)
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            self.assertEqual(cmdline.read().split(b"\0")[:-1], [str(program).encode()])
        # A replayed link would be loaded before this later navigation.
        self.session.navigate(restarted, APP_URL + "/links")
        callbacks = [path for _, path, _ in self.session.recorder.requests[requests:]
                     if path.startswith("/api/gmail/callback")]
        self.assertEqual(len(callbacks), 1, callbacks)

    def test_4_a_second_run_beside_leaves_the_download_alone(self):
        program = install_program(self.session, "two-runs")
        self.endpoint.publish("0.2.0", self.package.read_bytes(), self.signature)
        self.endpoint.stall_package(1 << 20)
        self.addCleanup(self.endpoint.release_package)
        # A runtime folder of its own: the two runs share no single-instance claim.
        runtime = self.session.root / "runtime-of-the-second-run"
        runtime.mkdir(mode=0o700)
        mark = self.session.recorder.mark()
        first = self.session.start_process([str(program)])
        try:
            self.session.wait_for(lambda: self.partly_downloaded(program),
                                  "no download was staged beside the program")
            staged = self.staged(program)
            second_mark = self.session.recorder.mark()
            second = self.session.start_process([str(program)], env={"XDG_RUNTIME_DIR": str(runtime)})
            try:
                # Its window comes after its start-up sweep.
                self.session.wait_hello(APP_URL, start=second_mark)
            finally:
                self.assertEqual(self.session.stop(second), 0)
            self.assertEqual(self.staged(program), staged)
            self.endpoint.release_package()
            self.session.wait_report(
                lambda r: r["kind"] == "update-event" and r["name"] == "telv-desktop-update-ready", mark
            )
        finally:
            self.assertEqual(self.session.stop(first), 0)
        self.assertEqual(program.read_bytes(), self.package.read_bytes())


if __name__ == "__main__":
    unittest.main()
