"""cmake --install lays out a ready installation: the program, projs/,
build/, cache/, curl/ and pandoc/ (links to the host's programs, or notes),
the guide and the example; and a new site of one page and a Markdown page
builds in it with the real pandoc.

Usage: install_site.py BUILD_DIR
Exit status 77 (skipped) when the host has no pandoc.
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installation import Installation  # noqa: E402

failures = []


def expect(condition, what):
    if not condition:
        failures.append(what)


def check_layout(site):
    expect(os.access(site.exe, os.X_OK), "the program is missing or not executable")
    for folder in ("projs", "build", "cache", "curl", "pandoc", "docs"):
        expect(os.path.isdir(site.path(folder)), f"folder {folder}/ is missing")
    expect(os.path.isfile(site.path("docs/guide.md")), "docs/guide.md is missing")
    expect(os.path.isfile(site.path("example.txt")), "example.txt is missing")
    expect(os.path.isfile(site.path("projs/example/index.sd")), "projs/example/ is missing")
    for tool in ("curl", "pandoc"):
        host = shutil.which(tool)
        link = site.path(f"{tool}/{tool}.exe")
        if host:
            expect(os.path.islink(link) and os.path.realpath(link) == os.path.realpath(host),
                   f"{tool}/{tool}.exe is not a link to {host}")
        else:
            expect(os.path.isfile(site.path(f"{tool}/README.txt")), f"{tool}/README.txt is missing")


def check_new_site(site):
    site.write("projs/mine/index.sd", '<h1>[[v("title")]]</h1>\n')
    site.write("projs/mine/about.md", "About *us*\n========\n")
    site.write("mine.txt", 'root("mine"),\ng("title","My site"),\nfile("mine\\\\index.sd"),\n'
               'file("mine\\\\about.md")\n')
    status, out = site.run(["mine.txt"])
    expect(status == 0, f"building a new site exited with {status}:\n{out}")
    for page, want in (("build/mine/index.html", "<h1>My site</h1>\r\n"),
                       ("build/mine/about.html", "<h1>About <em>us</em></h1>\r\n")):
        if not os.path.isfile(site.path(page)):
            failures.append(f"{page} was not written:\n{out}")
            continue
        got = site.read(page)
        expect(got.startswith(want), f"{page} holds {got!r}, not {want!r}")


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    site = Installation(sys.argv[1])
    try:
        check_layout(site)
        if shutil.which("pandoc") is None:
            print("skipped: pandoc is not installed (apt-get install pandoc)")
            return 77
        check_new_site(site)
    finally:
        site.close()
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
