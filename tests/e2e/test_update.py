"""The background update road: the 0.1.10 program, installed in a folder of
its own, finds 0.2.0 at the HTTPS endpoint, checks its signature and puts it
in its own place on disk; a tampered package leaves the program as it was."""

import base64
import os
import shutil
import subprocess
import unittest

from harness import APP_URL, TIMEOUT, Session

SIGNATURE_FAILED = "update check failed: The signature verification failed\n"


def signature_of(path):
    """Base64 of the minisign signature file made with the test key."""
    signature = path.with_name(path.name + ".minisig")
    subprocess.run(
        [os.environ["TELV_MINISIGN"], "-S", "-s", os.environ["TELV_E2E_SIGNING_KEY"], "-m", str(path),
         "-x", str(signature), "-t", "version:0.2.0"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=TIMEOUT,
    )
    return base64.b64encode(signature.read_bytes()).decode()


class UpdateRoad(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.endpoint = cls.session.update_endpoint()
        folder = cls.session.root / "install"
        folder.mkdir()
        cls.program = folder / "telv"
        shutil.copy2(os.environ["TELV_E2E_EXE"], cls.program)
        cls.release = cls.program.read_bytes()
        cls.package = cls.session.root / "telv-0.2.0"
        shutil.copyfile(os.environ["TELV_E2E_NEXT_EXE"], cls.package)
        cls.signature = signature_of(cls.package)

    def run_until(self, condition, message):
        process = self.session.start_process([str(self.program)])
        try:
            self.session.wait_for(lambda: condition(process), message)
        finally:
            self.assertEqual(self.session.stop(process), 0)
        return process

    def test_1_a_tampered_package_is_refused(self):
        self.endpoint.publish("0.2.0", self.package.read_bytes() + b"\0", self.signature)
        process = self.run_until(
            lambda p: SIGNATURE_FAILED in self.session.stderr_of(p), "no refused signature on stderr"
        )
        self.assertEqual(self.session.stderr_of(process), SIGNATURE_FAILED)
        self.assertEqual(self.program.read_bytes(), self.release)
        self.assertEqual(sorted(os.listdir(self.program.parent)), ["telv"])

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
        manifest, download = self.endpoint.requests[-2:]
        self.assertEqual(manifest[1]["Accept"], "application/json")
        self.assertEqual(download[1]["Accept"], "application/octet-stream")
        self.assertEqual(len(manifest[1]["User-Agent"]), 27)


if __name__ == "__main__":
    unittest.main()
