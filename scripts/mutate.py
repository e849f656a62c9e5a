#!/usr/bin/env python3
"""Mutation testing of the product code: one small change at a time (a
comparison turned, a condition negated or one of its terms dropped, a
constant off by one or scaled, a mask narrowed, a field width changed, a
statement left out, ...), the tests run on each, and a table of the changes
that no test noticed. Not run by the tests: with 8 processors it takes about
half an hour.

  scripts/mutate.py [--count N] [--jobs J] [--seed S] [--out FILE] [--file PATH]...
  scripts/mutate.py --survivors TABLE [--jobs J] [--out FILE]   (the survivors of a table, again)

A change that no test can notice, since it changes no output and no exit
status (a buffer made larger, a bound of retries made another, a quick test
of a line's shape made stricter, so that the full test takes the line), is
listed in scripts/equivalent-mutants.tsv with the reason: it stands apart
in the table and out of the score, which counts the others.

Each worker has a copy of the tree and its own builds: an optimised build
with every Linux test, under AddressSanitizer and UndefinedBehaviorSanitizer,
and, for the code that only Windows builds compile, the Windows cross build
with its tests under Wine. A mutant runs the unit tests of its own file
first, then the other unit tests, then every test; it is killed when a test
fails on it (a test that fails without a mutant is a fault of its own, to be
mended where it is); a mutant that does not build is left out of the count. Needs what scripts/test.sh installs.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EQUIVALENTS = os.path.join(ROOT, "scripts", "equivalent-mutants.tsv")
PRODUCT = ["src", "platform/linux", "platform/windows"]
# The unit tests that take seconds: run after the others, which kill most mutants sooner.
SLOW_TESTS = ":".join(["*EveryByteAtEveryPlace*", "*DamagedRealLines*", "*StayLinear*", "*TheBoundsHold*",
                       "*EveryFaultOfEveryPlace*", "*TreeShapes*"])
# Compiled only into Windows builds: their mutants need the Wine suite.
WINDOWS_ONLY = {"platform/windows/standard_output.cpp", "platform/windows/console_text.h"}

# (name, pattern, replacement): each match of a pattern on a line is one mutant.
def narrowed_mask(m):
    value = int(m.group(1), 16)
    return "0x%x" % (value & ~(1 << (value.bit_length() - 1))) if value > 1 else m.group(0)


OPERATORS = [
    ("== to !=", r"(?<![=!<>])==(?!=)", "!="),
    ("!= to ==", r"!=", "=="),
    ("< to <=", r"(?<=\s)<(?=\s)", "<="),
    ("<= to <", r"(?<=\s)<=(?=\s)", "<"),
    ("> to >=", r"(?<=\s)>(?=\s)", ">="),
    (">= to >", r"(?<=\s)>=(?=\s)", ">"),
    ("&& to ||", r"&&", "||"),
    ("|| to &&", r"\|\|", "&&"),
    ("! dropped", r"(?<=[(\s])!(?=[\w(*])", ""),
    ("true to false", r"\btrue\b", "false"),
    ("false to true", r"\bfalse\b", "true"),
    ("+ 1 to - 1", r"\+ 1\b", "- 1"),
    ("- 1 to + 1", r"- 1\b", "+ 1"),
    ("++ to --", r"\+\+", "--"),
    ("number + 1", r"(?<![\w.])(\d+)(?![\w.])", lambda m: str(int(m.group(1)) + 1)),
    ("number - 1", r"(?<![\w.])([1-9]\d*)(?![\w.])", lambda m: str(int(m.group(1)) - 1)),
    # A threshold or a size, twice or half as large.
    ("number doubled", r"(?<![\w.])([1-9]\d{1,})(?![\w.])", lambda m: str(int(m.group(1)) * 2)),
    ("number halved", r"(?<![\w.])([1-9]\d{1,})(?![\w.])", lambda m: str(int(m.group(1)) // 2)),
    ("hex digit flipped", r"\b0x([0-9a-fA-F]+)\b", lambda m: "0x%x" % (int(m.group(1), 16) ^ 1)),
    ("mask narrowed", r"\b0x([0-9a-fA-F]+)\b", narrowed_mask),
    ("return turned", r"return (true|false);", lambda m: "return %s;" % ("false" if m.group(1) == "true" else "true")),
    ("& to |", r"(?<=\s)&(?=\s)", "|"),
    ("| to &", r"(?<=\s)\|(?=\s)", "&"),
    ("<< to >>", r"<<(?=\s)", ">>"),
    ("continue to break", r"\bcontinue;", "break;"),
    ("break to continue", r"\bbreak;", "continue;"),
    # A field of fewer bits.
    ("width 64 to 32", r"\buint64_t\b", "uint32_t"),
    ("width 32 to 16", r"\buint32_t\b", "uint16_t"),
    ("width 16 to 8", r"\buint16_t\b", "uint8_t"),
]
# A statement on a line of its own, left out.
STATEMENT = re.compile(r"^\s+(?!return\b|case\b|default\b|if\b|for\b|while\b|do\b|else\b|switch\b|break;)"
                       r"[\w:.*&\[\]>()-]+[^;{}]*;\s*$")


def code_lines(text):
    """The numbers of the lines that are code: no comment, preprocessor line or assert."""
    for number, line in enumerate(text.split("\n"), 1):
        stripped = line.strip()
        if not stripped or stripped.startswith(("//", "#", "static_assert")):
            continue
        yield number, line


def strip_strings(line):
    """The line with its string and character literals blanked, so that no operator inside one matches."""
    return re.sub(r'u?"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'', lambda m: " " * len(m.group(0)), line)


def matching_paren(text, at):
    """The index of the parenthesis that closes the one at `at`, or -1."""
    depth = 0
    for k in range(at, len(text)):
        depth += {"(": 1, ")": -1}.get(text[k], 0)
        if depth == 0:
            return k
    return -1


def top_level_terms(text, start, end):
    """The spans of the terms of text[start:end] joined by && or || outside any parentheses."""
    terms, depth, begin, k = [], 0, start, start
    while k < end:
        c = text[k]
        if c in "([":
            depth += 1
        elif c in ")]":
            depth -= 1
        elif depth == 0 and text[k:k + 2] in ("&&", "||"):
            terms.append((begin, k))
            begin = k + 2
            k += 1
        k += 1
    terms.append((begin, end))
    return terms if len(terms) > 1 else []


def term_drops(visible):
    """Each condition of an if, while, for or return on the line with one of its terms left out:
    a check, an errno of a list, or a loop's guard that is gone."""
    spans = []
    for m in re.finditer(r"\b(if|while) \(", visible):
        close = matching_paren(visible, m.end() - 1)
        if close > 0:
            spans.append((m.end(), close))
    for m in re.finditer(r"\bfor \(", visible):
        close = matching_paren(visible, m.end() - 1)
        parts = visible[m.end():close].split(";") if close > 0 else []
        if len(parts) == 3:
            begin = m.end() + len(parts[0]) + 1
            spans.append((begin, begin + len(parts[1])))
    for m in re.finditer(r"\breturn ([^;]*);", visible):
        spans.append((m.start(1), m.end(1)))
    found = []
    for start, end in spans:
        terms = top_level_terms(visible, start, end)
        for i, (a, b) in enumerate(terms):
            # The operator before the term goes with it; the first term takes the one after it.
            cut_from = terms[i - 1][1] if i > 0 else a
            cut_to = b if i > 0 else terms[1][0]
            found.append((cut_from, cut_to))
    return found


def mutants_of(path):
    with open(os.path.join(ROOT, path)) as f:
        text = f.read()
    lines = text.split("\n")
    found = []
    for number, line in code_lines(text):
        if "//" in line:
            line_code = line[:line.index("//")]
        else:
            line_code = line
        visible = strip_strings(line_code)
        for name, pattern, replacement in OPERATORS:
            for m in re.finditer(pattern, visible):
                repl = replacement(m) if callable(replacement) else replacement
                mutated = line[:m.start()] + repl + line[m.end():]
                if mutated != line:
                    found.append((path, number, name, line, mutated))
        for a, b in term_drops(visible):
            mutated = line[:a] + line[b:]
            if mutated != line:
                found.append((path, number, "term dropped", line, mutated))
        if STATEMENT.match(visible) and "=" not in visible.split("(")[0][:3]:
            found.append((path, number, "statement left out", line, re.match(r"^\s*", line).group(0) + ";"))
        # A text the program writes or compares: its first letter in the other case.
        for m in re.finditer(r'u?"((?:[^"\\]|\\.)*)"', line_code):
            letters = [k for k, c in enumerate(m.group(1)) if c.isalpha()]
            if letters:
                k = m.start(1) + letters[0]
                found.append((path, number, "text changed", line, line[:k] + line[k].swapcase() + line[k + 1:]))
    return lines, found


def equivalents():
    """(file, change, line, becomes) of the mutants that change nothing a test can see, with why."""
    known = {}
    if os.path.exists(EQUIVALENTS):
        with open(EQUIVALENTS) as f:
            for row in f.read().split("\n"):
                cells = row.split("\t")
                if len(cells) == 5 and not row.startswith("#"):
                    known[tuple(cells[:4])] = cells[4]
    return known


def run(cmd, cwd, timeout):
    try:
        return subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        return -1


class Worker:
    def __init__(self, index, base):
        self.tree = os.path.join(base, "w%d" % index)
        shutil.copytree(ROOT, self.tree, ignore=shutil.ignore_patterns("build", "dist", ".git"))
        self.linux = os.path.join(self.tree, "build", "linux")
        self.windows = os.path.join(self.tree, "build", "windows")
        self.windows_ready = False
        # Under the sanitizers, as the tests run them: a mutant that reads past a buffer is caught so too.
        # Optimised a little, without debugging information: a mutant of a header is compiled into
        # many test files.
        sanitize = "-O1 -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
        subprocess.run(["cmake", "-S", self.tree, "-B", self.linux, "-DCMAKE_BUILD_TYPE=None",
                        "-DBUILD_TESTING=ON", "-DADAPTER_CHECK_REQUIRE_ALL_TESTS=ON", "-DADAPTER_CHECK_STATIC=OFF",
                        "-DCMAKE_CXX_FLAGS=" + sanitize, "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined"],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", self.linux, "-j4"], check=True, stdout=subprocess.DEVNULL)

    def ensure_windows(self):
        if not self.windows_ready:
            subprocess.run(["cmake", "-S", self.tree, "-B", self.windows, "-DCMAKE_BUILD_TYPE=Release",
                            "-DBUILD_TESTING=ON", "-DADAPTER_CHECK_REQUIRE_ALL_TESTS=ON",
                            "-DCMAKE_TOOLCHAIN_FILE=" + os.path.join(self.tree, "cmake", "mingw-w64-x86_64.cmake")],
                           check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["cmake", "--build", self.windows, "-j4"], check=True, stdout=subprocess.DEVNULL)
            self.windows_ready = True

    def units_pass(self, build, path):
        """Whether the unit tests pass: those of the file first, then the others, as they are
        quickest, each binary's quick tests before its slow ones; a loop made endless is stopped by
        the time bound."""
        units = ["tests/linux_tests", "tests/program_tests"]
        if not path.startswith("platform/linux/"):
            units.reverse()
        for tests in ("-" + SLOW_TESTS, SLOW_TESTS):
            for unit in units:
                if run([os.path.join(build, unit), "--gtest_brief=1", "--gtest_fail_fast",
                        "--gtest_filter=" + tests], build, 90) != 0:
                    return False
        return True

    def all_pass(self, build):
        """Whether every test passes. A failure is the mutant's: a test that fails without one is
        a fault of its own, to be found and mended, not run again until it passes."""
        return run(["ctest", "--test-dir", build, "-j4", "--timeout", "120"], build, 900) == 0

    def test(self, mutant, original_lines):
        path, number, _, _, mutated = mutant
        windows = path in WINDOWS_ONLY
        if windows:
            self.ensure_windows()
        build = self.windows if windows else self.linux
        target = os.path.join(self.tree, path)
        lines = list(original_lines)
        lines[number - 1] = mutated
        with open(target, "w") as f:
            f.write("\n".join(lines))
        try:
            # The unit tests first, built alone: most mutants fail there.
            if not windows:
                units = ["--target", "linux_tests", "--target", "program_tests"]
                if run(["cmake", "--build", build, "-j4"] + units, build, 600) != 0:
                    return "no build"
                if not self.units_pass(build, path):
                    return "killed"
            if run(["cmake", "--build", build, "-j4"], build, 600) != 0:
                return "no build"
            return "survived" if self.all_pass(build) else "killed"
        finally:
            with open(target, "w") as f:
                f.write("\n".join(original_lines))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", type=int, default=600, help="mutants in all (default 600)")
    parser.add_argument("--jobs", type=int, default=min(8, os.cpu_count() or 1),
                        help="workers (default: the processors, 8 at most)")
    parser.add_argument("--seed", type=int, default=1, help="of the sample (default 1)")
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "mutation.md"), help="the table")
    parser.add_argument("--file", action="append", help="only these product files")
    parser.add_argument("--survivors", help="test again the survivors of this table, after new tests")
    args = parser.parse_args()

    files = sorted(os.path.relpath(os.path.join(d, f), ROOT)
                   for folder in PRODUCT for d, _, names in os.walk(os.path.join(ROOT, folder))
                   for f in names if f.endswith((".cpp", ".h")))
    if args.file:
        files = [f for f in files if f in args.file]
    originals, sites = {}, {}
    for path in files:
        originals[path], sites[path] = mutants_of(path)
    # Every file gets its share, at least a few, the rest in proportion to its sites.
    rng = random.Random(args.seed)
    total_sites = sum(len(s) for s in sites.values())
    chosen = []
    for path in files:
        share = max(min(len(sites[path]), 6), round(args.count * len(sites[path]) / max(total_sites, 1)))
        chosen += rng.sample(sites[path], min(share, len(sites[path])))
    if args.survivors:
        # The rows "| file:line | change | `line` | `becomes` |" of a table's survivors.
        again = set()
        with open(args.survivors) as table:
            for row in table.read().split("Survivors:")[-1].split("\n"):
                cells = [c.strip() for c in row.strip().strip("|").split(" | ")]
                if len(cells) == 4 and ":" in cells[0] and cells[0] != "file:line":
                    again.add((cells[0], cells[1].replace("\\|", "|"), cells[3].strip("`").replace("\\|", "|")))
        chosen = [m for path in files for m in sites[path]
                  if ("%s:%d" % (m[0], m[1]), m[2], m[4].strip()) in again]
    print("%d mutants of %d sites in %d files, %d workers" % (len(chosen), total_sites, len(files), args.jobs),
          flush=True)

    base = tempfile.mkdtemp(prefix="adapter_check_mutate_")
    # What the tests of a mutant leave, as a killed one may, goes with the rest.
    os.environ["TMPDIR"] = base
    workers = []
    try:
        with ThreadPoolExecutor(args.jobs) as pool:
            workers = list(pool.map(lambda i: Worker(i, base), range(args.jobs)))
        free = list(workers)
        lock = threading.Condition()
        results = [None] * len(chosen)

        def one(i):
            with lock:
                while not free:
                    lock.wait()
                worker = free.pop()
            try:
                results[i] = worker.test(chosen[i], originals[chosen[i][0]])
            finally:
                with lock:
                    free.append(worker)
                    lock.notify()
            done = sum(r is not None for r in results)
            print("%d/%d %s %s:%d %s" % (done, len(chosen), results[i], chosen[i][0], chosen[i][1], chosen[i][2]),
                  flush=True)

        with ThreadPoolExecutor(args.jobs) as pool:
            list(pool.map(one, range(len(chosen))))
    finally:
        shutil.rmtree(base, ignore_errors=True)

    known = equivalents()
    why = {}
    for i, (path, number, name, line, mutated) in enumerate(chosen):
        key = (path, name, line.strip(), mutated.strip())
        if results[i] == "survived" and key in known:
            results[i] = "equivalent"
            why[i] = known[key]

    os.makedirs(os.path.dirname(args.out), exist_ok=True)
    with open(args.out, "w") as out:
        out.write("| file | mutants | built | equivalent | killed | survived | killed of the others |\n"
                  "|---|---|---|---|---|---|---|\n")
        for path in files + [None]:
            mine = [r for m, r in zip(chosen, results) if path is None or m[0] == path]
            built = [r for r in mine if r != "no build"]
            others = [r for r in built if r != "equivalent"]
            killed = others.count("killed")
            out.write("| %s | %d | %d | %d | %d | %d | %s |\n" % (
                path or "all", len(mine), len(built), len(built) - len(others), killed, len(others) - killed,
                "%.1f %%" % (100.0 * killed / len(others)) if others else "-"))
        out.write("\n")
        out.write("Equivalent:\n\n| file:line | change | line | becomes | why |\n|---|---|---|---|---|\n")
        for i, (path, number, name, line, mutated) in enumerate(chosen):
            if results[i] == "equivalent":
                out.write("| %s:%d | %s | `%s` | `%s` | %s |\n" % (path, number, name.replace("|", "\\|"), line.strip().replace("|", "\\|"),
                                                                  mutated.strip().replace("|", "\\|"), why[i]))
        out.write("\nSurvivors:\n\n| file:line | change | line | becomes |\n|---|---|---|---|\n")
        for (path, number, name, line, mutated), result in zip(chosen, results):
            if result == "survived":
                out.write("| %s:%d | %s | `%s` | `%s` |\n" % (path, number, name.replace("|", "\\|"), line.strip().replace("|", "\\|"),
                                                             mutated.strip().replace("|", "\\|")))
    built = [r for r in results if r != "no build"]
    others = [r for r in built if r != "equivalent"]
    print("score: %d of %d built mutants killed, %.1f %%; %d equivalent, listed with why, not counted"
          % (others.count("killed"), len(others), 100.0 * others.count("killed") / max(len(others), 1),
             len(built) - len(others)))
    for (path, number, name, line, mutated), result in zip(chosen, results):
        if result == "survived":
            print("survived: %s:%d %s: %s  ->  %s" % (path, number, name, line.strip(), mutated.strip()))
    print("table: %s" % args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
