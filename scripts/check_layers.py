#!/usr/bin/env python3
"""Fails when a quoted #include points against the layers' arrows.

  engine/                 only engine/; no engine source names the product
  core/                   core/, engine/
  ui/ media/ services/    each other, core/, engine/
  a subsystem             its own folder, the shell layer, core/, engine/; never another subsystem
  app/                    anything but devserver/ and tests/
  devserver/              devserver/, core/protocol/
  tests/ bench/ fuzz/     never devserver/, except tests/devserver/ and tests/support/

A subsystem is any other top-level folder with a CMakeLists.txt, so a new one is checked as soon
as it builds. Usage: check_layers.py [REPO_ROOT]; exit 1 lists file:line and the rule broken.
"""

import os
import posixpath
import re
import subprocess
import sys

CPP_SUFFIXES = (".cpp", ".cc", ".cxx", ".h", ".hh", ".hpp", ".inl")
SHELL = frozenset({"ui", "media", "services"})
NOT_SUBSYSTEMS = frozenset({"app", "devserver", "tests", "bench", "fuzz", "engine", "core"}) | SHELL
PRODUCT = re.compile(r"lumora", re.IGNORECASE)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def top(path):
    return path.split("/", 1)[0] if "/" in path else ""


def under(path, folder):
    return path.startswith(folder + "/")


def find_subsystems(files):
    """Top-level folders holding a CMakeLists.txt that are none of the fixed layers."""
    found = set()
    for f in files:
        parts = f.split("/")
        if len(parts) == 2 and parts[1] == "CMakeLists.txt" and parts[0] not in NOT_SUBSYSTEMS:
            found.add(parts[0])
    return frozenset(found)


def resolve(source, include, files):
    """The repository path an include names, or None for a header from outside the tree.

    Like the compiler: first beside the including file, then from the repository root."""
    beside = posixpath.normpath(posixpath.join(posixpath.dirname(source), include))
    if beside in files:
        return beside
    rooted = posixpath.normpath(include)
    if rooted in files:
        return rooted
    # Not a tracked file: still ours when it names one of our top-level folders.
    folders = {top(f) for f in files}
    return rooted if top(rooted) in folders and top(rooted) else None


def broken_rule(source, target, subsystems):
    """The rule `source` including `target` breaks, or None when the include is allowed."""
    src, dst = top(source), top(target)
    if src == "engine":
        return None if dst == "engine" else "engine/ includes only engine/"
    if src == "core":
        return None if dst in ("core", "engine") else "core/ includes only core/ and engine/"
    if src in SHELL:
        if dst in SHELL or dst in ("core", "engine"):
            return None
        return "ui/, media/ and services/ include only each other, core/ and engine/"
    if src in subsystems:
        if dst == src or dst in SHELL or dst in ("core", "engine"):
            return None
        if dst in subsystems:
            return f"subsystem {src}/ includes another subsystem ({dst}/)"
        return f"subsystem {src}/ includes only {src}/, ui/, media/, services/, core/ and engine/"
    if src == "app":
        return "app/ never includes devserver/ or tests/" if dst in ("devserver", "tests") else None
    if src == "devserver":
        if dst == "devserver" or under(target, "core/protocol"):
            return None
        return "devserver/ includes only devserver/ and core/protocol/"
    if src in ("tests", "bench", "fuzz") and dst == "devserver":
        if under(source, "tests/devserver") or under(source, "tests/support"):
            return None
        return "only tests/devserver/ and tests/support/ include devserver/"
    return None


def check_text(source, text, files, subsystems):
    """Problems of one file: (line number, include or None, message)."""
    problems = []
    lines = text.splitlines()
    if top(source) == "engine":
        for n, line in enumerate(lines, 1):
            if PRODUCT.search(line):
                problems.append((n, None, "no file under engine/ names the product"))
    for n, line in enumerate(lines, 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        target = resolve(source, m.group(1), files)
        if target is None:
            continue
        rule = broken_rule(source, target, subsystems)
        if rule:
            problems.append((n, m.group(1), rule))
    return problems


def tracked_files(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True).stdout
        return [p for p in out.decode("utf-8", "surrogateescape").split("\0") if p]
    except (OSError, subprocess.CalledProcessError):
        # A source tree without git: every file but build output and hidden folders.
        found = []
        for d, dirs, names in os.walk(root):
            dirs[:] = [x for x in dirs if not x.startswith(".") and not x.startswith("build")]
            found += [os.path.relpath(os.path.join(d, x), root).replace(os.sep, "/") for x in names]
        return found


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = set(tracked_files(root))
    subsystems = find_subsystems(files)
    failures = 0
    for source in sorted(f for f in files if f.endswith(CPP_SUFFIXES)):
        try:
            with open(os.path.join(root, source), encoding="utf-8", errors="replace") as fh:
                text = fh.read()
        except OSError:
            continue  # tracked but deleted in the work tree
        for n, include, rule in check_text(source, text, files, subsystems):
            what = f'#include "{include}": ' if include else ""
            print(f"{source}:{n}: {what}{rule}")
            failures += 1
    if failures:
        print(f"check_layers: {failures} problem(s); subsystems: {', '.join(sorted(subsystems)) or 'none'}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
