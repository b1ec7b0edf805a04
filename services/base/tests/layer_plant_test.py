#!/usr/bin/env python3
"""The layer checks catch what they guard: an include up planted in every folder of layers.tsv is
named by the include check, a test's include of its floor's test floors is not, and a link up in
a small code model is named by the target check. Usage: layer_plant_test.py
"""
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


class PlantedLinks(unittest.TestCase):
    @staticmethod
    def target(tid, name, source, links=(), other=(), sources=("a.cpp",)):
        deps = [{"id": d, "backtrace": 0} for d in links] + [{"id": d, "backtrace": 1} for d in other]
        return tid, {
            "name": name, "paths": {"source": source}, "dependencies": deps,
            "sources": [{"path": f"{source}/{s}"} for s in sources],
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


if __name__ == "__main__":
    unittest.main()
