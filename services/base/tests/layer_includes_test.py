#!/usr/bin/env python3
"""The layers point down: a folder includes no header of a floor above or beside its own.

The floors are the rows of layers.tsv. The includes are read as the compiler reads them: from every
source of the build's compile database (compile_commands.json) each include is resolved to a file
through the source's search path (the including file's folder for a quoted name, then -iquote, -I,
-isystem and -idirafter), the files it reaches are read in turn, and an include fails with
file:line when the floor of the file it names (by its folder, the build tree's files by the folder
the build writes them for) or of the header prefix it is written with is one the including file's
floor does not stand on (a test's also those its floor's tests use). A relative path up the tree
and a bare name through an added include directory are found so. The lines no compiled source
reaches (a header nobody includes, a folder not built here) are checked by their header prefix.
Usage: layer_includes_test.py ROOT [BUILD_DIR]
"""
import json
import os
import re
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# An include the check cannot follow: include_next, or a name the preprocessor computes.
UNFOLLOWED = re.compile(r'^\s*#\s*(include_next\b|include\s*[^\s<"])')
SOURCES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")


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


def search_path(entry):
    """The quoted-only and the general include folders of a compile command, in the compiler's
    order, absolute."""
    args = compiler_arguments(entry)
    base = entry.get("directory", ".")
    lists = {"-iquote": [], "-I": [], "-isystem": [], "-idirafter": []}
    skip = False
    for i, arg in enumerate(args):
        if skip:
            skip = False
            continue
        for flag, into in lists.items():
            if arg == flag and i + 1 < len(args):
                into.append(os.path.normpath(os.path.join(base, args[i + 1])))
                skip = True
                break
            if arg.startswith(flag) and len(arg) > len(flag):
                into.append(os.path.normpath(os.path.join(base, arg[len(flag):])))
                break
    return tuple(lists["-iquote"]), tuple(lists["-I"] + lists["-isystem"] + lists["-idirafter"])


def compiler_arguments(entry, depth=0):
    """A compile command's arguments as its preprocessor gets them: each response file (@file,
    relative to the command's folder, nested ones too) replaced by the arguments it holds, as both
    compilers read it; -Wp,a,b split into a and b; -Xpreprocessor X given as X. An @name that names
    no file stays an argument, as the compilers keep it."""
    args = entry.get("arguments") or shlex.split(entry["command"])
    base = entry.get("directory", ".")
    out = []
    for arg in args[1:] if depth == 0 else args:
        if arg.startswith("@") and len(arg) > 1 and depth < 16:
            try:
                with open(os.path.join(base, arg[1:]), encoding="utf-8", errors="replace") as held:
                    text = held.read()
            except OSError:
                out.append(arg)
                continue
            out.extend(compiler_arguments({"arguments": shlex.split(text), "directory": base}, depth + 1))
        elif arg.startswith("-Wp,"):
            out.extend(part for part in arg[len("-Wp,"):].split(",") if part)
        elif arg != "-Xpreprocessor":
            out.append(arg)
    if depth == 0 and args:
        out.insert(0, args[0])
    return out


def forced_includes(entry):
    """The files a compile command includes before its source, as given: -include and -imacros,
    glued to the name or before it, and the long spellings both compilers take (--include=X,
    --include X, --imacros=X, --imacros X), also passed through -Wp, or -Xpreprocessor or held in a
    response file."""
    args = compiler_arguments(entry)
    forced = []
    for i, arg in enumerate(args):
        for flag in ("-include", "-imacros"):
            long_flag = "-" + flag
            if arg in (flag, long_flag) and i + 1 < len(args):
                forced.append(args[i + 1])
            elif arg.startswith(long_flag + "="):
                forced.append(arg[len(long_flag) + 1:])
            elif arg.startswith(flag) and len(arg) > len(flag) and not arg.startswith("-include-"):
                # -include-pch and the like are other options.
                forced.append(arg[len(flag):])
    return forced


class Tree:
    """Where a file lies: its floor and whether it is a test, for the source and the build tree."""

    def __init__(self, root, build, floors):
        self.root = os.path.abspath(root)
        self.build = os.path.abspath(build) if build else None
        self.floors = floors

    def relative(self, path):
        """The file's path as the floors name it (a build tree's file by the folder it is written
        for), or None outside both trees and for the build's own wrappers (batches, precompiled
        headers, which include other files by their full path)."""
        if self.build and (path + os.sep).startswith(self.build + os.sep):
            rel = os.path.relpath(path, self.build)
            return None if "CMakeFiles" in rel.split(os.sep) else rel.replace(os.sep, "/")
        return self.source_relative(path)

    def source_relative(self, path):
        if (path + os.sep).startswith(self.root + os.sep):
            return os.path.relpath(path, self.root).replace(os.sep, "/")
        return None

    def compiled_for(self, entry):
        """The folder of the target a compile command builds for (its object's folder in the
        build tree), or None."""
        args = entry.get("arguments") or shlex.split(entry["command"])
        if "-o" not in args[:-1] or not self.build:
            return None
        output = os.path.normpath(os.path.join(entry.get("directory", "."), args[args.index("-o") + 1]))
        parts = os.path.relpath(output, self.build).split(os.sep)
        return "/".join(parts[:parts.index("CMakeFiles")]) if "CMakeFiles" in parts else None


def resolved_findings(tree, entries, lines_cache, reached):
    """The includes up that the compile database's sources reach; `reached` collects each
    (file, line) resolved to a file."""
    floors = tree.floors
    exists = {}

    def is_file(path):
        known = exists.get(path)
        if known is None:
            known = exists[path] = os.path.isfile(path)
        return known

    resolution = {}

    def resolve(folder, name, angled, quote, general):
        """The file `name` names as the compiler finds it from `folder`, or None."""
        key = (folder, name, angled, quote, general)
        target = resolution.get(key, False)
        if target is False:
            target = None
            if os.path.isabs(name):
                target = os.path.normpath(name) if is_file(name) else None
            else:
                for directory in (() if angled else (folder,) + quote) + general:
                    candidate = os.path.normpath(os.path.join(directory, name))
                    if is_file(candidate):
                        target = candidate
                        break
            resolution[key] = target
        return target

    def check(rel, where, name, target, floor, test):
        target_rel = tree.relative(target)
        other = floors.floor_of_path(target_rel) if target_rel else None
        if other and not floors.may_use(floor, other, test):
            return f"{rel}:{where}: includes {name} ({target_rel}, floor {other}, which {floor} does not stand on)"
        other = floors.floor_of_header(name)
        if other and not floors.may_use(floor, other, test):
            return f"{rel}:{where}: includes {name} (floor {other}, which {floor} does not stand on)"
        return None

    checked = set()
    walked = set()
    for entry in entries:
        quote, general = search_path(entry)
        directory = entry.get("directory", ".")
        start = os.path.normpath(os.path.join(directory, entry["file"]))
        # A source the build writes is compiled for the target whose folder its object lands in.
        compiled_for = tree.compiled_for(entry) if tree.relative(start) != tree.source_relative(start) else None
        stack = [start]
        # A file the command line forces in (a precompiled header's wrapper among them) counts as
        # an include of the source's own; a wrapper of the build's is looked through to what it
        # includes.
        start_rel = tree.relative(start)
        forced_rel, floor, test = start_rel, None, False
        if start_rel:
            floor = floors.floor_of_path(compiled_for or start_rel)
            test = layers.is_test_path(start_rel)
        elif tree.build and start.startswith(tree.build + os.sep):
            # A batch of the build's (unity build) compiles its target's sources with its flags: its
            # forced includes count at the floor of the target it is compiled for, and as a test's
            # only when every source it takes is a test's.
            target_folder = tree.compiled_for(entry)
            sources = [tree.source_relative(resolve(os.path.dirname(start), name, angled, quote, general) or "")
                       for _, name, angled in include_lines(start, lines_cache)]
            sources = [rel for rel in sources if rel]
            if target_folder and sources:
                forced_rel = os.path.relpath(start, tree.build).replace(os.sep, "/")
                floor = floors.floor_of_path(target_folder)
                test = all(layers.is_test_path(rel) for rel in sources)
        if floor:
            forced = [(name, resolve(directory, name, False, quote, general)) for name in forced_includes(entry)]
            seen = set()
            while forced:
                name, target = forced.pop()
                if target is None or target in seen:
                    continue
                seen.add(target)
                stack.append(target)
                if tree.relative(target) is None and tree.build and target.startswith(tree.build + os.sep):
                    forced += [(included, resolve(os.path.dirname(target), included, angled, quote, general))
                               for _, included, angled in include_lines(target, lines_cache)]
                    continue
                if (forced_rel, name, target) not in checked:
                    checked.add((forced_rel, name, target))
                    found = check(forced_rel, "forced", name, target, floor, test)
                    if found:
                        yield found
        while stack:
            path = stack.pop()
            key = (path, quote, general)
            if key in walked:
                continue
            walked.add(key)
            rel = tree.relative(path)
            floor = floors.floor_of_path(compiled_for if path == start and compiled_for else rel) if rel else None
            test = bool(rel) and layers.is_test_path(rel)
            folder = os.path.dirname(path)
            for number, name, angled in include_lines(path, lines_cache):
                target = resolve(folder, name, angled, quote, general)
                if target is None:
                    continue  # a system header, or one the build has not written yet
                stack.append(target)
                if rel is None:
                    continue
                reached.add((path, number))
                if (path, number, target) in checked or not floor:
                    continue
                checked.add((path, number, target))
                found = check(rel, number, name, target, floor, test)
                if found:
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
    source reached."""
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
                if not test:
                    yield from unfollowed_findings(path, os.path.relpath(path, root))
                for number, include, _ in include_lines(os.path.abspath(path), {}):
                    if (os.path.abspath(path), number) in reached:
                        continue
                    other = floors.floor_of_header(include)
                    if other and not floors.may_use(floor, other, test):
                        yield (f"{os.path.relpath(path, root)}:{number}: includes {include} "
                               f"(floor {other}, which {floor} does not stand on)")


def compile_database(build):
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        return json.load(f)


def findings(root, floors=None, build=None, entries=None):
    """Every include up: those the compiled sources reach (the compile database of `build`, or
    the given entries), then the rest by prefix."""
    floors = floors or layers.Floors()
    if entries is None:
        entries = compile_database(build) if build else []
    tree = Tree(root, build, floors)
    reached = set()
    lines_cache = {}
    found = list(dict.fromkeys(resolved_findings(tree, entries, lines_cache, reached)))
    yield from sorted(found)
    yield from prefix_findings(tree.root, floors, reached)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    build = sys.argv[2] if len(sys.argv) == 3 else None
    try:
        found = list(findings(sys.argv[1], build=build))
    except (OSError, ValueError) as e:
        print(f"no compile database: {e}: configure the build again")
        return 1
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
