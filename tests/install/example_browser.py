"""Builds the example site in a temporary installation and loads every page
in headless Chromium, served by a local HTTP server on 127.0.0.1: every file
the browser asks for (style sheets, images, icons) must be there, and every
internal link and image of the loaded pages must name a file of the site.

Usage: example_browser.py BUILD_DIR [--screenshot FILE.png]
  --screenshot  also writes a picture of the home page (docs/example.png).
Exit status 77 (skipped) when Chromium or pandoc is not installed.
"""

import functools
import html.parser
import http.server
import os
import posixpath
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from installation import Installation  # noqa: E402

BROWSER_TIMEOUT = 90
CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--hide-scrollbars",
]


class Recorder(http.server.SimpleHTTPRequestHandler):
    """Serves the site's build folder and notes every request's answer."""

    answers = []

    def log_request(self, code="-", size="-"):
        self.answers.append((urllib.parse.urlsplit(self.path).path, int(code)))

    def log_message(self, *args):
        pass


class References(html.parser.HTMLParser):
    """The links, images, style sheets and scripts of a page."""

    def __init__(self):
        super().__init__()
        self.links = []
        self.images = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "a" and a.get("href"):
            self.links.append(a["href"])
        elif tag in ("img", "script") and a.get("src"):
            self.images.append(a["src"])
        elif tag == "link" and a.get("href"):
            self.images.append(a["href"])


def chromium():
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return shutil.which(name)
    return None


def browse(browser, url, extra):
    """Loads url in a new browser profile; gives the page's DOM as text."""
    with tempfile.TemporaryDirectory(prefix="qs-chromium.") as profile:
        # A session of its own, so that a browser that hangs is ended with all
        # of its helper processes.
        child = subprocess.Popen(
            [browser] + CHROMIUM_FLAGS + [f"--user-data-dir={profile}"] + extra + [url],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            start_new_session=True)
        try:
            out, _ = child.communicate(timeout=BROWSER_TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(child.pid, signal.SIGKILL)
            child.communicate()
            raise RuntimeError(f"chromium did not finish loading {url} in {BROWSER_TIMEOUT} s")
    if child.returncode != 0:
        raise RuntimeError(f"chromium exited with {child.returncode} on {url}")
    return out.decode(errors="replace")


def internal_path(page_url, ref):
    """The site path a reference names, or None for another site."""
    target = urllib.parse.urljoin(page_url, ref)
    parts = urllib.parse.urlsplit(target)
    if parts.scheme not in ("http", "https") or parts.netloc != urllib.parse.urlsplit(page_url).netloc:
        return None
    path = urllib.parse.unquote(parts.path)
    return path + "index.html" if path.endswith("/") else path


def build_example(site, failures):
    for args in (["copy", "example.txt"], ["example.txt"]):
        status, out = site.run(args)
        bad = [line for line in out.splitlines()
               if line.startswith(("Could not process", "WARNING", "Warning", "Error"))]
        if status != 0 or bad:
            failures.append(f"quernstow {' '.join(args)} exited with {status}:\n{out}")


def main():
    args = sys.argv[1:]
    screenshot = None
    if "--screenshot" in args:
        i = args.index("--screenshot")
        screenshot = os.path.abspath(args[i + 1])
        del args[i:i + 2]
    if len(args) != 1:
        raise SystemExit(__doc__)
    browser = chromium()
    if browser is None or shutil.which("pandoc") is None:
        print("skipped: chromium and pandoc are needed (apt-get install chromium pandoc)")
        return 77
    failures = []
    site = Installation(args[0])
    server = None
    try:
        build_example(site, failures)
        root = site.path("build/example")
        pages = sorted(
            "/" + os.path.relpath(os.path.join(d, f), root).replace(os.sep, "/")
            for d, _, files in os.walk(root) for f in files if f.endswith(".html"))
        if len(pages) < 5:
            failures.append(f"only {len(pages)} pages were built: {pages}")
        handler = functools.partial(Recorder, directory=root)
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        base = f"http://127.0.0.1:{server.server_address[1]}"
        for page in pages:
            Recorder.answers.clear()
            dom = browse(browser, base + page, ["--dump-dom"])
            refs = References()
            refs.feed(dom)
            asked = dict(Recorder.answers)
            for path, code in Recorder.answers:
                if code != 200:
                    failures.append(f"{page}: the browser asked for {path}: status {code}")
            for ref in refs.images:
                path = internal_path(base + page, ref)
                if path is not None and asked.get(path) != 200:
                    failures.append(f"{page}: {ref} was not loaded by the browser")
            for ref in refs.links:
                path = internal_path(base + page, ref)
                if path is not None and not os.path.isfile(root + posixpath.normpath(path)):
                    failures.append(f"{page}: the link {ref} names no file of the site")
            if "<h1>" not in dom:
                failures.append(f"{page}: no heading in the loaded page")
        if screenshot:
            browse(browser, base + "/index.html", ["--window-size=1100,900", f"--screenshot={screenshot}"])
        print(f"{len(pages)} pages loaded in {browser}")
    finally:
        if server is not None:
            server.shutdown()
            server.server_close()
        site.close()
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
