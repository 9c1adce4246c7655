"""Downloads on the real executable: long names land in Downloads, and a
download that cannot be saved is told on standard error."""

import os
import re
import unittest
from urllib.parse import quote

from harness import APP_URL, Session

# The engine writes a download to its name plus this, then renames it.
TEMPORARY = ".wkdownload"
REPORT = b"%PDF-1.4\n% fixture report\n"


def attachment_url(name, broken=False):
    return "%s/attachment?name=%s%s" % (APP_URL, quote(name, safe=""), "&broken=1" if broken else "")


def failure_line(name):
    return re.compile(r"could not save download %s: [^\n]+\n" % re.escape(name))


class Downloads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.program = cls.session.launch()
        cls.page = cls.session.wait_hello(APP_URL)

    def download(self, name, broken=False):
        self.session.recorder.send(self.page["page"], {"navigate": attachment_url(name, broken)})

    def saved(self):
        return {p.name for p in self.session.downloads.iterdir() if not p.name.endswith(TEMPORARY)}

    def wait_saved(self, name):
        self.session.wait_for(lambda: name in self.saved(), "%r not saved; Downloads has %r" % (name, self.saved()))
        self.assertEqual((self.session.downloads / name).read_bytes(), REPORT)

    def wait_stderr(self, pattern):
        self.session.wait_for(lambda: pattern.search(self.session.stderr_of(self.program)),
                              "standard error: %r" % self.session.stderr_of(self.program))

    def test_long_names_are_shortened_so_that_the_engine_can_write_them(self):
        name_max = os.pathconf(self.session.downloads, "PC_NAME_MAX")
        limit = name_max - len(TEMPORARY)  # 244 on the usual file systems
        wide = "\u5831"  # three bytes in UTF-8
        wide_count = (limit - 4) // 3
        cases = [
            ("a" * (limit - 4) + ".pdf", "a" * (limit - 4) + ".pdf"),
            ("b" * (limit - 3) + ".pdf", "b" * (limit - 4) + ".pdf"),
            ("c" * (name_max - 4) + ".pdf", "c" * (limit - 4) + ".pdf"),
            ("d" * 296 + ".pdf", "d" * (limit - 4) + ".pdf"),
            # Taken now: the numbered name fits as well.
            ("d" * 296 + ".pdf", "d" * (limit - 8) + " (2).pdf"),
            (wide * (wide_count + 2) + ".pdf", wide * wide_count + ".pdf"),
            (wide * 100 + ".pdf", wide * ((limit - 8) // 3) + " (2).pdf"),
        ]
        for name, expected in cases:
            with self.subTest(bytes=len(name.encode()), expected=len(expected.encode())):
                self.download(name)
                self.wait_saved(expected)
        self.assertTrue(all(len(n.encode()) <= limit for n in self.saved()), self.saved())
        self.assertEqual(self.session.stderr_of(self.program), "")

    def test_a_broken_transfer_is_told_once_and_frees_its_name(self):
        start = len(self.session.stderr_of(self.program))
        self.download("broken.pdf", broken=True)
        self.wait_stderr(failure_line("broken.pdf"))
        self.assertRegex(self.session.stderr_of(self.program)[start:], "^%s$" % failure_line("broken.pdf").pattern)
        self.assertNotIn("broken.pdf", self.saved())
        # The failed download no longer holds its name.
        self.download("broken.pdf")
        self.wait_saved("broken.pdf")
        self.assertNotIn("broken (2).pdf", self.saved())


class DownloadsFolderFaults(unittest.TestCase):
    """A Downloads folder the program cannot write into: each download is told."""

    def setUp(self):
        self.session = Session().__enter__()
        self.addCleanup(self.session.close)

    def download_into(self, folder, argv_prefix=()):
        (self.session.root / "config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="%s"\n' % folder)
        program = self.session.start_process([*argv_prefix, os.environ["TELV_E2E_EXE"]])
        page = self.session.wait_hello(APP_URL)
        self.session.recorder.send(page["page"], {"navigate": attachment_url("report.pdf")})
        line = failure_line("report.pdf")
        self.session.wait_for(lambda: line.search(self.session.stderr_of(program)),
                              "standard error: %r" % self.session.stderr_of(program))
        self.assertRegex(self.session.stderr_of(program), "^%s$" % line.pattern)
        self.assertIsNone(program.poll())
        self.session.stop(program)

    def test_a_folder_that_cannot_be_created(self):
        blocker = self.session.root / "home" / "blocker"
        blocker.write_text("a file, not a folder")
        self.download_into(blocker / "Downloads")

    def test_a_folder_that_is_not_writable(self):
        locked = self.session.root / "home" / "Locked"
        locked.mkdir(mode=0o555)
        # Root writes anywhere unless it gives up overriding permissions.
        prefix = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"] if os.geteuid() == 0 else []
        self.download_into(locked, prefix)
        self.assertEqual(list(locked.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
