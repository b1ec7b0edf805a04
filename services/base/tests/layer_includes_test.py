#!/usr/bin/env python3
"""The layers point down: a folder includes no header of a floor above or beside its own.

The floors are the rows of layers.tsv. The headers are those the compiler itself read: every object
of the compile database that the build tree's deps log (.ninja_deps, read as a file: the files each
compile's dependency output recorded, forced in by any spelling of its command line, a response
file, a specs file or the compiler's configuration alike) holds a record of is one translation unit,
on the floor of its source (a source the build writes or a precompiled header on the floor of the
folder that defines its target, a precompiled header of a top-level target on that of the lowest
target whose command line takes it, a unity batch on its sources'; a batch is a test's when every
source it takes is). Every path a compile read is taken at its real path (a link is where it points)
before its floor is told. A unit fails when it read a file of a floor its floor does not stand on (a
test's also those its floor's tests use), named with the #include that brought the file in (one of a
file outside the trees too), or as forced in when no #include of the files it read names it. Each
#include line of the files it read is matched to the file it reached among them and fails with
file:line when the floor of that file (by its folder, the build tree's files by the folder the build
writes them for) or of the header prefix it is written with is one the including file's own floor
does not stand on, so that a low header reaching up is named even where only a higher floor compiles
it. Files outside the source and build trees (the system's) are not floors. The lines no built
object reached (a header nobody includes, a folder not built here, an object not built yet) are
checked by their header prefix, include_next and computed includes refused in product code; a link
in a floor's folder to a file of a floor it does not stand on is named.
Usage: layer_includes_test.py ROOT [BUILD_DIR]
"""
import json
import os
import re
import shlex
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# An include the check cannot follow: include_next, or a name the preprocessor computes.
UNFOLLOWED = re.compile(r'^\s*#\s*(include_next\b|include\s*[^\s<"])')
SOURCES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")
# The sources a unity batch takes, among the files it read.
COMPILED = (".c", ".cc", ".cpp", ".cxx")
# The outputs of compiles in the deps log: objects and precompiled headers.
OBJECTS = (".o", ".obj", ".gch", ".pch")
OUTPUT = re.compile(r"(?:^|\s)-o\s+(\S+)")
# ninja's deps log: this line, a version, then records of paths and of the paths each output read.
DEPS_SIGNATURE = b"# ninjadeps\n"


def include_lines(path, cache):
    """The (line number, name, angled) of each #include of `path`, read once."""
    found = cache.get(path)
    if found is None:
        found = []
        try:
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if match:
                        found.append((number, match.group(2), match.group(1) == "<"))
        except OSError:
            pass
        cache[path] = found
    return found


def deps_log(build):
    """The (output, stale, files read) of each compile recorded in the build tree's deps log
    (.ninja_deps; the last record of an output counts), the paths as ninja wrote them (relative
    to the build tree or absolute); stale when the output is gone or changed since its record.
    Read as a file, never through ninja, which may rewrite the log when it opens it; a record
    that a running build has not finished writing is left out. Raises OSError on a log of a form
    it does not know."""
    path = os.path.join(build, ".ninja_deps")
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    if not data.startswith(DEPS_SIGNATURE) or len(data) < len(DEPS_SIGNATURE) + 4:
        raise OSError(f"{path} is no deps log of ninja's")
    (version,) = struct.unpack_from("<i", data, len(DEPS_SIGNATURE))
    if version not in (3, 4):
        raise OSError(f"{path} is a deps log of version {version}; the check reads versions 3 and 4")
    head = 3 if version == 4 else 2  # the output's id and its mtime, in words of four bytes
    paths, deps = [], {}
    at = len(DEPS_SIGNATURE) + 4
    while at + 4 <= len(data):
        (size,) = struct.unpack_from("<I", data, at)
        is_deps, size = bool(size >> 31), size & 0x7FFFFFFF
        if at + 4 + size > len(data):
            break
        record = data[at + 4:at + 4 + size]
        at += 4 + size
        if is_deps:
            words = struct.unpack_from(f"<{size // 4}I", record)
            mtime = words[1] | (words[2] << 32) if version == 4 else words[1]
            deps[words[0]] = (mtime, words[head:])
        else:
            (checksum,) = struct.unpack_from("<I", record, size - 4)
            if checksum != (~len(paths) & 0xFFFFFFFF):
                break  # torn or damaged: what follows cannot be trusted
            paths.append(record[:size - 4].rstrip(b"\0").decode("utf-8", "surrogateescape"))
    records = []
    for out, (mtime, ids) in deps.items():
        if out >= len(paths) or any(i >= len(paths) for i in ids):
            continue
        try:
            now = os.stat(os.path.join(build, paths[out])).st_mtime_ns
        except OSError:
            now = 0
        records.append((paths[out], not now or now > mtime, [paths[i] for i in ids]))
    return records


def database_entries(build):
    """The entries of the compile database of `build`, or None without one."""
    try:
        with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


# A precompiled header's wrapper as a compile's command line names it.
PCH_WRAPPER = re.compile(r"(\S*CMakeFiles/[^/\s]+\.dir)/cmake_pch\.hxx\b")


def precompiled_users(build, entries):
    """For each folder of a precompiled header of the build (relative to the build tree, the
    target's CMakeFiles/<target>.dir), the (object, source) of the compiles of other targets that
    take it."""
    users = {}
    for entry in entries or ():
        command = entry.get("command") or " ".join(entry.get("arguments") or ())
        objects = compiled_objects(build, [entry])
        if not objects:
            continue
        (output, source), = objects.items()
        directory = entry.get("directory", build)
        for match in PCH_WRAPPER.finditer(command):
            folder = os.path.relpath(os.path.normpath(os.path.join(directory, match.group(1))), build)
            folder = folder.replace(os.sep, "/")
            if not output.startswith(folder + "/"):
                users.setdefault(folder, []).append((output, source))
    return users


def compiled_objects(build, entries=False):
    """The objects the compile database of `build` (or `entries` of it) compiles (relative to the
    build tree), each with its source, or None without one."""
    if entries is False:
        entries = database_entries(build)
    if entries is None:
        return None
    objects = {}
    for entry in entries:
        output = entry.get("output")
        if output is None:
            # CMake writes the object's path unquoted; a quoted one is split as the shell does.
            match = OUTPUT.search(entry.get("command", ""))
            if match and match.group(1)[0] not in "'\"":
                output = match.group(1)
            else:
                args = entry.get("arguments") or shlex.split(entry["command"])
                if "-o" not in args[:-1]:
                    continue
                output = args[args.index("-o") + 1]
        path = os.path.normpath(os.path.join(entry.get("directory", build), output))
        objects[os.path.relpath(path, build).replace(os.sep, "/")] = os.path.normpath(
            os.path.join(entry.get("directory", build), entry["file"]))
    return objects


class Tree:
    """Where a file lies: its floor and whether it is a test, for the source and the build tree."""

    def __init__(self, root, build, floors):
        self.root = os.path.realpath(root)
        self.build = os.path.realpath(build) if build else None
        self.floors = floors
        self._relative, self._floor, self._real = {}, {}, {}

    def real(self, path):
        """Where the file at `path` is: a link is where it points (as far as it resolves)."""
        known = self._real.get(path)
        if known is None:
            known = self._real[path] = os.path.realpath(path)
        return known

    def in_build(self, path):
        return bool(self.build) and (self.real(path) + os.sep).startswith(self.build + os.sep)

    def relative(self, path):
        """The file's path as the floors name it (a build tree's file by the folder it is written
        for), or None outside both trees and for the build's own wrappers (batches, precompiled
        headers, which include other files by their full path). A path read through a link is
        the file it points to, wherever the link lies."""
        known = self._relative.get(path, False)
        if known is False:
            known = self._relative[path] = self._relative_of(path)
        return known

    def floor(self, path):
        """The floor of the file at `path`, or None."""
        known = self._floor.get(path, False)
        if known is False:
            rel = self.relative(path)
            known = self._floor[path] = self.floors.floor_of_path(rel) if rel else None
        return known

    def _relative_of(self, path):
        real = self.real(path)
        if self.in_build(real):
            rel = os.path.relpath(real, self.build)
            return None if "CMakeFiles" in rel.split(os.sep) else rel.replace(os.sep, "/")
        if (real + os.sep).startswith(self.root + os.sep):
            return os.path.relpath(real, self.root).replace(os.sep, "/")
        return None

    def label(self, path):
        """How a finding names a file: as the floors do, a wrapper of the build's by its path in
        the build tree."""
        rel = self.relative(path)
        if rel is None and self.in_build(path):
            rel = os.path.relpath(self.real(path), self.build).replace(os.sep, "/")
        return rel or path


class Unit:
    """One compile the deps log recorded: its object, the files it read, its source, and the
    floor it is compiled on."""

    def __init__(self, output, stale, files, source, floor, test):
        self.output, self.stale, self.files, self.source = output, stale, files, source
        self.floor, self.test = floor, test


def target_folder(output):
    """The folder (relative to the build tree, "" at its top) of the target an object in the
    build tree is compiled for, or None for a file not under CMakeFiles/<target>.dir."""
    parts = output.replace(os.sep, "/").split("/")
    at = parts.index("CMakeFiles") if "CMakeFiles" in parts[:-2] else None
    return "/".join(parts[:at]) if at is not None and parts[at + 1].endswith(".dir") else None


def place(tree, output, files, source):
    """The floor a compile of `source` for the object `output` is on (None for none), and whether
    it is a test's; `files` what it read (a batch's sources among them)."""
    floors = tree.floors
    folder = target_folder(output)
    rel = tree.relative(source)
    if rel and not tree.in_build(source):
        return floors.floor_of_path(rel), layers.is_test_path(rel)
    # Written by the build: compiled on the floor of the folder defining the target, a batch on
    # that of the sources it takes (the one of them that stands on the others).
    floor = floors.floor_of_path(folder) if folder else None
    if rel:
        return floor, layers.is_test_path(rel)
    taken = [tree.relative(f) for f in files if f.endswith(COMPILED) and not tree.in_build(f)]
    taken = [t for t in taken if t]
    test = bool(taken) and all(layers.is_test_path(t) for t in taken)
    own = {floors.floor_of_path(t) for t in taken} - {None}
    floor = next((f for f in sorted(own) if all(floors.may_use(f, g) for g in own)), floor)
    return floor, test


def precompiled_places(tree, records, users):
    """The floor of each precompiled header of a target of the top-level folder (which has no
    floor of its own): that of the lowest target taking it, a test's where only tests take it;
    by folder of its target (CMakeFiles/<target>.dir)."""
    read = {output: files for output, _, files in records}
    order = {name: n for n, name in enumerate(tree.floors.order)}
    places = {}
    for folder, taking in users.items():
        if target_folder(folder + "/x") != "":
            continue
        found = []
        for output, source in taking:
            files = [os.path.normpath(os.path.join(tree.build, f)) for f in read.get(output, [])] or [source]
            floor, test = place(tree, output, files, source)
            if floor:
                found.append((order[floor], floor, test))
        if found:
            lowest = min(found)[1]
            places[folder] = (lowest, all(test for _, _, test in found))
    return places


def units(tree, records, sources=None, users=None):
    """The compiles of `records` that build an object of a target (under CMakeFiles/<target>.dir)
    and, when `sources` (the compile database's objects) is given, one the build still compiles
    (the log keeps the records of sources since removed), each compiling the source `sources`
    names for its object, else the first source file it read (clang records what a precompiled
    header or a sanitizer's list brought in before it). A precompiled header of the top-level
    folder's targets is on the floor of the lowest target that `users` (the compile database's
    takers of each) names."""
    pch = precompiled_places(tree, records, users or {})
    for output, stale, files in records:
        folder = target_folder(output)
        if not files or not output.endswith(OBJECTS) or folder is None:
            continue
        if sources is not None and output not in sources:
            continue
        files = [os.path.normpath(os.path.join(tree.build, f)) for f in files]
        source = (sources or {}).get(output) or next((f for f in files if f.endswith(COMPILED)), files[0])
        if source not in files:
            files.insert(0, source)
        floor, test = place(tree, output, files, source)
        if not floor and folder == "":
            floor, test = pch.get(os.path.dirname(output).replace(os.sep, "/"), (None, False))
        if floor:
            yield Unit(output, stale, files, source, floor, test)


def among(path, name, angled, read, by_name):
    """The files among those a compile `read` that `#include name` in `path` may have reached:
    for a quoted name the one beside the including file when it was read, else each read file
    whose path ends in the name."""
    if os.path.isabs(name):
        target = os.path.normpath(name)
        return [target] if target in read else []
    if not angled:
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
        if beside in read:
            return [beside]
    tail = os.path.normpath(name).replace(os.sep, "/")
    while tail.startswith("../"):
        tail = tail[3:]
    return [f for f in by_name.get(os.path.basename(tail), ()) if f != path and f.endswith("/" + tail)]


def unit_findings(tree, unit, lines_cache, reached, checked):
    """The includes up of one compile: each #include of the files it read whose file or prefix
    its file's floor does not stand on, and each file it read of a floor its own floor does not
    stand on that no such #include or file of a floor up brought in."""
    floors = tree.floors
    floor_of = tree.floor
    read = set(unit.files)
    by_name = {}
    for f in unit.files:
        by_name.setdefault(os.path.basename(f), []).append(f)
    brought = {}  # file -> (including file, line, whether that #include is named) of each #include reaching it
    for path in unit.files:
        rel = tree.relative(path)
        if rel is None and not tree.in_build(path) and path != unit.source:
            continue  # a system header
        if path == unit.source:
            floor, test = unit.floor, unit.test
        else:
            floor = floors.floor_of_path(rel) if rel else None
            test = bool(rel) and layers.is_test_path(rel)
        for number, name, angled in include_lines(path, lines_cache):
            targets = among(path, name, angled, read, by_name)
            if not targets:
                continue  # not compiled here (#if), or a header ninja does not record
            if rel:
                reached.add((tree.real(path), number))
            found = None
            if rel and floor:
                ups = [t for t in targets if not floors.may_use(floor, floor_of(t) or floor, test)]
                prefix = floors.floor_of_header(name)
                if len(ups) == len(targets):
                    t = tree.relative(ups[0])
                    found = (f"{rel}:{number}: includes {name} ({t}, floor {floors.floor_of_path(t)}, "
                             f"which {floor} does not stand on)")
                elif prefix and not floors.may_use(floor, prefix, test):
                    found = f"{rel}:{number}: includes {name} (floor {prefix}, which {floor} does not stand on)"
                if found and found not in checked:
                    checked.add(found)
                    yield found
            for t in targets:
                brought.setdefault(t, []).append((path, number, bool(found)))
    up = {path for path in unit.files if floor_of(path) and not floors.may_use(unit.floor, floor_of(path), unit.test)}
    for path in unit.files:
        if path not in up:
            continue
        by = brought.get(path, [])
        if any(named or including in up for including, _, named in by):
            continue  # named at its #include, or brought in by a file up already named
        rel = tree.relative(path)
        if not by:
            # Brought in by a file outside the trees (forced in, or found through the system's
            # include path), whose #includes are not followed above: that file is named.
            by = [(f, number) for f in unit.files if tree.relative(f) is None and not tree.in_build(f)
                  for number, name, angled in include_lines(f, lines_cache)
                  if path in among(f, name, angled, read, by_name)][:1]
        how = (f"through {tree.label(by[0][0])}:{by[0][1]}" if by else
               "which no #include of the files it read names: forced in by its command line or the compiler's "
               "configuration")
        found = (f"{tree.label(unit.source)}: reads {rel} (floor {floors.floor_of_path(rel)}, "
                 f"which {unit.floor} does not stand on), {how}")
        if found not in checked:
            checked.add(found)
            yield found


def unfollowed_findings(path, rel):
    """The includes of product code that name no file the check can follow (include_next, a
    computed name): refused, since what they reach is not seen."""
    try:
        with open(path, encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = UNFOLLOWED.match(line)
                if match:
                    how = "#include_next" if match.group(1).startswith("include_next") else "a computed #include"
                    yield f"{rel}:{number}: uses {how}, which the layer check cannot follow: name the header"
    except OSError:
        pass


def prefix_findings(root, floors, reached):
    """The includes up, by header prefix, of the lines below the table's folders that no compiled
    source reached; a link to a file of a floor above, and the lines of a file a link points to
    where that file lies (`root` a real path)."""
    for folder in sorted(floors.folders):
        base = os.path.join(root, folder)
        for directory, subdirs, files in os.walk(base):
            rel_dir = os.path.relpath(directory, root)
            # A folder of a floor of its own is walked as that floor's.
            subdirs[:] = sorted(d for d in subdirs if os.path.join(rel_dir, d).replace(os.sep, "/") not in floors.folders)
            floor = floors.floor_of_path(rel_dir)
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(directory, name)
                test = layers.is_test_path(os.path.relpath(path, root))
                if os.path.islink(path):
                    real = os.path.realpath(path)
                    target = os.path.relpath(real, root).replace(os.sep, "/")
                    other = floors.floor_of_path(target) if (real + os.sep).startswith(root + os.sep) else None
                    if other:
                        if not floors.may_use(floor, other, test):
                            yield (f"{os.path.relpath(path, root)}: is a link to {target} "
                                   f"(floor {other}, which {floor} does not stand on)")
                        continue
                if not test:
                    yield from unfollowed_findings(path, os.path.relpath(path, root))
                for number, include, _ in include_lines(os.path.abspath(path), {}):
                    if (os.path.abspath(path), number) in reached:
                        continue
                    other = floors.floor_of_header(include)
                    if other and not floors.may_use(floor, other, test):
                        yield (f"{os.path.relpath(path, root)}:{number}: includes {include} "
                               f"(floor {other}, which {floor} does not stand on)")


class Check:
    """The layer check of a source tree and, given one, of what its build tree's compiles read:
    `found` the includes up, `said` what was read (objects checked, stale, not built yet)."""

    def __init__(self, root, floors=None, build=None):
        floors = floors or layers.Floors()
        tree = Tree(root, build, floors)
        reached, lines_cache, checked = set(), {}, set()
        found, self.said = [], None
        if build:
            entries = database_entries(tree.build)
            objects = compiled_objects(tree.build, entries)
            records = deps_log(tree.build)
            compiled = list(units(tree, records, objects, precompiled_users(tree.build, entries)))
            if not compiled:
                raise ValueError(f"no object of {build} is built yet: build it first "
                                 "(the check reads the headers each compile read from ninja's deps log)")
            for unit in compiled:
                found.extend(unit_findings(tree, unit, lines_cache, reached, checked))
            stale = sum(1 for unit in compiled if unit.stale)
            self.said = f"read the headers of {len(compiled)} compiles from the deps log"
            if stale:
                self.said += (f"; {stale} of them recorded before their object last changed or went, checked as "
                              "then compiled")
            if objects is not None:
                # The compiles of a floor's folder that the log holds no record of.
                recorded = {output for output, _, _ in records}
                missing = sum(1 for output, source in objects.items() if output not in recorded and (
                    tree.floor(source) or floors.floor_of_path(target_folder(output) or "")))
                if missing:
                    self.said += (f"; {missing} objects not built yet, their sources' lines checked by header "
                                  "prefix only (build them for the full check)")
        self.found = sorted(found) + list(prefix_findings(tree.root, floors, reached))


def findings(root, floors=None, build=None):
    """Every include up: those the build's compiles read (none without `build`), then the rest
    by prefix."""
    return iter(Check(root, floors, build).found)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build = sys.argv[2] if len(sys.argv) == 3 else None
    try:
        check = Check(sys.argv[1], build=build)
    except (OSError, ValueError) as e:
        print(f"layer check: {e}")
        return 1
    for line in check.found:
        print(line)
    if check.said:
        print(f"layer check: {check.said}")
    return 1 if check.found else 0


if __name__ == "__main__":
    sys.exit(main())
