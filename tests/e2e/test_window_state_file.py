"""What stands at the window-state file's path cannot stall or swell start-up."""

import os
import stat
import unittest

from harness import APP_URL, Session
from test_lifecycle import STATE_FILE


def fifo(path):
    os.mkfifo(path)


def link_to_dev_zero(path):
    os.symlink("/dev/zero", path)


def too_large(path):
    path.write_text(" " * (1024 * 1024) + "{}")


class OddStateFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session = Session().__enter__()
        cls.addClassCleanup(cls.session.close)

    def run_once(self, prepare):
        """Prepares the folder, runs the program until its page is up, quits it."""
        path = self.session.config_file(".window-state.json")
        path.parent.mkdir(parents=True, exist_ok=True)
        for leftover in path.parent.iterdir():
            if leftover.is_dir():
                os.rmdir(leftover)
            else:
                leftover.unlink()
        prepare(path)
        mark = self.session.recorder.mark()
        program = self.session.launch()
        self.session.wait_hello(APP_URL, start=mark)
        self.assertEqual(self.session.stop(program), 0)
        return path

    def test_anything_but_a_small_regular_file_is_ignored_and_replaced_at_exit(self):
        for prepare in (fifo, link_to_dev_zero, too_large):
            with self.subTest(prepare.__name__):
                path = self.run_once(prepare)
                self.assertTrue(stat.S_ISREG(os.lstat(path).st_mode))
                self.assertIsNotNone(STATE_FILE.fullmatch(path.read_text()))

    def test_temporary_files_of_an_interrupted_write_are_cleared(self):
        def leftovers(path):
            for suffix in ("Ab12Cd", "zz99ZZ"):
                (path.parent / (path.name + "." + suffix)).write_text('{"main": ')

        path = self.run_once(leftovers)
        self.assertEqual(sorted(p.name for p in path.parent.iterdir()), [".window-state.json"])


if __name__ == "__main__":
    unittest.main()
