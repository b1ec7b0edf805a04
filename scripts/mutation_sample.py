#!/usr/bin/env python3
"""Mutation sample: how many one-line changes does a module's own test program catch?

Draws, with a fixed seed, N lines from those added to C/C++ sources between two commits,
applies one simple change to each, builds only the test programs of the module that holds
the line (the executables built from the tests/ folder beside it), runs their ctest tests and
restores the file. A change that does not compile is not a valid mutant: another is drawn.

  scripts/mutation_sample.py --base c632760a --build build --seed 173 --count 40 [--list]
  scripts/mutation_sample.py --range c632760a..HEAD --seed today

--range A..B is --base A --head B. --seed today draws with the date of the run (YYYYMMDD, UTC), a
seed nobody picks for a sample that suits them. --list only prints the draw. Results go to stdout, one line per mutant, and to --out as JSON.
Standard library only; the build tree must be configured (CMake file API code model) and built.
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
# Tests, fuzz drivers, generators, benchmarks, examples and the screenshot and gallery programs;
# every other folder (the product's tools among them) is drawn from.
SKIP_PARTS = ("/tests/", "/testing/", "/fuzz/", "/gen/", "/bench/", "/examples/", "/platform/qtui/tools/")
SKIP_LINE = re.compile(r"^\s*($|//|/\*|\*|#\s*include|#\s*pragma|[{}();,\s]*$|"
                       r"(public|private|protected):\s*$|namespace\b|using\b|template\s*<)")
# A statement that is a trace or print call and nothing else (its arguments may run over lines);
# a call that merely holds such a name (log_on, trace_enabled, page.log().append) is not one.
LOGGING_CALL = re.compile(r"^\s*(?:[A-Za-z_]\w*::)*(trace|qDebug|qInfo|qWarning|qCritical|fprintf|printf|"
                          r"fputs|puts|perror)\s*(\()")
PRINT_STREAM = re.compile(r"^\s*(?:std::)?(cerr|cout|clog)\s*<<")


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
PER_FILE = 3  # at most this many mutants in one file, so that the sample spreads


def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], check=True, capture_output=True, text=True).stdout


def added_lines(base, head):
    """(path, line number, text) of every added line a mutant may go on."""
    out, path, line = [], None, 0
    hunk = []  # the added lines of the present hunk, as (line number, text)

    def take(hunk):
        texts = [text for _, text in hunk]
        i = 0
        while i < len(hunk):
            logged = logging_statement(texts, i)
            if logged:
                i += logged
                continue
            number, text = hunk[i]
            if not SKIP_LINE.match(text) and not text.lstrip().startswith("#"):
                out.append((path, number, text))
            i += 1

    for row in git("diff", "-U0", "--no-color", f"{base}..{head}", "--", "*.c", "*.cc", "*.cpp", "*.h",
                   "*.hpp").splitlines():
        if row.startswith("+++ ") or row.startswith("@@"):
            if path and hunk:
                take(hunk)
            hunk = []
        if row.startswith("+++ "):
            p = row[6:] if row.startswith("+++ b/") else None
            path = p if p and p.endswith(SOURCE_EXT) and not any(s in "/" + p for s in SKIP_PARTS) else None
        elif row.startswith("@@"):
            line = int(re.match(r"@@ -\S+ \+(\d+)", row).group(1))
        elif row.startswith("+") and path:
            hunk.append((line, row[1:]))
            line += 1
    if path and hunk:
        take(hunk)
    return out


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


def mutations(text):
    """Every (name, new text) this line can take."""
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


class Build:
    def __init__(self, build):
        self.build = build
        reply = os.path.join(build, ".cmake/api/v1/reply")
        index = sorted(glob.glob(os.path.join(reply, "codemodel-v2-*.json")))[-1]
        model = json.load(open(index))
        self.executables = {}  # target name -> (artifact, set of source paths)
        for t in model["configurations"][0]["targets"]:
            info = json.load(open(os.path.join(reply, t["jsonFile"])))
            if info["type"] != "EXECUTABLE":
                continue
            art = os.path.join(build, info["artifacts"][0]["path"]) if info.get("artifacts") else None
            self.executables[info["name"]] = (art, {s["path"] for s in info.get("sources", [])})

    def test_targets(self, path):
        """The test programs built from the tests/ folder nearest above path."""
        d = os.path.dirname(path)
        while d:
            tests = d + "/tests/"
            if os.path.isdir(os.path.join(ROOT, tests)):
                names = [n for n, (_, srcs) in self.executables.items() if any(s.startswith(tests) for s in srcs)]
                if names:
                    return sorted(names)
            d = os.path.dirname(d)
        return []

    def tests(self):
        """The ctest tests in their present numbering (building a program adds the tests it holds)."""
        return json.loads(subprocess.run(["ctest", "--show-only=json-v1"], cwd=self.build, capture_output=True,
                                         text=True).stdout)["tests"]

    def test_names(self, targets):
        arts = {os.path.realpath(self.executables[t][0]) for t in targets}
        return [t["name"] for t in self.tests() if t.get("command") and os.path.realpath(t["command"][0]) in arts]


def run(cmd, cwd, timeout):
    try:
        p = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, errors="replace", timeout=timeout)
        return p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired as e:
        return "timeout", str(e.stdout or "")


def ctest(b, names, jobs, timeout, stop=False):
    """(passed, names of the failed tests) of the ctest tests named; stop: at the first failure."""
    wanted = set(names)
    nums = [i + 1 for i, t in enumerate(b.tests()) if t["name"] in wanted]
    sel = ",".join(map(str, [nums[0], nums[0], 1] + nums[1:]))
    rc, out = run(["ctest", "-I", sel, f"-j{jobs}", "--timeout", str(timeout), "--output-on-failure"] +
                  (["--stop-on-failure"] if stop else []), b.build, timeout * 4)
    failed = re.findall(r"\d+ - (\S+) \((?:Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Child aborted)", out)
    return rc == 0, failed or [str(rc)]


BASELINE = {}  # targets -> names of their ctest tests that pass unchanged
EXCLUDE = None  # names matching it are left out


def baseline(b, targets, jobs, timeout):
    key = tuple(targets)
    if key not in BASELINE:
        rc, out = run(["cmake", "--build", b.build, f"-j{jobs}"] + [a for t in targets for a in ("--target", t)],
                      ROOT, 3600)
        if rc != 0:
            sys.exit(f"the unchanged tree does not build: {out[-2000:]}")
        names = [n for n in b.test_names(targets) if not (EXCLUDE and EXCLUDE.search(n))]
        ok, failed = ctest(b, names, jobs, timeout) if names else (True, [])
        if not ok:
            print(f"# left out, failing unchanged: {' '.join(failed)}", flush=True)
        BASELINE[key] = [n for n in names if ok or n not in failed]
    return BASELINE[key]


def try_mutant(b, path, lineno, new, targets, jobs, timeout):
    names = baseline(b, targets, jobs, timeout)
    if not names:
        return "no tests", ""
    full = os.path.join(ROOT, path)
    original = open(full).read()
    lines = original.split("\n")
    lines[lineno - 1] = new
    try:
        with open(full, "w") as f:
            f.write("\n".join(lines))
        cmd = ["cmake", "--build", b.build, f"-j{jobs}"] + [a for t in targets for a in ("--target", t)]
        rc, out = run(cmd, ROOT, 1800)
        if rc != 0:
            return "invalid", out[-400:]
        ok, failed = ctest(b, names, jobs, timeout, stop=True)
        return ("survived", "") if ok else ("caught", " ".join(failed[:3]))
    finally:
        with open(full, "w") as f:
            f.write(original)
        os.utime(full, None)


def main():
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
    a = ap.parse_args()

    global EXCLUDE
    EXCLUDE = re.compile(a.exclude) if a.exclude else None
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
    rng = random.Random(a.seed)
    rng.shuffle(pool)
    b = Build(os.path.abspath(a.build))
    print(f"# base {a.base} head {head} seed {a.seed}: {len(pool)} candidate lines", flush=True)
    results = []
    earlier = {(r["file"], r["new"]): r for r in json.load(open(a.resume))} if a.resume else {}
    for path, lineno, text in pool:
        if len([r for r in results if r["result"] != "invalid"]) >= a.count:
            break
        muts = mutations(text)
        targets = b.test_targets(path)
        if not muts or not targets or sum(r["file"].startswith(path + ":") for r in results
                                          if r["result"] != "invalid") >= PER_FILE:
            continue
        name, new = rng.choice(muts)
        r = {"file": f"{path}:{lineno}", "change": name, "old": text.strip(), "new": new.strip(),
             "targets": targets}
        if a.list:
            r["result"], r["detail"] = "listed", ""
        elif (r["file"], r["new"]) in earlier:
            r = earlier[(r["file"], r["new"])]
        else:
            t0 = time.time()
            r["result"], r["detail"] = try_mutant(b, path, lineno, new, targets, a.jobs, a.timeout)
            r["seconds"] = round(time.time() - t0)
        results.append(r)
        print(f"{r['result']:9} {r['file']} [{name}] {r['old']!r} -> {r['new']!r} ({' '.join(targets)}) "
              f"{r['detail'] if r['result'] != 'invalid' else ''}", flush=True)
        if a.out:
            json.dump(results, open(a.out, "w"), indent=1)
    valid = [r for r in results if r["result"] in ("caught", "survived")]
    caught = sum(r["result"] == "caught" for r in valid)
    if valid:
        print(f"# caught {caught} of {len(valid)} ({100 * caught // len(valid)}%)")


if __name__ == "__main__":
    sys.exit(main())
