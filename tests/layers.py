#!/usr/bin/env python3
"""The layers of the program, checked on the includes of its sources.

From the bottom up: the tables and the file writer; the platform layer; the
books; the workspace the panels share; the company screens; the lists; the
posting screens; then the programs themselves (the main window, yearopen, the
installation's tools).  A file may include files of its own layer and of the
layers below it, never of one above.  Each quoted include is resolved to the
file it names, as the compiler finds it (the including file's folder, then the
include folders of the build), so any spelling of a path counts.

Run by ctest: python3 layers.py <the project's folder>; with --self-test it
first shows on a small tree of its own that any spelling of an upward include
is caught and that a downward one passes.
"""
import os
import re
import sys

LAYERS = [  # (level, name, path prefixes relative to the project's folder)
    (1, "tables and the file writer", ["tables/", "platform/file_writer.", "platform/input_file."]),
    (2, "platform", ["platform/"]),
    (3, "books", ["tavira/books/"]),
    (4, "workspace", ["tavira/workspace/"]),
    (5, "company", ["tavira/company/"]),
    (6, "reports", ["tavira/reports/"]),
    (7, "posting", ["tavira/posting/"]),
    (8, "programs", ["tavira/", "yearopen/", "templates/"]),
]
INCLUDE_ROOTS = ["", "tavira/"]  # the include folders of the build, relative to the project
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(relative):
    for level, name, prefixes in LAYERS:  # the first (the most specific) match counts
        if any(relative.startswith(p) for p in prefixes):
            return level, name
    return None


def resolve(source, including, name):
    candidates = [os.path.join(os.path.dirname(including), name)]
    candidates += [os.path.join(source, root, name) for root in INCLUDE_ROOTS]
    for c in candidates:
        if os.path.isfile(c):
            return os.path.relpath(os.path.realpath(c), os.path.realpath(source))
    return None


def check(source, quiet=False):
    broken, unresolved, checked = [], [], 0
    for top in ("tables", "platform", "tavira", "yearopen", "templates"):
        for folder, _, files in os.walk(os.path.join(source, top)):
            for f in sorted(files):
                if not f.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, f)
                relative = os.path.relpath(path, source)
                own = layer_of(relative)
                if own is None:
                    continue
                with open(path, encoding="utf-8", errors="replace") as text:
                    for number, line in enumerate(text, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = resolve(source, path, m.group(1))
                        if target is None:
                            unresolved.append(f"{relative}:{number}: {m.group(1)}")
                            continue
                        checked += 1
                        theirs = layer_of(target)
                        if theirs and theirs[0] > own[0]:
                            broken.append(f"{relative}:{number}: {own[1]} includes {target} ({theirs[1]})")
    if unresolved and not quiet:
        print("Includes that name no file of the project:\n  " + "\n  ".join(unresolved))
    if broken and not quiet:
        print("Includes that run back up the layers:\n  " + "\n  ".join(broken))
    if unresolved or broken:
        return 1, broken
    if not quiet:
        print(f"{checked} includes checked, none runs back up the layers")
    return 0, broken


def self_test():
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        files = {
            "tavira/company/partners.h": "",
            "tavira/books/journal.h": "",
            "tavira/books/links.cpp": '#include "../company/partners.h"\n#include "journal.h"\n',
            "tavira/books/repairs.cpp": '#include "tavira/books/../company/partners.h"\n',
            "tavira/reports/list.cpp": '#include "company/partners.h"\n#include "books/journal.h"\n',
        }
        for name, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(root, name), "w") as f:
                f.write(text)
        status, broken = check(root, quiet=True)
        caught = sorted(b.split(":")[0] for b in broken)
        if status != 1 or caught != ["tavira/books/links.cpp", "tavira/books/repairs.cpp"]:
            print(f"the check itself is wrong: it reported {broken}")
            return False
    return True


def main():
    if sys.argv[1] == "--self-test":
        if not self_test():
            return 1
        source = sys.argv[2]
    else:
        source = sys.argv[1]
    return check(os.path.realpath(source))[0]


if __name__ == "__main__":
    sys.exit(main())
