#!/usr/bin/env python3
"""Figures of incremental builds and watch mode on the synthetic site.

Makes the whole-site benchmark's synthetic site (N pages of 2-5 KB, 500 to a
folder, each including header, nav and footer), with ten pages that also
include one extra fragment, then measures:
  - a fresh full build, and a rebuild with nothing changed under
    incremental(), as wall times (median of RUNS alternated runs);
  - which pages one change to the extra fragment rebuilds;
  - in watch mode, the time from saving a page source to its page written;
  - the peak resident memory of a no-change incremental run against a plain
    build's, and the size of the record file.

Usage: bench/incremental_bench.py QUERNSTOW [N] [RUNS]
"""
import os
import random
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WORDS = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod".split()


def makesite(site, n):
    rng = random.Random(11)
    folders = max(10, min(100, (n + 499) // 500))
    per = (n + folders - 1) // folders
    inc = os.path.join(site, "projs", "site", "inc")
    os.makedirs(inc)
    with open(os.path.join(inc, "header.sd"), "w") as f:
        f.write("<header><title>[[v(\"title\")]]</title>" + "x" * 900 + "<h2>[[v(\"title\")]]</h2></header>\n")
    with open(os.path.join(inc, "nav.sd"), "w") as f:
        f.write("".join("<a href=\"d%02d\">d%02d</a>\n" % (d, d) for d in range(folders)))
    with open(os.path.join(inc, "footer.sd"), "w") as f:
        f.write("<footer>" + "y" * 600 + "</footer>\n")
    with open(os.path.join(inc, "extra.sd"), "w") as f:
        f.write("extra one\n")
    names = []
    for k in range(n):
        d = k // per
        folder = os.path.join(site, "projs", "site", "p", "d%02d" % d)
        os.makedirs(folder, exist_ok=True)
        body = []
        size = rng.randint(2000, 5000)
        while sum(len(p) for p in body) < size:
            body.append("<p>" + " ".join(rng.choice(WORDS) for _ in range(40)) + "</p>\n")
        extra = "[[i(\"site\\\\inc\\\\extra.sd\")]]" if k % (n // 10) == 0 else ""
        text = ("[[p(\"title\",\"Page %05d\")]][[i(\"site\\\\inc\\\\header.sd\")]][[i(\"site\\\\inc\\\\nav.sd\")]]"
                "<main>\n<h1>[[v(\"title\")]]</h1>\n" % k) + "".join(body) + extra + \
               "</main>\n[[i(\"site\\\\inc\\\\footer.sd\")]]"
        with open(os.path.join(folder, "p%05d.sd" % k), "w") as f:
            f.write(text)
        names.append("site\\\\p\\\\d%02d\\\\p%05d.sd" % (d, k))
    with open(os.path.join(site, "site.txt"), "w") as f:
        f.write("root(\"site\")," + ",".join("file(\"%s\")" % nm for nm in names))


def run(site, args, cfg):
    path = os.path.join(site, "quernstow.cfg")
    if cfg:
        with open(path, "w") as f:
            f.write(cfg)
    elif os.path.exists(path):
        os.remove(path)
    start = time.monotonic()
    out = subprocess.run(["./quernstow"] + args, cwd=site, capture_output=True, text=True,
                         timeout=900).stdout
    return time.monotonic() - start, out


def peakrss(site, args, cfg):
    """Peak resident memory (KiB) of one run, through /usr/bin/time if present."""
    if not shutil.which("time") and not os.path.exists("/usr/bin/time"):
        return None
    path = os.path.join(site, "quernstow.cfg")
    if cfg:
        with open(path, "w") as f:
            f.write(cfg)
    elif os.path.exists(path):
        os.remove(path)
    r = subprocess.run(["/usr/bin/time", "-f", "%M", "./quernstow"] + args, cwd=site,
                       capture_output=True, text=True, timeout=900)
    return int(r.stderr.strip().splitlines()[-1])


def main():
    exe = sys.argv[1]
    n = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    base = tempfile.mkdtemp(prefix="qs-incbench-")
    try:
        site = os.path.join(base, "site")
        os.makedirs(site)
        shutil.copy(exe, os.path.join(site, "quernstow"))
        makesite(site, n)
        fresh, nochange = [], []
        for _ in range(runs):
            shutil.rmtree(os.path.join(site, "build"), ignore_errors=True)
            fresh.append(run(site, ["-q", "site.txt"], "")[0])
            run(site, ["site.txt"], "incremental()")  # records made
            nochange.append(run(site, ["-q", "site.txt"], "incremental()")[0])
        f, c = statistics.median(fresh), statistics.median(nochange)
        print("pages: %d" % n)
        print("fresh full build: %.3f s; no-change incremental rebuild: %.3f s (%.1f%%)" %
              (f, c, 100 * c / f))
        time.sleep(1.1)
        with open(os.path.join(site, "projs", "site", "inc", "extra.sd"), "w") as fh:
            fh.write("extra two\n")
        _, out = run(site, ["site.txt"], "incremental()")
        saved = re.findall(r"Saved: .*\\(p\d+)\.html", out)
        print("one fragment included by 10 pages: saved %d pages (%s); %s" %
              (len(saved), ",".join(saved), out.strip().splitlines()[-1]))
        records = os.path.join(site, "build", "site", "quernstow.records")
        print("record file: %.1f MiB" % (os.path.getsize(records) / 1048576))
        plain = peakrss(site, ["-q", "site.txt"], "")
        run(site, ["-q", "site.txt"], "incremental()")
        inc = peakrss(site, ["-q", "site.txt"], "incremental()")
        if plain and inc:
            print("peak RSS: plain build %.1f MiB, no-change incremental %.1f MiB (records: %.1f MiB)"
                  % (plain / 1024, inc / 1024, (inc - plain) / 1024))
        # Watch latency: save a page source, time until its page is written.
        with open(os.path.join(site, "quernstow.cfg"), "w") as fh:
            fh.write("incremental()")
        env = dict(os.environ, QS_WATCH_REBUILDS="5")
        w = subprocess.Popen(["./quernstow", "watch", "site.txt"], cwd=site, env=env,
                             stdout=subprocess.PIPE, text=True)
        lat = []
        page = os.path.join(site, "projs", "site", "p", "d00", "p00001.sd")
        out = os.path.join(site, "build", "site", "p", "d00", "p00001.html")
        line = ""
        while "Watching" not in line:
            line = w.stdout.readline()
        for k in range(5):
            before = os.stat(out).st_mtime_ns
            with open(page, "a") as fh:
                fh.write("<p>edit %d</p>" % k)
            t0 = time.monotonic()
            while os.stat(out).st_mtime_ns == before and time.monotonic() - t0 < 30:
                time.sleep(0.005)
            lat.append(time.monotonic() - t0)
            line = ""
            while "Watching" not in line and w.poll() is None:
                line = w.stdout.readline()
        w.wait(timeout=60)
        print("watch latency, save to page written: median %.3f s, max %.3f s" %
              (statistics.median(lat), max(lat)))
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
