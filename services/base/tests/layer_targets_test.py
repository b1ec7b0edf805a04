#!/usr/bin/env python3
"""The layers point down in the build too: no target links a target of a floor above or beside its
own.

Reads the code model that CMake's file API wrote into the build tree at the last configure (the
query is made by services/base/CMakeLists.txt) and, for every target defined in a folder of
layers.tsv, every target it depends on other than by add_dependencies (its links, traced or
not, and the donors of its precompiled headers) and every source it compiles; a target lies on the floor of its
first source in the source tree (or of the folder that defines it). A target whose sources all lie in tests, fuzz or testing folders is a test of its
floor. Fails with the two targets and their floors for each link up, and when no code model is
there. Usage: layer_targets_test.py SOURCE_ROOT BUILD_DIR
"""
import glob
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402


def code_model(build):
    reply = os.path.join(build, ".cmake", "api", "v1", "reply")
    indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
    if not indexes:
        raise FileNotFoundError(f"no code model in {reply}: configure the build again")
    with open(indexes[-1], encoding="utf-8") as f:
        index = json.load(f)
    for answer in index["reply"].values():
        if isinstance(answer, dict) and answer.get("kind") == "codemodel":
            model_file = answer["jsonFile"]
            break
    else:
        for answer in index["objects"]:
            if answer.get("kind") == "codemodel":
                model_file = answer["jsonFile"]
                break
        else:
            raise FileNotFoundError(f"{indexes[-1]} names no code model")
    with open(os.path.join(reply, model_file), encoding="utf-8") as f:
        model = json.load(f)
    targets = {}
    for target in model["configurations"][0]["targets"]:
        with open(os.path.join(reply, target["jsonFile"]), encoding="utf-8") as f:
            targets[target["id"]] = json.load(f)
    return targets


def linked(target):
    """The ids of the targets `target` depends on other than by add_dependencies: its links,
    those the code model traces to target_link_libraries and those it keeps no trace of (a static
    library's links have none), and the donors of its precompiled headers."""
    graph = target.get("backtraceGraph", {})
    commands, nodes = graph.get("commands", []), graph.get("nodes", [])
    for dependency in target.get("dependencies", []):
        at = dependency.get("backtrace")
        command = nodes[at].get("command") if at is not None and at < len(nodes) else None
        if command is None or commands[command] != "add_dependencies":
            yield dependency["id"]


def own_sources(target, build_prefix=None):
    """The target's sources in the source tree (not those the build writes)."""
    return [s["path"] for s in target.get("sources", [])
            if not s.get("isGenerated") and not os.path.isabs(s["path"])
            and not (build_prefix and s["path"].startswith(build_prefix))]


def is_test_target(target, build_prefix=None):
    sources = own_sources(target, build_prefix)
    return bool(sources) and all(layers.is_test_path(path) for path in sources)


def findings(targets, floors=None, build_prefix=None):
    floors = floors or layers.Floors()
    # A target lies on the floor of its first own source (else of the folder that defines it).
    floor_of = {}
    for tid, target in targets.items():
        source = target.get("paths", {}).get("source", "")
        if os.path.isabs(source):
            continue
        sources = own_sources(target, build_prefix)
        floor_of[tid] = floors.floor_of_path(sources[0]) if sources else None
        floor_of[tid] = floor_of[tid] or floors.floor_of_path(source)
    for tid, target in sorted(targets.items(), key=lambda t: t[1]["name"]):
        floor = floor_of.get(tid)
        if not floor:
            continue
        test = is_test_target(target, build_prefix)
        # A source of another floor compiled into the target (target_sources, or a path up in
        # add_library) is that floor's code in this one.
        for path in own_sources(target, build_prefix):
            other_floor = floors.floor_of_path(path)
            if other_floor and not floors.may_use(floor, other_floor, test):
                yield (f"{target['name']} ({target['paths']['source']}, floor {floor}) compiles {path} "
                       f"(floor {other_floor})")
        for other in linked(target):
            other_floor = floor_of.get(other)
            if other_floor and not floors.may_use(floor, other_floor, test):
                yield (f"{target['name']} ({target['paths']['source']}, floor {floor}) links "
                       f"{targets[other]['name']} ({targets[other]['paths']['source']}, floor {other_floor})")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        targets = code_model(sys.argv[2])
    except (OSError, KeyError, ValueError) as e:
        print(e)
        return 1
    build = os.path.relpath(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[1]))
    found = list(findings(targets, build_prefix=None if build.startswith("..") else build + "/"))
    for line in found:
        print(line)
    checked = sum(1 for _ in targets)
    print(f"{checked} targets read, {len(found)} links or sources up")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
