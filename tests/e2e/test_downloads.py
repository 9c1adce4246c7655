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


def failure_lines(stderr):
    # Standard error may carry the update check's line as well.
    return [line for line in stderr.splitlines() if line.startswith("could not save download ")]


def saved(folder):
    if not folder.is_dir():
        return set()
    return {p.name for p in folder.iterdir() if not p.name.endswith(TEMPORARY)}


def wait_for(session, condition, describe):
    """Waits for `condition`; on time-out, `describe()` says what was there then."""
    try:
        session.wait_for(condition, "time-out")
    except TimeoutError:
        raise AssertionError(describe()) from None


def download(session, page, *urls):
    """Starts the downloads at once, each in a frame of the app's page."""
    session.act(page, {"frames": list(urls)}, "framed")


def wait_failure_line(session, program, name, start=0):
    """The one line after the first `start` that tells the download `name`
    failed, once it is there."""
    pattern = re.compile(r"could not save download %s: \S.*" % re.escape(name))

    def told():
        return failure_lines(session.stderr_of(program))[start:]

    wait_for(session, told, lambda: "nothing told; standard error: %r" % session.stderr_of(program))
    lines = told()
    if len(lines) != 1 or not pattern.fullmatch(lines[0]):
        raise AssertionError("told %r" % lines)
    return lines[0]


def wait_saved(session, folder, names):
    """Waits until `folder` holds exactly `names`, each with the whole report.
    The engine makes the file empty at once and moves the whole download over
    it at the end."""

    def contents():
        found = {}
        for name in saved(folder):
            try:
                found[name] = (folder / name).read_bytes()
            except FileNotFoundError:
                pass  # a failed download's file, removed meanwhile
        return found

    wait_for(session, lambda: contents() == {name: REPORT for name in names},
             lambda: "%s has %r" % (folder, contents()))


class Downloads(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)
        cls.program = cls.session.launch()
        cls.page = cls.session.wait_hello(APP_URL)

    def setUp(self):
        for entry in self.session.downloads.iterdir():
            entry.unlink()
        self.told_before = len(self.told())

    def told(self):
        return failure_lines(self.session.stderr_of(self.program))

    def wait_saved(self, names):
        wait_saved(self.session, self.session.downloads, names)

    def test_long_names_are_shortened_so_that_the_engine_can_write_them(self):
        name_max = os.pathconf(self.session.downloads, "PC_NAME_MAX")
        limit = name_max - len(TEMPORARY)  # 244 on the usual file systems
        wide = "\u5831"  # three bytes in UTF-8
        names = [
            "a" * (limit - 4) + ".pdf",
            "b" * (limit - 3) + ".pdf",
            "c" * (name_max - 4) + ".pdf",
            "d" * 296 + ".pdf",
            "d" * 296 + ".pdf",
            wide * ((limit - 4) // 3 + 2) + ".pdf",
            wide * 100 + ".pdf",
            # Room for less than the first character of the stem.
            "\u20ac." + "x" * (limit - 3),
        ]
        expected = {
            "a" * (limit - 4) + ".pdf",
            "b" * (limit - 4) + ".pdf",
            "c" * (limit - 4) + ".pdf",
            "d" * (limit - 4) + ".pdf",
            # The second is numbered, and the numbered name fits as well.
            "d" * (limit - 8) + " (2).pdf",
            wide * ((limit - 4) // 3) + ".pdf",
            wide * ((limit - 8) // 3) + " (2).pdf",
            # Never hidden by a stem cut to nothing.
            "\u20ac." + "x" * (limit - 4),
        }
        self.assertEqual([len(n.encode()) for n in names[:4] + names[-1:]],
                         [limit, limit + 1, name_max, 300, limit + 1])
        download(self.session, self.page, *(attachment_url(name) for name in names))
        self.wait_saved(expected)
        self.assertEqual(self.told()[self.told_before:], [])

    def test_a_broken_transfer_is_told_once_and_frees_its_name(self):
        download(self.session, self.page, attachment_url("broken.pdf", broken=True))
        line = wait_failure_line(self.session, self.program, "broken.pdf", self.told_before)
        self.assertEqual(saved(self.session.downloads), set())
        # The failed download no longer holds its name.
        download(self.session, self.page, attachment_url("broken.pdf"))
        self.wait_saved({"broken.pdf"})
        self.assertEqual(self.told()[self.told_before:], [line])


class DownloadsFolder(unittest.TestCase):
    """A Downloads folder that is not there, or that the program cannot write into."""

    def setUp(self):
        self.session = Session().__enter__()
        self.addCleanup(self.session.close)

    def launch_with(self, folder, argv_prefix=()):
        (self.session.root / "config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="%s"\n' % folder)
        program = self.session.start_process([*argv_prefix, os.environ["TELV_E2E_EXE"]])
        self.addCleanup(self.session.stop, program)
        page = self.session.wait_hello(APP_URL)
        download(self.session, page, attachment_url("report.pdf"))
        return program

    def download_into(self, folder, argv_prefix=()):
        program = self.launch_with(folder, argv_prefix)
        wait_failure_line(self.session, program, "report.pdf")
        self.assertIsNone(program.poll())

    def test_a_missing_folder_is_made(self):
        missing = self.session.root / "home" / "Not yet" / "Downloads"
        program = self.launch_with(missing)
        wait_saved(self.session, missing, {"report.pdf"})
        self.assertEqual(failure_lines(self.session.stderr_of(program)), [])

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
