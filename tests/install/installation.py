"""A temporary installation made by `cmake --install`, and runs of the real
program in it, bounded in time. Shared by the installation, guide and example
tests."""

import os
import shutil
import subprocess
import tempfile

TIMEOUT = 120


class Installation:
    """cmake --install of the build folder into a fresh temporary folder."""

    def __init__(self, builddir):
        self.tmp = tempfile.mkdtemp(prefix="qs-install.")
        self.root = os.path.join(self.tmp, "site")
        done = subprocess.run(
            ["cmake", "--install", builddir, "--prefix", self.root],
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            timeout=TIMEOUT,
        )
        if done.returncode != 0:
            raise RuntimeError("cmake --install failed:\n" + done.stdout.decode(errors="replace"))
        self.exe = os.path.join(self.root, "quernstow")

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, rel):
        return os.path.join(self.root, *rel.replace("\\", "/").split("/"))

    def write(self, rel, content):
        full = self.path(rel)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(content.encode())

    def read(self, rel):
        with open(self.path(rel), "rb") as f:
            return f.read().decode(errors="replace")

    def windows_root(self):
        """The installation folder as the program names it (drive C:, "\\"
        separators, a final "\\")."""
        return "C:" + self.root.replace("/", "\\") + "\\"

    def run(self, args, workdir=""):
        """Runs the program with the argument list in a folder of the
        installation; gives (exit status, standard output)."""
        done = subprocess.run(
            [self.exe] + list(args),
            cwd=self.path(workdir) if workdir else self.root,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT,
            timeout=TIMEOUT,
        )
        return done.returncode, done.stdout.decode(errors="replace")


def fresh_site(installation, parent):
    """A new, empty installation beside `installation`: the program and the
    folders, the links to curl and pandoc, but no example and no guide."""
    site = Installation.__new__(Installation)
    site.tmp = parent
    site.root = tempfile.mkdtemp(prefix="site.", dir=parent)
    shutil.copy2(installation.exe, site.root)
    site.exe = os.path.join(site.root, "quernstow")
    for folder in ("projs", "build", "cache"):
        os.makedirs(os.path.join(site.root, folder))
    for tool in ("curl", "pandoc"):
        shutil.copytree(os.path.join(installation.root, tool), os.path.join(site.root, tool), symlinks=True)
    return site
