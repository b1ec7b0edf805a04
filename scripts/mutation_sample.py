#!/usr/bin/env python3
"""Mutation sample: how many one-line changes do the tests catch, the module's own and the area's?

Draws, with a fixed seed, N lines from those added between two commits to the product's C/C++
sources (the simulator under tests/peers among them), its shell scripts (scripts/) and its tables
(the .tsv tables the build generates code and resources from), applies one simple change to each
and runs the tests that hold its area: first the module's own tests (the programs built from the
tests/ folder nearest above the line and defined in its module or built from it alone, not
another module's that borrows a helper of it, and the scripts there that ctest runs; for a script of
scripts/, the script tests that start it by its path or start a script there that sources it),
then, when those pass, the area's (every
ctest test that shares a label with the module's tests, and the script tests: tests/*.py and
tests/*.sh registered with ctest). The file is restored after each change. A
change that does not build (or, for a script, does not parse) is not a valid mutant: another is
drawn. Both figures are printed: "module: caught a of b; area: caught c of b".

  scripts/mutation_sample.py --base c632760a --build build --seed 173 --count 40 [--list]
  scripts/mutation_sample.py --range c632760a..HEAD --seed today
  scripts/mutation_sample.py --range c632760a..HEAD --seed today --shard 0/4 --build b0 --out s0.json
  scripts/mutation_sample.py --seed today --combine s0.json s1.json s2.json s3.json

--range A..B is --base A --head B. --seed today draws with the date of the run (YYYYMMDD, UTC), a
seed nobody picks for a sample that suits them. --list only prints the draw. Results go to stdout,
one line per mutant, and to --out as JSON. Standard library only; the build tree must be
configured (CMake file API code model) and built.
"""
import argparse
import glob
import json
import os
import random
import re
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_EXT = (".c", ".cc", ".cpp", ".cxx", ".h", ".hpp")
TABLE_EXT = (".tsv",)
# Tests, fuzz drivers, generators, benchmarks and the screenshot and gallery programs; every other
# folder (the product's tools among them, the examples, and the simulator below tests/peers) is
# drawn from.
SKIP_PARTS = ("/tests/", "/testing/", "/fuzz/", "/gen/", "/bench/", "/platform/qtui/tools/")
SIMULATOR = "tests/peers/"
SKIP_LINE = re.compile(r"^\s*($|//|/\*|\*|#\s*include|#\s*pragma|[{}();,\s]*$|"
                       r"(public|private|protected):\s*$|namespace\b|using\b|template\s*<)")
# A statement that is a trace or log call and nothing else (its arguments may run over lines): the
# trace, Qt's log calls and the event log. What a program prints as its answer (printf, puts,
# std::cout, a refusal on stderr) is drawn like any other line, and so is a call that merely
# holds such a name (log_on, trace_enabled, page.log().append).
LOGGING_CALL = re.compile(r"^\s*(?:[A-Za-z_]\w*::)*(trace|Trace|qDebug|qInfo|qWarning|qCritical|syslog|"
                          r"eventlog::log|CTraceScope\s+\w+)\s*(\()")
PRINT_STREAM = re.compile(r"^\s*(?:qDebug|qInfo|qWarning|qCritical)\(\)\s*<<")


def drawn_path(path):
    """The kind of a changed file that mutants are drawn from ("c", "sh", "table"), or None."""
    if path.startswith(SIMULATOR):
        inside = "/" + path[len(SIMULATOR):]
    elif path.startswith("tests/"):
        return None
    else:
        inside = "/" + path
    if any(s in inside for s in SKIP_PARTS):
        return None
    if path.endswith(SOURCE_EXT):
        return "c"
    if path.endswith(TABLE_EXT):
        return "table"
    if path.startswith("scripts/") and is_shell_script(path):
        return "sh"
    return None


def is_shell_script(path):
    if path.endswith(".sh"):
        return True
    if "." in os.path.basename(path):
        return False
    try:
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            first = f.readline()
    except OSError:
        return False
    return first.startswith("#!") and re.search(r"\b(ba)?sh\b", first) is not None


def logging_statement(lines, i):
    """The number of lines from lines[i] that make one trace or print statement, or 0."""
    if PRINT_STREAM.match(lines[i]):
        for j in range(i, len(lines)):
            if lines[j].split("//")[0].rstrip().endswith(";"):
                return j - i + 1
        return 0
    m = LOGGING_CALL.match(lines[i])
    if not m:
        return 0
    depth, quote, escaped = 0, None, False
    for j in range(i, len(lines)):
        text = lines[j][m.start(2):] if j == i else lines[j]
        for k, c in enumerate(text):
            if quote:
                if escaped:
                    escaped = False
                elif c == "\\":
                    escaped = True
                elif c == quote:
                    quote = None
            elif c in "\"'":
                quote = c
            elif c == "(":
                depth += 1
            elif c == ")":
                depth -= 1
                if depth == 0:
                    return j - i + 1 if text[k + 1:].split("//")[0].strip() == ";" else 0
    return 0

# (name, pattern, replacement); a line gets one of those that apply to it.
OPERATORS = [
    ("< -> <=", r"(?<![<-])<(?![<=])(?=\s)", "<="),
    ("<= -> <", r"<=", "<"),
    ("> -> >=", r"(?<=\s)>(?![>=])", ">="),
    (">= -> >", r">=", ">"),
    ("== -> !=", r"==", "!="),
    ("!= -> ==", r"!=", "=="),
    ("&& -> ||", r"(?<=\s)&&(?=\s)", "||"),
    ("|| -> &&", r"\|\|", "&&"),
    ("true -> false", r"\btrue\b", "false"),
    ("false -> true", r"\bfalse\b", "true"),
    ("+ 1 -> - 1", r"\+ 1\b", "- 1"),
    ("- 1 -> + 1", r"- 1\b", "+ 1"),
    ("++ -> --", r"\+\+", "--"),
    ("drop !", r"(?<![!=])!(?!=)", ""),
    ("0 -> 1", r"(?<![\w.])0(?![\w.])", "1"),
]
DROP = "drop statement"
# An expression statement (a call or an assignment), which can go without breaking the build.
STATEMENT = re.compile(r"^\s*(?:::)?(?:[A-Za-z_]\w*(?:\[[^]]*\])?(?:\.|->|::))*[A-Za-z_]\w*"
                       r"(?:\(.*\)|\s*[-+*/|&]?=[^=].*|\+\+|--);\s*$")
# A shell script's own changes: a test's comparison, a list's && and ||, an exit or return status,
# a negated condition, a command dropped.
SHELL_OPERATORS = [
    ("-eq -> -ne", r"(?<=\s)-eq(?=\s)", "-ne"),
    ("-ne -> -eq", r"(?<=\s)-ne(?=\s)", "-eq"),
    ("-lt -> -le", r"(?<=\s)-lt(?=\s)", "-le"),
    ("-le -> -lt", r"(?<=\s)-le(?=\s)", "-lt"),
    ("-gt -> -ge", r"(?<=\s)-gt(?=\s)", "-ge"),
    ("-ge -> -gt", r"(?<=\s)-ge(?=\s)", "-gt"),
    ("= -> !=", r"(?<=\s)==?(?=\s)(?=.*\])", "!="),
    ("!= -> =", r"(?<=\s)!=(?=\s)", "="),
    ("&& -> ||", r"(?<=\s)&&(?=\s)", "||"),
    ("|| -> &&", r"(?<=\s)\|\|(?=\s)", "&&"),
    ("exit status", r"\b(exit|return) +([1-9]\d*)\b", r"\1 0"),
    ("exit status", r"\b(exit|return) +0\b", r"\1 1"),
    ("drop !", r"(?<=\bif )! +|(?<=\bwhile )! +|(?<=&& )! +|(?<=\|\| )! +", ""),
    ("negate condition", r"(?<=\bif )(?!!)(?=\S)|(?<=\bwhile )(?!!)(?=\S)", "! "),
]
SHELL_KEYWORD = re.compile(r"^\s*(if|then|else|elif|fi|do|done|for|while|until|case|esac|in|function|"
                           r"\{|\}|;;|[\w-]+\(\)|[\w-]+\)|\*\))")
PER_FILE = 3  # at most this many mutants in one file, so that the sample spreads


def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], check=True, capture_output=True, text=True).stdout


def added_lines(base, head):
    """(path, line number, text, kind) of every added line a mutant may go on."""
    out, path, kind, line = [], None, None, 0
    hunk = []  # the added lines of the present hunk, as (line number, text)

    def take(hunk):
        texts = [text for _, text in hunk]
        i = 0
        while i < len(hunk):
            number, text = hunk[i]
            if kind == "c":
                logged = logging_statement(texts, i)
                if logged:
                    i += logged
                    continue
                if not SKIP_LINE.match(text) and not text.lstrip().startswith("#"):
                    out.append((path, number, text, kind))
            elif text.strip() and not text.lstrip().startswith("#"):
                # A script's line that goes on a command begun above is marked, so that it is not
                # dropped as a command of its own.
                out.append((path, number, text + CONTINUED if kind == "sh" and number in continued else text, kind))
            i += 1

    continued = set()

    for row in git("diff", "-U0", "--no-color", f"{base}..{head}").splitlines():
        if row.startswith("diff --git"):
            if path and hunk:
                take(hunk)
            hunk, path = [], None
        elif row.startswith("+++ ") or row.startswith("@@"):
            if path and hunk:
                take(hunk)
            hunk = []
            if row.startswith("+++ "):
                p = row[6:] if row.startswith("+++ b/") else None
                kind = drawn_path(p) if p else None
                path = p if kind else None
                continued = continuation_lines(git("show", f"{head}:{p}")) if kind == "sh" else set()
            else:
                line = int(re.match(r"@@ -\S+ \+(\d+)", row).group(1))
        elif row.startswith("+") and path:
            hunk.append((line, row[1:]))
            line += 1
    if path and hunk:
        take(hunk)
    return out


CONTINUED = "\0continued"  # added to a script's line that continues the command above


def continuation_lines(script):
    """The numbers of a script's lines that go on a command begun on a line above (after a
    backslash, a pipe or a list operator, or inside an open parenthesis, as an array's items)."""
    found, depth, going_on = set(), 0, False
    for number, line in enumerate(script.split("\n"), 1):
        code = re.sub(r"'[^']*'|\"(?:[^\"\\]|\\.)*\"", "", line.split(" #")[0])
        if code.lstrip().startswith("#"):
            continue
        if going_on or depth > 0:
            found.add(number)
        depth = max(0, depth + code.count("(") - code.count(")"))
        going_on = code.rstrip().endswith(("\\", "|", "&&", "||"))
    return found


def negate(text, code):
    """The line with its if/while condition negated, or None."""
    m = re.search(r"\b(if|while) \(", code)
    if not m:
        return None
    depth = 0
    for i in range(m.end() - 1, len(code)):
        depth += {"(": 1, ")": -1}.get(code[i], 0)
        if depth == 0:
            return text[:m.end()] + "!(" + text[m.end():i] + ")" + text[i:]
    return None


def c_mutations(text):
    """Every (name, new text) this C/C++ line can take."""
    code = text.split("//")[0]
    found = []
    negated = negate(text, code)
    if negated:
        found.append(("negate condition", negated))
    for name, pat, rep in OPERATORS:
        for m in re.finditer(pat, code):
            found.append((name, text[:m.start()] + m.expand(rep) + text[m.end():]))
            break
    if not found and STATEMENT.match(code) and not code.lstrip().startswith("return"):
        found.append((DROP, re.match(r"\s*", text).group(0) + ";"))
    return found


def shell_mutations(text):
    """Every (name, new text) this line of a shell script can take."""
    code = text.split(" #")[0]
    found = []
    for name, pat, rep in SHELL_OPERATORS:
        m = re.search(pat, code)
        if m:
            found.append((name, text[:m.start()] + m.expand(rep) + text[m.end():]))
    # A command dropped: a line that is a command of its own (no keyword, not continued, not a
    # continuation) becomes the empty command.
    if not found and not SHELL_KEYWORD.match(code) and not code.rstrip().endswith(("\\", "|", "&&", "||", "(")):
        found.append(("drop command", re.match(r"\s*", text).group(0) + ":"))
    return found


def table_mutations(path, text):
    """Every (name, new text) this row of a table can take: an id, a caption, a letter."""
    cols = text.split("\t")
    found = []
    # A resource table: kind, id, owner, type, flags, then the English, German and French texts.
    texts = range(5, min(8, len(cols))) if path.endswith(".res.tsv") else range(len(cols))
    ids = (1,) if path.endswith(".res.tsv") else range(len(cols))
    for i in ids:
        if i < len(cols) and re.fullmatch(r"-?\d+", cols[i].strip()):
            new = cols[:i] + [str(int(cols[i]) + 1)] + cols[i + 1:]
            found.append(("id + 1", "\t".join(new)))
            break
    # A letter or a caption of any language: one change a column (the draw picks among them).
    for i in texts:
        cell = cols[i]
        m = re.search(r"&(?=[^&\s])(.)(?=\S)", cell)
        if m:
            moved = cell[:m.start()] + m.group(1) + "&" + cell[m.end():]
            found.append(("letter moved", "\t".join(cols[:i] + [moved] + cols[i + 1:])))
    for i in texts:
        cell = cols[i]
        letters = [k for k, c in enumerate(cell) if c.isalpha()]
        if i > 0 and len(letters) >= 2:
            cut = cell[:letters[-1]] + cell[letters[-1] + 1:]
            found.append(("caption: last letter cut", "\t".join(cols[:i] + [cut] + cols[i + 1:])))
    return found


def mutations(path, text, kind):
    """Every (name, new text) this line can take."""
    if kind == "sh":
        if text.endswith(CONTINUED):
            return [(n, t) for n, t in shell_mutations(text[:-len(CONTINUED)]) if n != "drop command"]
        return shell_mutations(text)
    if kind == "table":
        return table_mutations(path, text)
    return c_mutations(text)


class Build:
    def __init__(self, build):
        self.build = build
        # Sources the build generates (unity files, precompiled headers) are named below it.
        self.source_build = os.path.relpath(os.path.abspath(build), ROOT) + "/"
        reply = os.path.join(build, ".cmake/api/v1/reply")
        index = sorted(glob.glob(os.path.join(reply, "codemodel-v2-*.json")))[-1]
        model = json.load(open(index))
        self.executables = {}  # target name -> (artifact, set of source paths)
        self.defined_in = {}  # target name -> the folder whose CMakeLists.txt defines it ("" for the top)
        for t in model["configurations"][0]["targets"]:
            info = json.load(open(os.path.join(reply, t["jsonFile"])))
            if info["type"] != "EXECUTABLE":
                continue
            art = os.path.join(build, info["artifacts"][0]["path"]) if info.get("artifacts") else None
            self.executables[info["name"]] = (art, {s["path"] for s in info.get("sources", [])})
            defined = info.get("paths", {}).get("source", ".")
            self.defined_in[info["name"]] = "" if defined == "." else defined + "/"
        self._tests = None

    def module_folder(self, path):
        """The tests/ folder nearest above path that holds test programs or test scripts ctest
        runs, and the programs built from it; for a folder without one (the examples), no folder
        and the programs built from path itself, whose runs are its tests. The test programs'
        shared sources (cmake/) are the top-level tests/ folder's: its programs (not the
        simulator's below it) test them."""
        if path.startswith("cmake/"):
            names = sorted(n for n, (_, srcs) in self.executables.items()
                           if any(s.startswith("tests/") and "/" not in s[len("tests/"):] for s in srcs))
            return ("tests/", names) if names else (None, [])
        d = os.path.dirname(path)
        while d:
            tests = d + "/tests/"
            if os.path.isdir(os.path.join(ROOT, tests)):
                names = sorted(n for n in self.executables if self.owns(n, tests))
                if names or any(script_of(t, tests) for t in self.tests()):
                    return tests, names
            d = os.path.dirname(d)
        if path.startswith("scripts/"):
            return None, []
        return None, sorted(n for n, (_, srcs) in self.executables.items() if path in srcs)

    def owns(self, name, tests):
        """Whether the program `name` is one of the tests/ folder's own: built from it and defined
        in its module (the folder above it, or below that), or built from it alone. A program
        of another module or a benchmark that borrows a helper of the folder (a client, a
        fixture) is not."""
        srcs = [s for s in self.executables[name][1] if not os.path.isabs(s) and not s.startswith(self.source_build)]
        if not any(s.startswith(tests) for s in srcs):
            return False
        return self.defined_in[name].startswith(tests[:-len("tests/")]) or all(s.startswith(tests) for s in srcs)

    def tests(self):
        """The ctest tests in their numbering (read once: the tree is built before the draw)."""
        if self._tests is None:
            self._tests = json.loads(subprocess.run(["ctest", "--show-only=json-v1"], cwd=self.build,
                                                    capture_output=True, text=True).stdout)["tests"]
        return self._tests

    def module_tests(self, folder, targets, path=None):
        """The ctest tests of a module: those that run its own test programs (also through a
        wrapper script, such as the X server's); its folder's scripts only where the module has no
        test program (a folder of script tests), so that a script of the folder that starts the
        whole product or another module's test program counts as the area's; for a script of
        scripts/, the script tests that start it or a script of scripts/ that sources it."""
        arts = {os.path.realpath(self.executables[t][0]) for t in targets}
        own = sourcing_scripts(path) if path and path.startswith("scripts/") else []

        def runs_own(test):
            return any(os.path.realpath(arg) in arts for arg in test["command"] if os.path.isabs(arg))

        return [t["name"] for t in self.tests() if t.get("command") and
                (runs_own(t) or (folder and not targets and script_of(t, folder)) or
                 any(starts_script(t, script) for script in own))]

    def area_tests(self, module):
        """The tests that share a label with the module's, and the script tests, outside the
        module's own."""
        labels = set()
        for t in self.tests():
            if t["name"] in module:
                labels |= set(labels_of(t))
        return [t["name"] for t in self.tests() if t["name"] not in module and t.get("command") and
                (labels & set(labels_of(t)) or script_of(t, "tests/"))]


def labels_of(test):
    for p in test.get("properties", []):
        if p["name"] == "LABELS":
            return p["value"]
    return []


def script_of(test, folder):
    """Whether the test runs a .py or .sh script of `folder` (a path from the root; tests/ names
    the top-level test folder and the simulator's)."""
    for arg in (test.get("command") or [])[:2]:
        if arg.endswith((".py", ".sh")) and arg.startswith(os.path.join(ROOT, folder)):
            return True
    return False


SCRIPT_TEXTS = {}  # a test script's path -> its text


def sourcing_scripts(script):
    """`script` (scripts/NAME) and the scripts of scripts/ that source it ("source" or "." with
    a path ending in its name), or source one of those: starting one of them runs its lines."""
    texts = {}
    for name in sorted(os.listdir(os.path.join(ROOT, "scripts"))):
        if os.path.isfile(os.path.join(ROOT, "scripts", name)):
            try:
                with open(os.path.join(ROOT, "scripts", name), encoding="utf-8", errors="replace") as f:
                    texts[os.path.join("scripts", name)] = f.read()
            except OSError:
                pass
    # Comments cut off: "# source x.sh" sources nothing.
    texts = {k: "\n".join(re.sub(r"(^|\s)#.*", "", line) for line in v.splitlines()) for k, v in texts.items()}
    found, todo = [script], [script]
    while todo:
        pattern = re.compile(r"(?:^|[\s;&|()])(?:source|\.)\s+\S.*/%s(?![\w.-])" %
                             re.escape(os.path.basename(todo.pop())), re.M)
        for other, text in texts.items():
            if other not in found and pattern.search(text):
                found.append(other)
                todo.append(other)
    return found


def starts_script(test, script):
    """Whether the test runs a script of the tree that names `script` (scripts/NAME) as a whole
    word: the test starts it."""
    for arg in (test.get("command") or [])[:2]:
        if arg.endswith((".py", ".sh")) and arg.startswith(ROOT + os.sep):
            if arg not in SCRIPT_TEXTS:
                try:
                    with open(arg, encoding="utf-8", errors="replace") as f:
                        SCRIPT_TEXTS[arg] = f.read()
                except OSError:
                    SCRIPT_TEXTS[arg] = ""
            return re.search(r"(?<![\w.-])%s(?![\w.-])" % re.escape(script), SCRIPT_TEXTS[arg]) is not None
    return False


def run(cmd, cwd, timeout):
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors="replace", timeout=timeout)
        return p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired as e:
        return "timeout", str(e.stdout or "")


def ctest(b, names, jobs, timeout, stop=False):
    """(passed, names of the failed tests) of the ctest tests named, a test that ran into the time-out
    named with "(time-out)"; stop: at the first failure."""
    wanted = set(names)
    nums = [i + 1 for i, t in enumerate(b.tests()) if t["name"] in wanted]
    sel = ",".join(map(str, [nums[0], nums[0], 1] + nums[1:]))
    rc, out = run(["ctest", "-I", sel, f"-j{jobs}", "--timeout", str(timeout), "--output-on-failure"] +
                  (["--stop-on-failure"] if stop else []), b.build, timeout * 4)
    return rc == 0, failed_tests(out) or [f"ctest status {rc}"]


# The kinds of failure ctest's summary gives a test, as "NUMBER - NAME (KIND)".
FAILED_KINDS = ("Failed", "Timeout", "SEGFAULT", "Subprocess aborted", "Subprocess killed", "Child aborted",
                "Exception", "Not Run", "ILLEGAL", "INTERRUPT", "NUMERICAL", "OTHER_FAULT", "Bus error")


def failed_tests(out):
    """The tests ctest's output names as failed, one that ran into the time-out with "(time-out)"."""
    kinds = "|".join(re.escape(k) for k in FAILED_KINDS)
    return [name + ("(time-out)" if kind == "Timeout" else "") for name, kind in
            re.findall(r"\d+ - (\S+) \((%s)\)" % kinds, out)]


def build(b, targets, jobs):
    """Builds the targets (every target when None); (status, output)."""
    return run(["cmake", "--build", b.build, f"-j{jobs}"] + [a for t in (targets or []) for a in ("--target", t)],
               ROOT, 3600)


BASELINE = {}  # tests -> those of them that pass unchanged
EXCLUDE = None  # names matching it are left out
MODULE_ONLY = False  # the area's tests are not run


def baseline(b, names, jobs, timeout):
    key = tuple(sorted(names))
    if key not in BASELINE:
        names = [n for n in names if not (EXCLUDE and EXCLUDE.search(n))]
        ok, failed = ctest(b, names, jobs, timeout) if names else (True, [])
        if not ok:
            print(f"# left out, failing unchanged: {' '.join(failed)}", flush=True)
        BASELINE[key] = [n for n in names if ok or n not in failed]
    return BASELINE[key]


def locate_line(lines, lineno, old):
    """The number of the line of `lines` that holds `old`, drawn as line `lineno` of the head: that
    one, or the nearest that holds the same text where the working tree has moved it; None when
    no line holds it."""
    if 0 < lineno <= len(lines) and lines[lineno - 1] == old:
        return lineno
    found = [i + 1 for i, line in enumerate(lines) if line == old]
    return min(found, key=lambda n: abs(n - lineno)) if found else None


def try_mutant(b, path, lineno, old, new, kind, folder, targets, jobs, timeout):
    """(result, detail): caught by the module's tests, caught by the area's, survived, no tests or
    invalid. The change goes to the working tree's line holding `old`, the drawn line's text."""
    full = os.path.join(ROOT, path)
    original = open(full).read()
    lines = original.split("\n")
    lineno = locate_line(lines, lineno, old)
    if lineno is None:
        return "invalid", "the drawn line is not in the working tree"
    module = b.module_tests(folder, targets, path)
    area = [] if MODULE_ONLY else b.area_tests(set(module))
    module_ok = baseline(b, module, jobs, timeout)
    area_ok = baseline(b, area, jobs, timeout)
    if not module_ok and not area_ok:
        return "no tests", ""
    mode = os.stat(full).st_mode
    lines[lineno - 1] = new
    built = None  # what was built with the change: a list of targets, [] for every target
    try:
        with open(full, "w") as f:
            f.write("\n".join(lines))
        os.chmod(full, mode)
        if kind == "sh":
            rc, out = run(["bash", "-n", full], ROOT, 60)
            if rc != 0:
                return "invalid", out[-400:]
        # The module's programs alone when its tests are programs only; every target otherwise
        # (a script test starts the programs and loads the modules it finds).
        scripts = any(script_of(t, folder) for t in b.tests() if t["name"] in module_ok) if folder else False
        built = [] if scripts or not targets else targets
        rc, out = build(b, built or None, jobs)
        if rc != 0:
            return "invalid", out[-400:]
        if module_ok:
            ok, failed = ctest(b, module_ok, jobs, timeout, stop=True)
            if not ok:
                return "caught", " ".join(failed[:3])
        if area_ok:
            if not scripts and targets:
                built = []
                rc, out = build(b, None, jobs)
                if rc != 0:
                    return "invalid", out[-400:]
            ok, failed = ctest(b, area_ok, jobs, timeout, stop=True)
            if not ok:
                return "caught by area", " ".join(failed[:3])
        return "survived", ""
    finally:
        with open(full, "w") as f:
            f.write(original)
        os.chmod(full, mode)
        os.utime(full, None)
        # What was built with the change is built again without it, so that the next change's
        # tests, unchanged, run on the unchanged tree.
        if built is not None:
            build(b, built or None, jobs)


def main():
    global PER_FILE
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))  # the finally restores the file
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--base", default=None)
    ap.add_argument("--head", default="HEAD")
    ap.add_argument("--range", default=None, help="A..B: the lines B added since A")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--seed", required=True, help="a number, or 'today' for the date of the run")
    ap.add_argument("--count", type=int, default=40)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--timeout", type=int, default=300, help="per ctest test, seconds")
    ap.add_argument("--list", action="store_true", help="print the draw, build and run nothing")
    ap.add_argument("--out", default=None, help="JSON results")
    ap.add_argument("--exclude", default=None,
                    help="regular expression of tests to leave out (timed tests a loaded machine fails)")
    ap.add_argument("--resume", default=None, help="JSON results of an earlier run of the same draw to keep")
    ap.add_argument("--shard", default=None,
                    help="K/N: only the candidate lines K, K+N, K+2N... (from 0) and COUNT/N of them, so that N "
                         "build trees share one draw")
    ap.add_argument("--module-only", action="store_true",
                    help="run the module's tests alone: a change they miss is told as survived, the area's figure "
                         "is not measured")
    ap.add_argument("--paths", default=None,
                    help="regular expression: draw only from the files it finds in (a sweep over some modules' "
                         "lines, not a draw of the round)")
    ap.add_argument("--per-file", type=int, default=PER_FILE,
                    help=f"at most this many mutants in one file (default {PER_FILE})")
    ap.add_argument("--combine", nargs="+", default=None, metavar="JSON",
                    help="print the figures of the results of several shards' --out files, run nothing")
    a = ap.parse_args()
    if a.combine:
        results = [r for f in a.combine for r in json.load(open(f))]
        print_figures(results)
        return 0
    shard, shards = 0, 1
    if a.shard:
        m = re.fullmatch(r"(\d+)/(\d+)", a.shard)
        if not m or int(m.group(1)) >= int(m.group(2)):
            sys.exit(f"--shard takes K/N with K below N, not {a.shard!r}")
        shard, shards = int(m.group(1)), int(m.group(2))
        a.count = -(-a.count // shards)

    global EXCLUDE, MODULE_ONLY
    EXCLUDE = re.compile(a.exclude) if a.exclude else None
    PER_FILE = a.per_file
    MODULE_ONLY = a.module_only
    # A test program's case that runs past this bound fails naming itself (the shared test main),
    # before ctest's time-out would end it without words.
    os.environ.setdefault("PROJECT_TEST_CASE_BOUND_S", str(max(1, a.timeout - 20)))
    if a.range:
        if a.base or ".." not in a.range:
            sys.exit("--range takes A..B, instead of --base and --head")
        a.base, a.head = a.range.split("..", 1)
        a.head = a.head or "HEAD"
    if not a.base:
        sys.exit("the lines of which commits? --base A [--head B] or --range A..B")
    if a.seed == "today":
        a.seed = int(time.strftime("%Y%m%d", time.gmtime()))
    elif not a.seed.isdigit():
        sys.exit(f"--seed takes a number or 'today', not {a.seed!r}")
    else:
        a.seed = int(a.seed)
    head = git("rev-parse", "--short", a.head).strip()
    pool = added_lines(a.base, head)
    if a.paths:
        pool = [line for line in pool if re.search(a.paths, line[0])]
    rng = random.Random(a.seed)
    rng.shuffle(pool)
    b = Build(os.path.abspath(a.build))
    kinds = {k: sum(1 for *_, kind in pool if kind == k) for k in ("c", "sh", "table")}
    print(f"# base {a.base} head {head} seed {a.seed}: {len(pool)} candidate lines "
          f"({kinds['c']} C/C++, {kinds['sh']} shell, {kinds['table']} table)", flush=True)
    if not a.list:
        # Every area's tests run on a built tree: the unchanged tree is built whole first.
        rc, out = build(b, None, a.jobs)
        if rc != 0:
            sys.exit(f"the unchanged tree does not build: {out[-2000:]}")
    results = []
    earlier = {(r["file"], r["new"]): r for r in json.load(open(a.resume))} if a.resume else {}
    # With shards, each file's cap holds for the whole draw, not for each shard.
    allowed = shared_draw(pool) if shards > 1 else None
    for index, (path, lineno, text, kind) in enumerate(pool):
        if len([r for r in results if r["result"] != "invalid"]) >= a.count:
            break
        if index % shards != shard or (allowed is not None and index not in allowed):
            continue
        muts = mutations(path, text, kind)
        folder, targets = b.module_folder(path)
        if not muts or sum(r["file"].startswith(path + ":") for r in results if r["result"] != "invalid") >= PER_FILE:
            continue
        # The change made to a line depends on --seed and that line's place only: shards choose alike.
        name, new = random.Random(f"{a.seed}:{path}:{lineno}").choice(muts)
        r = {"file": f"{path}:{lineno}", "change": name, "old": text.strip(), "new": new.strip(), "kind": kind,
             "targets": targets}
        if a.list:
            r["result"], r["detail"] = "listed", ""
        elif (r["file"], r["new"]) in earlier:
            r = earlier[(r["file"], r["new"])]
        else:
            t0 = time.time()
            r["result"], r["detail"] = try_mutant(b, path, lineno, text.removesuffix(CONTINUED), new, kind, folder, targets, a.jobs, a.timeout)
            r["seconds"] = round(time.time() - t0)
        results.append(r)
        print(f"{r['result']:14} {r['file']} [{name}] {r['old']!r} -> {r['new']!r} ({' '.join(targets) or '-'}) "
              f"{r['detail'] if r['result'] != 'invalid' else ''}", flush=True)
        if a.out:
            json.dump(results, open(a.out, "w"), indent=1)
    print_figures(results)


def shared_draw(pool):
    """The places in the pool that a draw shared by shards may take: every line with a change to
    make, at most PER_FILE of each file over all the shards (a change that then does not build
    still counts, as no shard can know of another's)."""
    taken, per_file = set(), {}
    for index, (path, lineno, text, kind) in enumerate(pool):
        if per_file.get(path, 0) >= PER_FILE or not mutations(path, text, kind):
            continue
        per_file[path] = per_file.get(path, 0) + 1
        taken.add(index)
    return taken


def print_figures(results):
    valid = [r for r in results if r["result"] in ("caught", "caught by area", "survived")]
    module = sum(r["result"] == "caught" for r in valid)
    area = sum(r["result"] in ("caught", "caught by area") for r in valid)
    if valid:
        n = len(valid)
        print(f"# module: caught {module} of {n} ({100 * module // n}%); area: caught {area} of {n} ({100 * area // n}%)")
    # A catch should be a failed check that says what went wrong, not a test that waits for ever.
    slow = [r["file"] for r in valid if r["result"] != "survived" and "(time-out)" in r.get("detail", "")]
    if slow:
        print(f"# caught only by ctest's time-out, not by a failed check: {len(slow)}: {' '.join(slow)}")

if __name__ == "__main__":
    sys.exit(main())
