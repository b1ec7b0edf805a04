#!/usr/bin/env python3
"""The layer checks catch what they guard: an include up planted in every folder of layers.tsv is
named by the include check, an include up by a relative path or by a bare name through an
include directory is named as the compile database resolves it, as is a header forced in by the
command line (a precompiled header's wrapper looked through, and in a unity batch at its target's floor), include_next and a computed include
are refused in product code, a test's include of its floor's test floors is not named, and a link up
(traced or not) and a source of a floor above in a small code model are named by the target check. Usage: layer_plant_test.py
"""
import json
import os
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


class PlantedResolvedIncludes(unittest.TestCase):
    """Includes up that no header prefix shows, found through the compile database's search
    paths as the compiler finds them."""

    def setUp(self):
        self.floors = layers.Floors()
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.root = os.path.join(self.tmp.name, "src")
        self.build = os.path.join(self.tmp.name, "build")

    def write(self, path, *includes):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write("// planted\n" + "".join(f"#include {name}\n" for name in includes))

    def entry(self, source, *include_dirs, output=None):
        flags = " ".join(f"-I{os.path.join(self.root, d)}" for d in include_dirs)
        return {"directory": self.build, "file": source,
                "command": f"/usr/bin/c++ {flags} -o {output or 'x/CMakeFiles/t.dir/a.o'} -c {source}"}

    def test_a_relative_path_up_and_a_bare_name_through_an_include_directory_are_named(self):
        src = lambda rel: os.path.join(self.root, rel)  # noqa: E731
        self.write(src("shell/framework/include/ferovan/row_folder.h"))
        self.write(src("plugins/demo/demo.h"))
        self.write(src("platform/ui/include/ui/window.h"))
        # Up by a relative path from the platform; a lower header by its prefix passes.
        self.write(src("platform/ui/planted_relative.cpp"), '"../../shell/framework/include/ferovan/row_folder.h"',
                   "<ui/window.h>", "<vector>")
        # A plug-in's header by its bare name in the kit, from a source and from a kit header
        # that source reaches.
        self.write(src("shell/framework/include/ferovan/planted.h"), '"demo.h"')
        self.write(src("shell/framework/planted_bare.cpp"), '"demo.h"', '"ferovan/planted.h"')
        # A source the build writes for the peers' target may use the peers' headers.
        self.write(src("tests/peers/peer_core.h"))
        generated = os.path.join(self.build, "api/rpc/generated/procs.cpp")
        self.write(generated, '"peer_core.h"')
        entries = [
            self.entry(src("platform/ui/planted_relative.cpp"), "platform/ui/include"),
            self.entry(src("shell/framework/planted_bare.cpp"), "shell/framework/include", "plugins/demo"),
            self.entry(generated, "tests/peers", output="tests/peers/CMakeFiles/telsim.dir/procs.cpp.o"),
        ]
        found = list(layer_includes_test.findings(self.root, self.floors, self.build, entries))
        wanted = [
            "platform/ui/planted_relative.cpp:2: includes ../../shell/framework/include/ferovan/row_folder.h "
            "(shell/framework/include/ferovan/row_folder.h, floor framework",
            "shell/framework/include/ferovan/planted.h:2: includes demo.h (plugins/demo/demo.h, floor plugins",
            "shell/framework/planted_bare.cpp:2: includes demo.h (plugins/demo/demo.h, floor plugins",
        ]
        self.assertEqual(len(found), len(wanted), found)
        for line, start in zip(found, wanted):
            self.assertTrue(line.startswith(start), f"{line!r} is not {start!r}")

    def test_a_forced_include_up_is_named_also_through_a_precompiled_headers_wrapper(self):
        src = lambda rel: os.path.join(self.root, rel)  # noqa: E731
        self.write(src("plugins/demo/demo.h"))
        self.write(src("shell/framework/include/ferovan/row_folder.h"))
        wrapper = os.path.join(self.build, "CMakeFiles/pch.dir/cmake_pch.hxx")
        self.write(wrapper, "<vector>", f'"{src("plugins/demo/demo.h")}"')
        self.write(src("platform/ui/forced.cpp"))
        self.write(src("shell/framework/wrapped.cpp"))
        self.write(src("plugins/demo/allowed.cpp"))
        entries = [self.entry(src(f)) for f in ("platform/ui/forced.cpp", "shell/framework/wrapped.cpp",
                                                "plugins/demo/allowed.cpp")]
        entries[0]["command"] += f" -include {src('shell/framework/include/ferovan/row_folder.h')}"
        entries[1]["command"] += f" -include {wrapper}"
        entries[2]["command"] += f" -include {wrapper}"
        found = list(layer_includes_test.findings(self.root, self.floors, self.build, entries))
        self.assertEqual(len(found), 2, found)
        self.assertTrue(found[0].startswith("platform/ui/forced.cpp:forced: includes "), found)
        self.assertIn("floor framework", found[0])
        self.assertTrue(found[1].startswith("shell/framework/wrapped.cpp:forced: includes "), found)
        self.assertIn("floor plugins", found[1])

    def test_every_spelling_of_a_forced_include_is_named_in_a_product_target(self):
        # g++ and clang++ take the long spellings as well; each names the file forced in.
        src = lambda rel: os.path.join(self.root, rel)  # noqa: E731
        header = src("shell/framework/include/ferovan/row_folder.h")
        self.write(header)
        # A response file holds its options as a command line does; the compilers read nested ones too.
        outer, inner = os.path.join(self.build, "outer.rsp"), os.path.join(self.build, "inner.rsp")
        os.makedirs(self.build, exist_ok=True)
        with open(inner, "w") as f:
            f.write(f'-O2\n-include "{header}"\n')
        with open(outer, "w") as f:
            f.write("-Wall @inner.rsp\n")
        spellings = ("-include {}", "-include{}", "--include={}", "--include {}", "-imacros {}", "-imacros{}",
                     "--imacros={}", "--imacros {}", "-Wp,-include,{}", "-Wp,-imacros,{}",
                     "-Xpreprocessor -include -Xpreprocessor {}", "-Xpreprocessor -imacros -Xpreprocessor {}",
                     "@inner.rsp", "@outer.rsp")
        for n, spelling in enumerate(spellings):
            with self.subTest(spelling=spelling):
                source = src(f"platform/ui/forced_{n}.cpp")
                self.write(source)
                entry = self.entry(source, output=f"platform/ui/CMakeFiles/platform_ui.dir/forced_{n}.cpp.o")
                entry["command"] += " -include-pch other.pch " + spelling.format(header)
                found = list(layer_includes_test.findings(self.root, self.floors, self.build, [entry]))
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(f"platform/ui/forced_{n}.cpp:forced: includes {header} "
                                                    "(shell/framework/include/ferovan/row_folder.h, floor framework"),
                                found)
                os.remove(source)

    def test_a_forced_include_up_in_a_unity_batch_is_named_at_its_targets_floor(self):
        src = lambda rel: os.path.join(self.root, rel)  # noqa: E731
        self.write(src("shell/framework/include/ferovan/row_folder.h"))
        self.write(src("platform/ui/window.cpp"))
        self.write(src("platform/ui/tests/window_test.cpp"))
        self.write(src("platform/ui/tests/helper_test.cpp"))
        batches = {}
        for target, sources in (("platform_ui", ["platform/ui/window.cpp"]),
                                ("platform_ui_tests", ["platform/ui/tests/window_test.cpp",
                                                       "platform/ui/tests/helper_test.cpp"])):
            batch = os.path.join(self.build, f"platform/ui/CMakeFiles/{target}.dir/Unity/unity_0_cxx.cxx")
            self.write(batch, *(f'"{src(rel)}"' for rel in sources))
            batches[target] = batch
        header = src("shell/framework/include/ferovan/row_folder.h")
        entries = []
        for target, flag in (("platform_ui", "-include"), ("platform_ui_tests", "-imacros")):
            entry = self.entry(batches[target], output=f"platform/ui/CMakeFiles/{target}.dir/Unity/unity_0_cxx.cxx.o")
            entry["command"] += f" {flag} {header}"
            entries.append(entry)
        found = list(layer_includes_test.findings(self.root, self.floors, self.build, entries))
        self.assertEqual(len(found), 2, found)
        for line, target in zip(sorted(found), ("platform_ui", "platform_ui_tests")):
            self.assertTrue(line.startswith(f"platform/ui/CMakeFiles/{target}.dir/Unity/unity_0_cxx.cxx:forced: "
                                            f"includes {header} (shell/framework/include/ferovan/row_folder.h, "
                                            "floor framework"), line)

    def test_include_next_and_a_computed_include_are_refused_in_product_code(self):
        src = lambda rel: os.path.join(self.root, rel)  # noqa: E731
        for rel in ("platform/ui/next.h", "shell/framework/tests/next_test.cpp"):
            with open(self.makedirs(src(rel)), "w", encoding="utf-8") as f:
                f.write("// planted\n#include_next <vector>\n#define HEADER <string>\n#include HEADER\n")
        found = list(layer_includes_test.findings(self.root, self.floors, self.build, []))
        self.assertEqual(found, [
            "platform/ui/next.h:2: uses #include_next, which the layer check cannot follow: name the header",
            "platform/ui/next.h:4: uses a computed #include, which the layer check cannot follow: name the header",
        ])

    @staticmethod
    def makedirs(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    def test_the_command_line_check_reads_the_build_trees_database(self):
        self.write(os.path.join(self.root, "plugins/demo/demo.h"))
        source = os.path.join(self.root, "shell/framework/planted_bare.cpp")
        self.write(source, '"demo.h"')
        os.makedirs(self.build)
        with open(os.path.join(self.build, "compile_commands.json"), "w", encoding="utf-8") as f:
            json.dump([self.entry(source, "plugins/demo")], f)
        found = list(layer_includes_test.findings(self.root, self.floors, self.build))
        self.assertEqual(len(found), 1, found)
        self.assertTrue(found[0].startswith("shell/framework/planted_bare.cpp:2: includes demo.h"), found)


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
