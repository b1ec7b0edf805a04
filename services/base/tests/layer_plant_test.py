#!/usr/bin/env python3
"""The layer checks catch what they guard: an include up planted in every folder of layers.tsv is
named by its header prefix; includes up compiled by the real g++ and clang++ in a small build of
the test's own are named from what each compile read (every spelling that forces a header in, an
ordinary, a relative and a bare #include, a low header reaching up, a generated header, a
precompiled header's wrapper, unity batches at their sources' floor, header links outside the
trees through CPATH and CPLUS_INCLUDE_PATH and in a low floor's include folder, a header forced in
through a file outside the trees, a top-level precompiled header at its lowest taker's floor); the
check says what it
read and refuses a tree with nothing built; include_next and a computed include are refused in
product code, a test's include of its floor's test floors is not named, and a link up (traced or
not) and a source of a floor above in a small code model are named by the target check.
Usage: layer_plant_test.py
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layer_includes_test  # noqa: E402
import layer_targets_test  # noqa: E402
import layers  # noqa: E402


def header_above(floors, floor, test=False):
    """A header of a floor that `floor` (or its tests) may not use."""
    for prefix, other in sorted(floors.prefixes.items()):
        if not floors.may_use(floor, other, test):
            return prefix + "planted.h"
    return None


class PlantedIncludes(unittest.TestCase):
    def setUp(self):
        self.floors = layers.Floors()
        self.root = tempfile.TemporaryDirectory()
        self.addCleanup(self.root.cleanup)

    def plant(self, relpath, include):
        path = os.path.join(self.root.name, relpath)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(f'// planted\n#include <vector>\n#include "{include}"\n')

    def test_every_folder_names_its_include_up(self):
        planted = {}
        for folder, floor in sorted(self.floors.folders.items()):
            header = header_above(self.floors, floor)
            if header is None:  # the top floor, which may use every other
                self.assertEqual(floor, self.floors.order[-1], f"floor {floor} may use every floor")
                continue
            planted[f"{folder}/planted_up.cpp"] = header
            self.plant(f"{folder}/planted_up.cpp", header)
            # In a sub-folder and a header as well.
            planted[f"{folder}/deeper/planted_up.h"] = header
            self.plant(f"{folder}/deeper/planted_up.h", header)
        found = list(layer_includes_test.findings(self.root.name, self.floors))
        for path, header in planted.items():
            self.assertTrue(any(line.startswith(f"{path}:3: includes {header}") for line in found),
                            f"{path} including {header} is not named: {found}")
        self.assertEqual(len(found), len(planted), found)

    def test_tests_use_their_floors_test_floors_only(self):
        # The kit's tests may use the tools' testing library; the kit itself may not.
        self.plant("shell/framework/tests/fixture.cpp", "frvtools/testing/fake_telvo.h")
        self.plant("shell/framework/fixture.cpp", "frvtools/testing/fake_telvo.h")
        # A plug-in's test may use the test peers; the platform's tests may not.
        self.plant("plugins/demo/tests/demo_test.cpp", "peers/telsim_process.h")
        self.plant("platform/ui/tests/ui_test.cpp", "peers/telsim_process.h")
        # A header of the floor's own and of a floor below passes.
        self.plant("plugins/demo/folder.cpp", "ferovan/row_folder.h")
        self.plant("config/routines/record.cpp", "telvoidl/telvo.h")
        found = [line.split(":")[0] for line in layer_includes_test.findings(self.root.name, self.floors)]
        self.assertEqual(found, ["platform/ui/tests/ui_test.cpp", "shell/framework/fixture.cpp"])

    def test_the_longest_prefix_names_the_floor(self):
        self.assertEqual(self.floors.floor_of_header("frvtools/testing/fake_telvo.h"), "testing")
        self.assertEqual(self.floors.floor_of_header("frvtools/service_calls.h"), "tools")
        self.assertEqual(self.floors.floor_of_path("shell/tools/testing/fake_telvo.cpp"), "testing")
        self.assertIsNone(self.floors.floor_of_header("vector"))


# The header every planted compile forces or includes up from the platform, and what the check says
# of a compile that read it without an #include naming it.
KIT_HEADER = "shell/framework/include/ferovan/row_folder.h"
FORCED = f"reads {KIT_HEADER} (floor framework, which platform does not stand on), which no #include"
# Each spelling by which a compile reads a file its source does not name ({h} the header, {d} the
# planted build tree), with the compilers that take it.
BOTH = ("g++", "clang++")
SPELLINGS = [
    ("-include {h}", BOTH), ("-include{h}", BOTH), ("--include={h}", BOTH), ("--include {h}", BOTH),
    ("-imacros {h}", BOTH), ("-imacros{h}", BOTH), ("--imacros={h}", BOTH), ("--imacros {h}", BOTH),
    ("-Wp,-include,{h}", BOTH), ("-Wp,-imacros,{h}", BOTH),
    ("-Xpreprocessor -include -Xpreprocessor {h}", BOTH), ("-Xpreprocessor -imacros -Xpreprocessor {h}", BOTH),
    ("@inner.rsp", BOTH), ("@outer.rsp", BOTH),  # a response file, and one nested in another
    ("-specs={d}/forced.driver", ("g++",)),  # a driver file of gcc that gives cc1plus an -include
    ("-Xclang -include -Xclang {h}", ("clang++",)),
    ("--config {d}/forced.cfg", ("clang++",)),
]


class PlantedCompiles(unittest.TestCase):
    """Includes up compiled by the real compilers in a small planted build (a tree of the floors'
    folders, a ninja file whose objects lie where CMake puts them): the check reads what each
    compile read from ninja's deps log, whatever spelling brought a file in."""

    def setUp(self):
        if not shutil.which("ninja"):
            self.skipTest("ninja is not installed: the planted compiles cannot be built")
        self.floors = layers.Floors()
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.root = os.path.join(self.tmp.name, "src")
        self.build = os.path.join(self.tmp.name, "build")
        self.objects = []  # (object, source, flags, environment)

    def src(self, rel):
        return os.path.join(self.root, rel)

    def write(self, path, *includes):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write("// planted\n" + "".join(f"#include {name}\n" for name in includes))

    def compile(self, source, flags="", target="platform/ui/CMakeFiles/platform_ui.dir", env="", obj=None):
        """Plants a compile of `source` for the target whose object folder is `target` (with the
        variables `env`, NAME=value ..., set for the compiler); its object's path in the build
        tree."""
        obj = f"{target}/{obj or os.path.basename(source) + '.o'}"
        self.objects.append((obj, source, flags, env))
        return obj

    def build_with(self, compiler, built=None):
        """Writes the ninja file and the compile database, and builds the planted objects with
        `compiler` (those of `built` only, when given; none for an empty list)."""
        os.makedirs(self.build, exist_ok=True)
        rules = ["rule cxx", "  command = $env $cxx $flags -MD -MF $out.d -c $in -o $out", "  depfile = $out.d",
                 "  deps = gcc", ""]
        database = []
        for obj, source, flags, env in self.objects:
            rules += [f"build {obj}: cxx {source}", f"  cxx = {compiler}", f"  flags = {flags}",
                      f"  env = {'env ' + env if env else ''}", ""]
            database.append({"directory": self.build, "file": source,
                             "command": f"{compiler} {flags} -o {obj} -c {source}"})
        with open(os.path.join(self.build, "build.ninja"), "w", encoding="utf-8") as f:
            f.write("\n".join(rules))
        with open(os.path.join(self.build, "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump(database, f)
        if built == []:
            return
        run = subprocess.run(["ninja", "-j4"] + list(built or []), cwd=self.build, capture_output=True, text=True,
                             timeout=120, check=False)
        self.assertEqual(run.returncode, 0, f"the planted build failed:\n{run.stdout}{run.stderr}")

    def check(self):
        return layer_includes_test.Check(self.root, self.floors, self.build)

    def plant_spellings(self, compiler):
        """A platform source per spelling `compiler` takes, each forcing the kit's header in; the
        {source: spelling} planted."""
        header = self.src(KIT_HEADER)
        self.write(header)
        os.makedirs(self.build, exist_ok=True)
        for name, text in (("inner.rsp", f'-O2\n-include "{header}"\n'), ("outer.rsp", "-Wall @inner.rsp\n"),
                           ("forced.driver", f"*cc1plus:\n+ -include {header}\n"),
                           ("forced.cfg", f"-include {header}\n")):
            with open(os.path.join(self.build, name), "w", encoding="utf-8") as f:
                f.write(text)
        planted = {}
        for n, (spelling, compilers) in enumerate(SPELLINGS):
            if compiler in compilers:
                source = self.src(f"platform/ui/forced_{n}.cpp")
                self.write(source, "<cstddef>")
                self.compile(source, spelling.format(h=header, d=self.build))
                planted[f"platform/ui/forced_{n}.cpp"] = spelling
        # A source compiled for two targets is named once.
        self.compile(self.src("platform/ui/forced_0.cpp"), f"-include {header}",
                     "platform/ui/CMakeFiles/platform_ui_again.dir")
        return planted

    def plant_includes(self):
        """Includes up by name, each as one compile reads it; the lines the check must say."""
        kit = self.src(KIT_HEADER)
        self.write(kit)
        self.write(self.src("plugins/demo/demo.h"))
        self.write(self.src("platform/ui/include/ui/window.h"))
        self.write(self.src("tests/peers/peer_core.h"))
        # An ordinary #include across floors, found through an include directory; a lower header
        # (and a system one) beside it passes.
        self.write(self.src("platform/ui/plain.cpp"), '"ferovan/row_folder.h"', "<ui/window.h>", "<cstddef>")
        self.compile(self.src("platform/ui/plain.cpp"),
                     f"-I{self.src('shell/framework/include')} -I{self.src('platform/ui/include')}")
        # Up by a relative path, and a plug-in's header by its bare name in the kit.
        self.write(self.src("platform/ui/relative.cpp"), '"../../shell/framework/include/ferovan/row_folder.h"')
        self.compile(self.src("platform/ui/relative.cpp"))
        self.write(self.src("platform/ui/up_through.cpp"), '"../../../shell/framework/include/ferovan/row_folder.h"')
        self.compile(self.src("platform/ui/up_through.cpp"), f"-I{self.src('platform/ui/include')}")
        self.write(self.src("shell/framework/bare.cpp"), '"demo.h"')
        self.compile(self.src("shell/framework/bare.cpp"), f"-I{self.src('plugins/demo')}",
                     "shell/framework/CMakeFiles/ferovan.dir")
        # A kit header reaching up that only a plug-in compiles: the plug-in may read both, the
        # kit's header may not include the plug-in's.
        self.write(self.src("shell/framework/include/ferovan/planted.h"), '"demo.h"')
        self.write(self.src("plugins/demo/user.cpp"), '"ferovan/planted.h"')
        self.compile(self.src("plugins/demo/user.cpp"),
                     f"-I{self.src('shell/framework/include')} -I{self.src('plugins/demo')}",
                     "plugins/demo/CMakeFiles/frvdemo.dir")
        # Two headers of one name read by one compile: the kit's names the platform's, which it may.
        self.write(self.src("platform/ui/include/names.h"))
        self.write(self.src("plugins/demo/names.h"))
        self.write(self.src("shell/framework/include/ferovan/common.h"), "<names.h>")
        self.write(self.src("plugins/demo/twice.cpp"), '"names.h"', "<ferovan/common.h>")
        self.compile(self.src("plugins/demo/twice.cpp"),
                     f"-I{self.src('shell/framework/include')} -I{self.src('platform/ui/include')}",
                     "plugins/demo/CMakeFiles/frvdemo.dir")
        # A header the build writes for the service API, included by the platform.
        generated = os.path.join(self.build, "api/rpc/generated/procs.h")
        self.write(generated)
        self.write(self.src("platform/ui/generated.cpp"), '"procs.h"')
        self.compile(self.src("platform/ui/generated.cpp"), f"-I{os.path.dirname(generated)}")
        # A source the build writes for the peers' target may use the peers' headers.
        written = os.path.join(self.build, "api/rpc/generated/peer_procs.cpp")
        self.write(written, '"peer_core.h"')
        self.compile(written, f"-I{self.src('tests/peers')}", "tests/peers/CMakeFiles/telsim.dir")
        # Product code reading the peers through a test's header (which may include them).
        self.write(self.src("plugins/demo/tests/helper.h"), '"../../../tests/peers/peer_core.h"')
        self.write(self.src("plugins/demo/folder.cpp"), '"tests/helper.h"')
        self.compile(self.src("plugins/demo/folder.cpp"), target="plugins/demo/CMakeFiles/frvdemo.dir")
        # A precompiled header's wrapper bringing a plug-in's header into the kit.
        wrapper = os.path.join(self.build, "CMakeFiles/pch.dir/cmake_pch.hxx")
        self.write(wrapper, "<cstddef>", f'"{self.src("plugins/demo/demo.h")}"')
        self.write(self.src("shell/framework/wrapped.cpp"))
        self.compile(self.src("shell/framework/wrapped.cpp"), f"-include {wrapper}",
                     "shell/framework/CMakeFiles/ferovan.dir")
        # Unity batches: the peers forced into a plug-in's product batch, and into its tests'.
        for target, sources in (("frvdemo", ["plugins/demo/a.cpp", "plugins/demo/b.cpp"]),
                                ("frvdemo_tests", ["plugins/demo/tests/a_test.cpp"])):
            for rel in sources:
                self.write(self.src(rel))
            batch = os.path.join(self.build, f"plugins/demo/CMakeFiles/{target}.dir/Unity/unity_0_cxx.cxx")
            self.write(batch, *(f'"{self.src(rel)}"' for rel in sources))
            self.compile(batch, f"-include {self.src('tests/peers/peer_core.h')}",
                         f"plugins/demo/CMakeFiles/{target}.dir/Unity")
        # Links read as the files they point to: a header link outside both trees found through
        # CPATH and through CPLUS_INCLUDE_PATH, and a link committed in the platform's include
        # folder, each pointing to the kit's header.
        # (A name of no floor's prefix, so that only where the link points tells the floor.)
        outside = os.path.join(self.tmp.name, "outside")
        os.makedirs(outside, exist_ok=True)
        os.symlink(kit, os.path.join(outside, "planted_kit.h"))
        for n, variable in enumerate(("CPATH", "CPLUS_INCLUDE_PATH")):
            self.write(self.src(f"platform/ui/path_{n}.cpp"), '"planted_kit.h"')
            self.compile(self.src(f"platform/ui/path_{n}.cpp"), env=f"{variable}={outside}")
        os.symlink("../../../../shell/framework/include/ferovan/row_folder.h",
                   self.src("platform/ui/include/ui/kit_link.h"))
        self.write(self.src("platform/ui/linked.cpp"), "<ui/kit_link.h>")
        self.compile(self.src("platform/ui/linked.cpp"), f"-I{self.src('platform/ui/include')}")
        # The kit's header forced in through a file outside the trees that includes it.
        forced = os.path.join(outside, "forced.h")
        self.write(forced, f'"{kit}"')
        self.write(self.src("platform/ui/forced_outside.cpp"), "<cstddef>")
        self.compile(self.src("platform/ui/forced_outside.cpp"), f"-include {forced}")
        # A batch of a program's sources compiled for a target the platform's folder defines.
        self.write(self.src("platform/qtui/tools/shot.cpp"), "<ferovan/row_folder.h>")
        batch = os.path.join(self.build, "platform/qtui/CMakeFiles/uishot.dir/Unity/unity_0_cxx.cxx")
        self.write(batch, f'"{self.src("platform/qtui/tools/shot.cpp")}"')
        self.compile(batch, f"-I{self.src('shell/framework/include')}", "platform/qtui/CMakeFiles/uishot.dir/Unity")
        return [
            "platform/ui/plain.cpp:2: includes ferovan/row_folder.h "
            f"({KIT_HEADER}, floor framework, which platform does not stand on)",
            "platform/ui/relative.cpp:2: includes ../../shell/framework/include/ferovan/row_folder.h "
            f"({KIT_HEADER}, floor framework, which platform does not stand on)",
            "platform/ui/up_through.cpp:2: includes ../../../shell/framework/include/ferovan/row_folder.h "
            f"({KIT_HEADER}, floor framework, which platform does not stand on)",
            "shell/framework/bare.cpp:2: includes demo.h (plugins/demo/demo.h, floor plugins, "
            "which framework does not stand on)",
            "shell/framework/include/ferovan/planted.h:2: includes demo.h (plugins/demo/demo.h, floor plugins, "
            "which framework does not stand on)",
            "platform/ui/generated.cpp:2: includes procs.h (api/rpc/generated/procs.h, floor api, "
            "which platform does not stand on)",
            "plugins/demo/folder.cpp: reads tests/peers/peer_core.h (floor peers, which plugins does not stand on), "
            "through plugins/demo/tests/helper.h:2",
            "shell/framework/wrapped.cpp: reads plugins/demo/demo.h (floor plugins, which framework does not "
            "stand on), through CMakeFiles/pch.dir/cmake_pch.hxx:3",
            "plugins/demo/CMakeFiles/frvdemo.dir/Unity/unity_0_cxx.cxx: reads tests/peers/peer_core.h (floor peers, "
            "which plugins does not stand on), which no #include of the files it read names: forced in by its "
            "command line or the compiler's configuration",
            f"platform/ui/path_0.cpp:2: includes planted_kit.h ({KIT_HEADER}, floor framework, which platform "
            "does not stand on)",
            f"platform/ui/path_1.cpp:2: includes planted_kit.h ({KIT_HEADER}, floor framework, which platform "
            "does not stand on)",
            "platform/ui/linked.cpp:2: includes ui/kit_link.h "
            f"({KIT_HEADER}, floor framework, which platform does not stand on)",
            f"platform/ui/include/ui/kit_link.h: is a link to {KIT_HEADER} "
            "(floor framework, which platform does not stand on)",
            f"platform/ui/forced_outside.cpp: reads {KIT_HEADER} (floor framework, which platform does not stand on), "
            f"through {forced}:2",
        ]

    def assert_compiler_names_everything(self, compiler):
        if not shutil.which(compiler):
            self.skipTest(f"{compiler} is not installed: the spellings only it takes are not checked, nor the "
                          "others through it")
        wanted = self.plant_includes()
        planted = self.plant_spellings(compiler)
        self.build_with(compiler)
        found = self.check().found
        for line in wanted:
            self.assertIn(line, found)
        for source, spelling in planted.items():
            self.assertTrue(any(line.startswith(f"{source}: {FORCED}") for line in found),
                            f"{spelling!r} through {compiler} is not named: {found}")
        self.assertEqual(len(found), len(wanted) + len(planted), found)

    def test_gcc_names_each_include_up_and_each_spelling_that_forces_one_in(self):
        self.assert_compiler_names_everything("g++")

    def test_clang_names_each_include_up_and_each_spelling_that_forces_one_in(self):
        self.assert_compiler_names_everything("clang++")

    def test_the_check_says_what_it_read_and_refuses_a_tree_with_nothing_built(self):
        compiler = shutil.which("g++") or shutil.which("clang++")
        if not compiler:
            self.skipTest("neither g++ nor clang++ is installed: nothing can be compiled")
        self.write(self.src("platform/ui/built.cpp"))
        self.write(self.src("plugins/demo/demo.h"))
        # Not built: its include up is still named by the header prefix.
        self.write(self.src("shell/framework/unbuilt.cpp"), "<frvpeerdlg/planted.h>")
        # Built, then removed from the build: the deps log's record of it is no compile of the build.
        self.write(self.src("shell/framework/removed.cpp"), '"demo.h"')
        self.write(self.src("platform/ui/gone.cpp"))
        built = self.compile(self.src("platform/ui/built.cpp"))
        gone = self.compile(self.src("platform/ui/gone.cpp"))
        self.compile(self.src("shell/framework/unbuilt.cpp"), target="shell/framework/CMakeFiles/ferovan.dir")
        removed = self.compile(self.src("shell/framework/removed.cpp"), f"-I{self.src('plugins/demo')}",
                               "shell/framework/CMakeFiles/ferovan.dir")
        self.build_with(compiler, built=[])
        run = subprocess.run([sys.executable, layer_includes_test.__file__, self.root, self.build],
                             capture_output=True, text=True, timeout=60, check=False)
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertIn("no object of", run.stdout)
        self.assertIn("build it first", run.stdout)
        self.build_with(compiler, built=[built, gone, removed])
        self.objects = [planted for planted in self.objects if planted[0] != removed]
        os.remove(self.src("shell/framework/removed.cpp"))
        self.build_with(compiler, built=[])
        os.utime(os.path.join(self.build, built), (2**33, 2**33))  # changed since its record
        os.remove(os.path.join(self.build, gone))
        run = subprocess.run([sys.executable, layer_includes_test.__file__, self.root, self.build],
                             capture_output=True, text=True, timeout=60, check=False)
        self.assertEqual(run.returncode, 1, run.stdout)
        self.assertEqual(run.stdout.splitlines(), [
            "shell/framework/unbuilt.cpp:2: includes frvpeerdlg/planted.h (floor plugins, which framework does not "
            "stand on)",
            "layer check: read the headers of 2 compiles from the deps log; 2 of them recorded before their object "
            "last changed or went, checked as then compiled; 1 objects not built yet, their sources' lines checked by "
            "header prefix only (build them for the full check)",
        ])

    def test_a_top_level_precompiled_header_is_on_the_floor_of_the_lowest_target_taking_it(self):
        # Made by a target of the top-level folder and taken by a platform and a plug-in target
        # (neither built yet): a platform header that only it reads reaches up by a relative path,
        # and its wrapper brings in a plug-in's header, which the platform may not read.
        compiler = shutil.which("g++") or shutil.which("clang++")
        if not compiler:
            self.skipTest("neither g++ nor clang++ is installed: nothing can be compiled")
        self.write(self.src(KIT_HEADER))
        self.write(self.src("plugins/demo/demo.h"))
        low = self.src("platform/ui/include/ui/low.h")
        self.write(low, '"../../../../shell/framework/include/ferovan/row_folder.h"')
        wrapper = os.path.join(self.build, "CMakeFiles/project_pch_planted.dir/cmake_pch.hxx")
        self.write(wrapper, f'"{low}"', f'"{self.src("plugins/demo/demo.h")}"')
        pch = self.compile(wrapper, "-x c++-header", "CMakeFiles/project_pch_planted.dir", obj="cmake_pch.hxx.gch")
        for rel, target in (("platform/ui/taker.cpp", "platform/ui/CMakeFiles/platform_ui.dir"),
                            ("plugins/demo/taker.cpp", "plugins/demo/CMakeFiles/frvdemo.dir")):
            self.write(self.src(rel))
            self.compile(self.src(rel), f"-include {wrapper}", target)
        self.build_with(compiler, built=[pch])
        found = self.check().found
        self.assertEqual(found, [
            "CMakeFiles/project_pch_planted.dir/cmake_pch.hxx: reads plugins/demo/demo.h (floor plugins, which "
            "platform does not stand on), through CMakeFiles/project_pch_planted.dir/cmake_pch.hxx:3",
            "platform/ui/include/ui/low.h:2: includes ../../../../shell/framework/include/ferovan/row_folder.h "
            f"({KIT_HEADER}, floor framework, which platform does not stand on)",
        ])

    def test_the_deps_log_as_a_running_build_leaves_it_and_in_a_form_it_does_not_know(self):
        compiler = shutil.which("g++") or shutil.which("clang++")
        if not compiler:
            self.skipTest("neither g++ nor clang++ is installed: nothing can be compiled")
        for name in ("first.cpp", "second.cpp"):
            self.write(self.src(f"platform/ui/{name}"), "<cstddef>")
            self.compile(self.src(f"platform/ui/{name}"))
        self.build_with(compiler)
        log = os.path.join(self.build, ".ninja_deps")
        with open(log, "rb") as f:
            whole = f.read()
        read = layer_includes_test.deps_log(self.build)
        self.assertEqual(sorted(output for output, _, _ in read), sorted(obj for obj, _, _, _ in self.objects))
        self.assertTrue(all(not stale and files[0].endswith(".cpp") for _, stale, files in read), read)
        # A record cut short by a build still writing it is left out; the others are read.
        with open(log, "wb") as f:
            f.write(whole[:-6])
        self.assertEqual([output for output, _, _ in layer_includes_test.deps_log(self.build)], [read[0][0]])
        # A damaged path record ends what can be trusted (its checksum is the four bytes before
        # the first deps record's size, the first record a path's).
        size = int.from_bytes(whole[16:20], "little")
        damaged = bytearray(whole)
        damaged[20 + size - 1] ^= 0xFF
        with open(log, "wb") as f:
            f.write(bytes(damaged))
        self.assertEqual(layer_includes_test.deps_log(self.build), [])
        for data, words in ((whole[:12] + b"\x05\0\0\0" + whole[16:], "version 5; the check reads versions 3 and 4"),
                            (b"# ninja log v5\n1\t2\t0\tx.o\t0\n", "is no deps log of ninja's")):
            with open(log, "wb") as f:
                f.write(data)
            with self.assertRaises(OSError) as refused:
                layer_includes_test.deps_log(self.build)
            self.assertIn(words, str(refused.exception))

    def test_include_next_and_a_computed_include_are_refused_in_product_code(self):
        for rel in ("platform/ui/next.h", "shell/framework/tests/next_test.cpp"):
            path = self.src(rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write("// planted\n#include_next <vector>\n#define HEADER <string>\n#include HEADER\n")
        found = list(layer_includes_test.findings(self.root, self.floors))
        self.assertEqual(found, [
            "platform/ui/next.h:2: uses #include_next, which the layer check cannot follow: name the header",
            "platform/ui/next.h:4: uses a computed #include, which the layer check cannot follow: name the header",
        ])


class BuildTreeNames(unittest.TestCase):
    """The names the check reads the build tree by: a compile's object and the target it is for."""

    def test_an_objects_target_folder(self):
        for output, folder in (("platform/ui/CMakeFiles/platform_ui.dir/Unity/unity_0_cxx.cxx.o", "platform/ui"),
                               ("CMakeFiles/project_pch_tests.dir/cmake_pch.hxx.gch", ""),
                               ("api/rpc/generated/procs.h", None),  # a custom command's output
                               ("platform/CMakeFiles/stamps/made.o", None), ("CMakeFiles/x.o", None)):
            with self.subTest(output=output):
                self.assertEqual(layer_includes_test.target_folder(output), folder)

    def test_the_compile_databases_objects_in_each_form(self):
        with tempfile.TemporaryDirectory() as build:
            entries = [
                {"directory": build, "file": "/src/a.cpp", "command": "c++ -I/x -o dir/CMakeFiles/t.dir/a.cpp.o -c a"},
                {"directory": build, "file": "/src/b.cpp", "arguments": ["c++", "-o", "dir/b.o", "-c", "/src/b.cpp"]},
                {"directory": build, "file": "/src/c d.cpp", "command": "c++ -o 'dir/c d.o' -c '/src/c d.cpp'"},
                {"directory": build, "file": "/src/e.cpp", "command": "c++ -c /src/e.cpp"},  # writes no object
            ]
            with open(os.path.join(build, "compile_commands.json"), "w", encoding="utf-8") as f:
                json.dump(entries, f)
            self.assertEqual(layer_includes_test.compiled_objects(build), {
                "dir/CMakeFiles/t.dir/a.cpp.o": "/src/a.cpp", "dir/b.o": "/src/b.cpp", "dir/c d.o": "/src/c d.cpp"})
            self.assertIsNone(layer_includes_test.compiled_objects(os.path.join(build, "none")))


class PlantedLinks(unittest.TestCase):
    @staticmethod
    def target(tid, name, source, links=(), other=(), sources=("a.cpp",), untraced=(), extra_sources=()):
        deps = [{"id": d, "backtrace": 0} for d in links] + [{"id": d, "backtrace": 1} for d in other]
        deps += [{"id": d} for d in untraced]
        return tid, {
            "name": name, "paths": {"source": source}, "dependencies": deps,
            "sources": [{"path": f"{source}/{s}"} for s in sources] + [{"path": p} for p in extra_sources],
            "backtraceGraph": {"commands": ["target_link_libraries", "add_dependencies"],
                               "nodes": [{"command": 0}, {"command": 1}]},
        }

    def test_a_link_up_is_named_and_an_order_dependency_is_not(self):
        targets = dict([
            self.target("ui", "platform_ui", "platform/ui", links=["kit"]),
            self.target("kit", "ferovan_framework", "shell/framework", links=["ui"]),
            self.target("tools", "frvtools", "shell/tools", other=["plugin"]),
            self.target("plugin", "frvdemo", "plugins/demo", links=["kit", "tools"]),
            self.target("kit_tests", "ferovan_tests", "shell/framework", links=["testing"],
                        sources=("tests/a_test.cpp",)),
            self.target("testing", "frvtools_testing", "shell/tools/testing", links=["kit"]),
            self.target("copy", "frvcopy", "/elsewhere/copy", links=["plugin"]),
        ])
        found = list(layer_targets_test.findings(targets, layers.Floors()))
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith("platform_ui (platform/ui, floor platform) links ferovan_framework"), found)

    def test_an_untraced_link_and_a_source_of_a_floor_above_are_named(self):
        # A static library's link has no trace in the code model; a plug-in's file added to the
        # kit's target (target_sources) is the plug-in's code in the kit.
        targets = dict([
            self.target("items", "ferovan_items", "shell/framework", untraced=["demo"],
                        extra_sources=("plugins/demo/folder.cpp",)),
            self.target("demo", "frvdemo_core", "plugins/demo", untraced=["items"],
                        extra_sources=("shell/framework/pidl.cpp",)),
        ])
        found = list(layer_targets_test.findings(targets, layers.Floors()))
        self.assertEqual(found, [
            "ferovan_items (shell/framework, floor framework) compiles plugins/demo/folder.cpp (floor plugins)",
            "ferovan_items (shell/framework, floor framework) links frvdemo_core (plugins/demo, floor plugins)",
        ])


if __name__ == "__main__":
    unittest.main()
