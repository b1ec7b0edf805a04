#!/usr/bin/env python3
"""scripts/mutation_sample.py's draw on a small repository of its own: which added lines it draws
from (the product, the simulator, the scripts and the tables, never a test), that it leaves out a
trace or log call and nothing else (a program's printed answer and its refusals are drawn), and
which script tests count as a script's own.

usage: mutation_sample_test.py <source dir>
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "."), "scripts"))
import mutation_sample  # noqa: E402

# The lines a commit adds, each with whether the draw may put a change on it.
PRODUCT = [
    ("  trace(\"port %d\", n);", False),
    ("  qWarning(\"the module %s\",", False),  # one log call over two lines
    ("           name);", False),
    ("  qDebug() << \"rows\"", False),
    ("           << rows;", False),
    ("  CTraceScope scope(\"open\");", False),
    ("  eventlog::log(EV_START, \"x\");", False),
    ("  std::printf(\"%s\\n\", shown(*v).c_str());", True),  # reg get's value
    ("  std::fprintf(stderr, \"reg: there is no key %s\\n\", argv[2]);", True),  # a refusal
    ("  std::fprintf(stderr, \"zltbrowser: %s is not a class id\\n\", root);", True),
    ("  log_on(session);", True),  # a call that merely holds a logging name
    ("  page.log().append(text);", True),
    ("  trace(\"x\") || fail();", True),  # more than a trace
    ("  if (n > limit) return 1;", True),
    ("  // a comment", False),
    ("#include <cstdio>", False),
]
FILES = {
    "platform/base/answer.cpp": True,
    "tests/peers/telsim_extra.cpp": True,  # the simulator
    "tests/peers/tests/telsim_extra_test.cpp": False,
    "shell/browser/tests/extra_test.cpp": False,
    "tests/extra_test.cpp": False,
    "platform/base/fuzz/extra_fuzz.cpp": False,
    "examples/extra.cpp": True,  # the examples are product a user runs
}


class Draw(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.saved = mutation_sample.ROOT
        mutation_sample.ROOT = self.root
        self.git("init", "-q")
        self.git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "--allow-empty", "-m", "base")

    def tearDown(self):
        mutation_sample.ROOT = self.saved
        self.dir.cleanup()

    def git(self, *args):
        subprocess.run(["git", "-C", self.root, *args], check=True, capture_output=True)

    def write(self, rel, text, mode=0o644):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        os.chmod(path, mode)
        return path

    def drawn(self):
        self.git("add", "-A")
        self.git("-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "-m", "head")
        return mutation_sample.added_lines("HEAD~1", "HEAD")

    def test_the_draw_takes_every_product_line_but_a_trace_or_log_call(self):
        for rel in FILES:
            self.write(rel, "\n".join(text for text, _ in PRODUCT) + "\n")
        self.write("scripts/tool", "#!/usr/bin/env bash\nset -e\nexit 3\n", 0o755)
        self.write("scripts/notes.txt", "exit 3\n")
        self.write("plugins/x/res/x.res.tsv", "STRING\t101\t\t\t\t&Open\t&Öffnen\t&Ouvrir\n")
        drawn = self.drawn()
        want = sorted((rel, n + 1) for rel, taken in FILES.items() if taken
                      for n, (_, line_taken) in enumerate(PRODUCT) if line_taken)
        self.assertEqual(sorted((p, n) for p, n, _, kind in drawn if kind == "c"), want)
        self.assertEqual(sorted((p, n) for p, n, _, kind in drawn if kind != "c"),
                         [("plugins/x/res/x.res.tsv", 1), ("scripts/tool", 2), ("scripts/tool", 3)])

    def test_a_scripts_own_tests_are_those_that_start_it_by_its_path(self):
        # The paths are put together, so that this file names no script of the tree itself.
        s = "scripts" + "/"
        test = self.write("tests/tool_test.sh", f"\"$ROOT/{s}run\" simulator\n{s}simulator.sh -h\n")
        other = self.write("tests/other_test.py", f"print('{s}run_more')\n")
        for script, started in ((s + "run", True), (s + "simulator.sh", True), (s + "simulator", False),
                                (s + "common.sh", False)):
            with self.subTest(script=script):
                self.assertEqual(mutation_sample.starts_script({"command": ["bash", test]}, script), started)
                self.assertFalse(mutation_sample.starts_script({"command": ["python3", other]}, script))


    def test_a_script_that_another_sources_is_started_by_that_ones_tests(self):
        s = "scripts" + "/"
        self.write(s + "run", 'source "$(dirname "${BASH_SOURCE[0]}")/common.sh"\n'
                   'case $1 in sim) source "$ROOT/' + s + 'sim.sh" ;; esac\n', 0o755)
        self.write(s + "sim.sh", '  . "$ROOT/' + s + 'dir.sh"\n')
        self.write(s + "dir.sh", "make_dir() { :; }\n")
        self.write(s + "common.sh", "# source " + s + "dir.sh in a comment sources nothing\n")
        self.write(s + "tool", "echo sim.sh\n", 0o755)
        for script, starters in (("dir.sh", ["dir.sh", "sim.sh", "run"]), ("sim.sh", ["sim.sh", "run"]),
                                 ("common.sh", ["common.sh", "run"]), ("run", ["run"]), ("tool", ["tool"])):
            with self.subTest(script=script):
                self.assertEqual(mutation_sample.sourcing_scripts(s + script), [s + x for x in starters])

    def test_a_modules_own_tests_are_those_that_run_its_test_programs(self):
        b = mutation_sample.Build.__new__(mutation_sample.Build)
        art = lambda name: self.write(f"build/bin/{name}", "")  # noqa: E731
        b.source_build = "build/"
        # Programs that borrow a helper of another module's tests folder (a client): a web page
        # test program and a benchmark; a module's test program defined in the folder above its
        # module, from that module's tests alone.
        client = "platform/httpkit/tests/client.cpp"
        b.executables = {"web_tests": (art("web_tests"), {"web/server/tests/a_test.cpp", client,
                                                          "build/web/server/unity_0.cxx"}),
                         "web": (art("web"), {"web/server/main.cpp"}),
                         "desk_tests": (art("desk_tests"), {"shell/browser/tests/d_test.cpp"}),
                         "offline-db": (art("offline-db"), {"examples/offline_db.cpp", "examples/listing.cpp"}),
                         "main_tests": (art("main_tests"), {"tests/main_test.cpp"}),
                         "telsim_tests": (art("telsim_tests"), {"tests/peers/tests/t_test.cpp"}),
                         "kit_tests": (art("kit_tests"), {"platform/httpkit/tests/k_test.cpp", client}),
                         "page_bench": (art("page_bench"), {"bench/page_bench.cpp", client}),
                         "soap_tests": (art("soap_tests"), {"services/systems/soap/tests/s_test.cpp",
                                                            "build/services/systems/unity_0.cxx"})}
        b.defined_in = {"web_tests": "web/server/", "web": "web/server/", "desk_tests": "shell/browser/",
                        "offline-db": "examples/", "main_tests": "", "telsim_tests": "tests/peers/",
                        "kit_tests": "platform/httpkit/", "page_bench": "bench/", "soap_tests": "services/systems/"}
        for rel in ("web/server/tests/program_check.py", "web/server/tests/under_x.sh",
                    "services/base/tests/layers_test.py", "examples/CMakeLists.txt",
                    "platform/httpkit/tests/k_test.cpp", "services/systems/soap/tests/s_test.cpp"):
            self.write(rel, "")
        bin_ = os.path.join(self.root, "build/bin")
        script = lambda rel, *args: ["python3", os.path.join(self.root, rel), *args]  # noqa: E731
        b._tests = [{"name": "Gtest.Case", "command": [f"{bin_}/web_tests", "--gtest_filter=Gtest.Case"]},
                    {"name": "web_program", "command": script("web/server/tests/program_check.py", f"{bin_}/web")},
                    {"name": "web_tests_under_x", "command": script("web/server/tests/under_x.sh", f"{bin_}/web_tests")},
                    {"name": "desk_under_x", "command": script("web/server/tests/under_x.sh", f"{bin_}/desk_tests")},
                    {"name": "layers", "command": script("services/base/tests/layers_test.py", self.root)},
                    {"name": "offline_db_example", "command": [f"{bin_}/offline-db", "/tmp/x"]},
                    {"name": "Main.Case", "command": [f"{bin_}/main_tests", "--gtest_filter=Main.Case"]},
                    {"name": "Telsim.Case", "command": [f"{bin_}/telsim_tests", "--gtest_filter=Telsim.Case"]},
                    {"name": "Kit.Case", "command": [f"{bin_}/kit_tests", "--gtest_filter=Kit.Case"]},
                    {"name": "page_bench", "command": [f"{bin_}/page_bench", "--quick"]},
                    {"name": "Soap.Case", "command": [f"{bin_}/soap_tests", "--gtest_filter=Soap.Case"]}]
        for path, folder, own in (
                # A script of the folder that starts the whole program or another module's test program
                # is the area's; one that runs the module's own program under a wrapper is the module's.
                ("web/server/pages.cpp", "web/server/tests/", ["Gtest.Case", "web_tests_under_x"]),
                ("services/base/layers.cpp", "services/base/tests/", ["layers"]),
                ("examples/listing.cpp", None, ["offline_db_example"]),
                # The test programs' shared main: the top-level tests' programs, not the simulator's.
                ("cmake/gtest_main.cpp", "tests/", ["Main.Case"]),
                # A kit's own tests only, not the programs that borrow its test client.
                ("platform/httpkit/room.cpp", "platform/httpkit/tests/", ["Kit.Case"]),
                ("services/systems/soap/soap.cpp", "services/systems/soap/tests/", ["Soap.Case"])):
            with self.subTest(path=path):
                found, targets = b.module_folder(path)
                self.assertEqual(found, folder)
                self.assertEqual(b.module_tests(found, targets, path), own)

    def test_a_catch_by_the_time_out_is_told_apart(self):
        import contextlib
        import io
        results = [{"file": "a.cpp:1", "result": "caught", "detail": "Slow.Test(time-out)"},
                   {"file": "b.cpp:2", "result": "caught", "detail": "Quick.Test"},
                   {"file": "c.cpp:3", "result": "survived", "detail": ""}]
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            mutation_sample.print_figures(results)
        self.assertIn("# module: caught 2 of 3", out.getvalue())
        self.assertIn("time-out, not by a failed check: 1: a.cpp:1", out.getvalue())

    def test_each_kind_of_failure_ctest_tells_names_its_test(self):
        out = ("The following tests FAILED:\n\t  12 - A.Fails (Failed)\n\t  13 - B.Waits (Timeout)\n"
               "\t  14 - c_xvfb (Subprocess killed)\n\t  15 - D.Never (Not Run)\n\t  16 - E.Crash (SEGFAULT)\n"
               "a test's own line 17 - F.Words (more words)\n")
        self.assertEqual(mutation_sample.failed_tests(out),
                         ["A.Fails", "B.Waits(time-out)", "c_xvfb", "D.Never", "E.Crash"])

    def test_a_drawn_line_the_working_tree_has_moved_is_found_by_its_text(self):
        lines = ["a", "x = 1;", "b", "c", "x = 1;", "y"]
        for lineno, old, found in ((2, "x = 1;", 2), (3, "x = 1;", 2), (4, "x = 1;", 5), (6, "y", 6),
                                   (9, "y", 6), (1, "gone", None)):
            with self.subTest(lineno=lineno, old=old):
                self.assertEqual(mutation_sample.locate_line(lines, lineno, old), found)

    def test_shards_share_each_files_cap(self):
        cap = mutation_sample.PER_FILE
        pool = [("a.cpp", n, "  if (n > 1) return 1;", "c") for n in range(1, 4 * cap)]
        pool += [("b.cpp", 1, "  // nothing to change", "c"), ("b.cpp", 2, "  x = 0;", "c")]
        taken = mutation_sample.shared_draw(pool)
        self.assertEqual(sorted(taken), list(range(cap)) + [len(pool) - 1])

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
