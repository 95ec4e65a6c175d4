#!/usr/bin/env python3
# tools/check_records on a scratch copy of the tree: the tree as it is passes, and each fault
# planted in a copy of it is reported and fails the check.
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

repo = pathlib.Path(__file__).resolve().parents[2]
checker = repo / "tools" / "check_records"


def git(cwd, *args):
    subprocess.run(["git", *args], cwd=cwd, check=True, capture_output=True)


def append(path, text):
    with open(path, "a") as f:
        f.write(text)


class PlantedFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.base = pathlib.Path(cls.scratch.name) / "base"
        tracked = subprocess.run(["git", "ls-files"], cwd=repo, capture_output=True, text=True,
                                 check=True).stdout.split()
        for f in tracked:
            if f.endswith((".cpp", ".h", ".js", ".mjs")) or f == "FIDELITY.md":
                (cls.base / f).parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(repo / f, cls.base / f)
        git(cls.base, "init", "-q")
        git(cls.base, "add", "-A")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def check(self, plant):
        tree = pathlib.Path(tempfile.mkdtemp(dir=self.scratch.name))
        shutil.copytree(self.base, tree, dirs_exist_ok=True)
        plant(tree)
        git(tree, "add", "-A")
        run = subprocess.run([sys.executable, checker, tree], capture_output=True, text=True)
        return run.returncode, run.stdout

    def assertReported(self, plant, words):
        code, out = self.check(plant)
        self.assertEqual(code, 1, out)
        self.assertIn(words, out)

    def first(self, tree, folder, ext=".cpp"):
        return sorted((tree / folder).glob("*" + ext))[0]

    def test_the_tree_as_it_is_passes(self):
        self.assertEqual(self.check(lambda tree: None), (0, ""))

    def test_include_faults(self):
        cases = [
            ("platform/timer.cpp", '#include "host/run.h"', "the PC includes nothing of host/"),
            ("app/text_screens.cpp", '#include "../support/strings.h"',
             "write includes from the top folder"),
            ("app/text_screens.cpp", "#include <SDL2/SDL.h>", "only host/ includes SDL"),
            ("app/text_screens.cpp", '#include "platform/machine/machine.h"',
             "the program includes only program and platform/ operation headers"),
            ("app/text_screens.cpp", "#include <stdio.h>", "not the standard library"),
        ]
        for path, include, words in cases:
            with self.subTest(include=include):
                self.assertReported(lambda tree: append(tree / path, include + "\n"), words)
        host_work = [
            ("platform/devices/digitiser.cpp", "void f() { ::fork(); }", "fork"),
            ("platform/devices/digitiser.cpp", "void f() { execvp(a, b); }", "execvp"),
            ("platform/timer.cpp", "void f() { posix_spawn(p, a, b, c, d, e); }", "posix_spawn"),
            ("platform/machine/vga.cpp", "void f() { ioctl(fd, 1); }", "ioctl"),
            ("platform/devices/digitiser.cpp", "void f() { ::stat(p, &st); }", "stat"),
        ]
        for path, code, call in host_work:
            with self.subTest(call=call):
                self.assertReported(lambda tree: append(tree / path, code + "\n"),
                                    f"calls {call}()")
        with self.subTest("host/web includes host/window"):
            self.assertReported(
                lambda tree: append(self.first(tree, "host/web"),
                                    '#include "host/window/window_frontend.h"\n'),
                "the web page has no window")

    def test_suite_names(self):
        self.assertReported(
            lambda tree: append(self.first(tree, "tests/e2e"), "TEST(Acceptance, Road) {}\n"),
            "suite Acceptance: an end-to-end suite ends in E2E")
        self.assertReported(
            lambda tree: append(self.first(tree, "tests/unit"), "TEST(ClickHoldE2E, Tap) {}\n"),
            "only an end-to-end suite (tests/e2e/) ends in E2E")
        self.assertReported(
            lambda tree: append(self.first(tree, "tests/unit"), "TEST(ClickHoldTest, Tap) {}\n"),
            "suite ClickHoldTest: a suite names its subject")

    def test_fidelity_citations(self):
        def kept(text):
            def plant(tree):
                f = tree / "FIDELITY.md"
                f.write_text(f.read_text().replace("## Changed on purpose\n",
                                                   f"- A kept thing {text}.\n\n"
                                                   "## Changed on purpose\n"))
            return plant

        self.assertReported(kept("(ClickHold)"), "cites the bare suite ClickHold")
        self.assertReported(kept("(DelayMs.*, ClickHold; Random.*)"),
                            "cites the bare suite ClickHold")
        self.assertReported(kept("(ClickHold.NoSuchTest)"), "ClickHold.NoSuchTest names no test")
        self.assertReported(kept("(NoSuchSuite.*)"), "NoSuchSuite.* names no test")
        self.assertReported(kept('(tests/web/page.test.mjs "no such test")'),
                            'tests/web/page.test.mjs has no test "no such test"')

    def test_departures_and_markers(self):
        def change(line, marker=None):
            def plant(tree):
                f = tree / "FIDELITY.md"
                f.write_text(f.read_text().replace("\n## Intended quirks",
                                                   line + "\n\n## Intended quirks"))
                if marker:
                    append(tree / "support/strings.cpp", marker + "\n")
            return plant

        cite = "(ClickHold.EachButtonStaysDownForTheShortestClick)"
        self.assertReported(change(f"- [orphan] A change with no marker {cite}."),
                            "change [orphan] has no marker in the code")
        self.assertReported(change(f"- A change with no key {cite}.",
                                   "// Changed on purpose [nokey]: x"),
                            "a change starts with its key")
        self.assertReported(change("- [alone] A change citing no test, only (ClickHold).",
                                   "// Changed on purpose [alone]: x"),
                            "a change cites no test by its full name")
        self.assertReported(change(f"- [click-hold] The same key twice {cite}."),
                            "key [click-hold] is on line")
        self.assertReported(change("", "// Changed on purpose [no-such-key]: x"),
                            "marker [no-such-key] has no line in FIDELITY.md")
        self.assertReported(change("", "// Changed on purpose: x"),
                            "a marker names its FIDELITY.md key")


if __name__ == "__main__":
    unittest.main()
