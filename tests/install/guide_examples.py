"""Runs the examples of the user guide through the real program, from a
temporary installation, so that a guide that drifts from the program fails.

The guide marks its examples with the information string of a code fence
(the word after the opening ```; a code host shows such blocks as plain
text):

  ```text file=projs\\site\\index.sd   the block is that file's content
  ```text run                          a command line: "quernstow ..." run
                                       in the installation folder; it must
                                       exit with status 0
  ```text output                       the exact standard output of the last
                                       run ("C:\\site\\" stands for the
                                       installation folder)
  ```text result=build\\site\\index.html   the exact content of a file after
                                       the last run (line ends as LF)

A "file" block that follows any other kind of block starts a new example in
a new installation; further "file" blocks add to it. Code blocks without
these words are not run.

Usage: guide_examples.py BUILD_DIR GUIDE.md [GUIDE2.md ...]
"""

import os
import re
import shlex
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installation import Installation, fresh_site  # noqa: E402

FENCE = re.compile(r"^```text (file=(\S+)|run|output|result=(\S+))\s*$")
SITE = "C:\\site\\"


def blocks(path):
    """(line number, kind, argument, content) of every marked block."""
    found = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        start = i + 1
        j = start
        while j < len(lines) and lines[j] != "```":
            j += 1
        if j == len(lines):
            raise SystemExit(f"{path}:{start}: code block without its closing ```")
        content = "\n".join(lines[start:j])
        kind = m.group(1).split("=")[0]
        arg = m.group(2) or m.group(3) or ""
        found.append((start, kind, arg, content))
        i = j + 1
    return found


def examples(path):
    """Groups the marked blocks of one guide into examples."""
    groups = []
    previous = None
    for block in blocks(path):
        if block[1] == "file" and previous != "file":
            groups.append([])
        if not groups:
            raise SystemExit(f"{path}:{block[0]}: a {block[1]} block before any file block")
        groups[-1].append(block)
        previous = block[1]
    return groups


def check(path, group, installation, parent, failures):
    site = fresh_site(installation, parent)
    out = None
    for line, kind, arg, content in group:
        where = f"{path}:{line}"
        if kind == "file":
            site.write(arg, content + "\n" if not content.endswith("\n") else content)
        elif kind == "run":
            words = shlex.split(content.strip())
            if not words or words[0] != "quernstow":
                failures.append(f"{where}: a run block must start with quernstow")
                return
            status, out = site.run(words[1:])
            if status != 0:
                failures.append(f"{where}: exit status {status}; the program said:\n{out}")
        elif kind == "output":
            if out is None:
                failures.append(f"{where}: output block before any run")
                continue
            got = out.replace(site.windows_root(), SITE)
            want = content + "\n" if content else ""
            if got != want and got != content:
                failures.append(f"{where}: standard output differs\n--- guide\n{want}--- program\n{got}")
        elif kind == "result":
            if not os.path.exists(site.path(arg)):
                failures.append(f"{where}: {arg} was not written; the program said:\n{out}")
                continue
            got = site.read(arg).replace("\r\n", "\n").replace(site.windows_root(), SITE)
            if got.rstrip("\n") != content.rstrip("\n"):
                failures.append(f"{where}: {arg} differs\n--- guide\n{content}\n--- program\n{got}")


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    installation = Installation(sys.argv[1])
    failures = []
    count = 0
    try:
        with tempfile.TemporaryDirectory(prefix="qs-guide.") as parent:
            for path in sys.argv[2:]:
                for group in examples(path):
                    count += 1
                    check(path, group, installation, parent, failures)
    finally:
        installation.close()
    for f in failures:
        print(f + "\n")
    print(f"{count} examples, {len(failures)} failures")
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
