// Whole-site benchmark: generates a synthetic site of N pages (each page
// includes a header, a navigation fragment and a footer), then times the
// builder and the I/O floor (a program that only reads every page and
// fragment and writes every page) side by side, alternating them, on fresh
// builds and on rebuilds. Shared machines drift, so the figures that count
// are the medians of the paired ratios builder/floor of each round.
//
//   qs_sitebench --builder PATH --floor PATH [--work DIR] [--rounds R]
//                [--sizes 1000,10000] [--big] [--no-strace]
//   qs_sitebench --builder PATH --incremental [--work DIR] [--rounds R]
//                [--sizes 10000] [--big]
//   qs_sitebench --generate N DIR     (only writes the site into DIR)
//
// With --incremental it measures incremental builds and the watch verb on
// the same site instead (see incrementalfigures).
//
// POSIX only: it starts the two programs itself to read their CPU time and
// peak memory from the kernel.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---- the synthetic site ----

constexpr int kPerFolder = 500;
constexpr int kMinFolders = 10;
constexpr int kMaxFolders = 100;

int foldercount(int pages) {
  return std::clamp((pages + kPerFolder - 1) / kPerFolder, kMinFolders, kMaxFolders);
}

std::string numbered(const char* format, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, n);
  return buf;
}

void writefile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "sitebench: cannot write %s\n", p.c_str());
    std::exit(1);
  }
}

const char* const kWords[] = {"quern",  "stone", "mill",  "grain", "river", "wheel", "flour",
                              "miller", "sack",  "water", "race",  "gear",  "shaft", "hopper"};

/// Paragraphs of plain words, about `bytes` long.
std::string paragraphs(std::mt19937& rng, size_t bytes) {
  std::string text;
  std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
  std::uniform_int_distribution<int> length(40, 90);
  while (text.size() < bytes) {
    text += "<p>";
    for (int n = length(rng); n > 0; --n) {
      text += kWords[word(rng)];
      text += n > 1 ? " " : ".";
    }
    text += "</p>\n";
  }
  return text;
}

/// The page name as the project lists it, e.g. site\p\d03\p01234.sd.
std::string pagename(int page, int pages) {
  int folders = foldercount(pages);
  int perfolder = (pages + folders - 1) / folders;
  return "site\\p\\" + numbered("d%02d", page / perfolder) + "\\" + numbered("p%05d.sd", page);
}

fs::path hostpath(const fs::path& root, const std::string& name) {
  std::string s = name;
  std::replace(s.begin(), s.end(), '\\', '/');
  return root / s;
}

/// The fragment that ten pages of an incremental benchmark's site include.
constexpr const char* kExtraFragment = "site\\\\inc\\\\extra.sd";

/// Writes SITE/site.txt and SITE/projs/site/... for the given page count;
/// with extra, every tenth of the pages also includes inc/extra.sd.
void generatesite(const fs::path& site, int pages, bool extra = false) {
  fs::remove_all(site);
  std::mt19937 rng(20261212);
  fs::path inc = site / "projs/site/inc";
  std::string header = "<!DOCTYPE html>\n<html>\n<head>\n<title>[[v(\"title\")]]</title>\n";
  header += "<meta charset=\"utf-8\">\n<link rel=\"stylesheet\" href=\"/style.css\">\n</head>\n";
  header += "<body>\n<header><p class=\"banner\">[[v(\"title\")]]</p>\n";
  header += paragraphs(rng, 1024 - header.size()) + "</header>\n";
  writefile(inc / "header.sd", header);
  std::string nav = "<nav>\n";
  for (int d = 0; d < foldercount(pages); ++d)
    nav += "<a href=\"/p/" + numbered("d%02d", d) + "/\">Part " + std::to_string(d) + "</a>\n";
  writefile(inc / "nav.sd", nav + "</nav>\n");
  writefile(inc / "footer.sd",
            "<footer>\n" + paragraphs(rng, 560) + "</footer>\n</body>\n</html>\n");
  if (extra) writefile(inc / "extra.sd", "<aside>extra, first</aside>\n");

  std::string project = "root(\"site\")";
  std::uniform_int_distribution<size_t> size(2048, 4800);
  for (int k = 0; k < pages; ++k) {
    std::string name = pagename(k, pages);
    std::string listed = name;
    for (size_t at = 0; (at = listed.find('\\', at)) != std::string::npos; at += 2)
      listed.insert(at, 1, '\\');
    project += ",file(\"" + listed + "\")";
    std::string text = "[[p(\"title\",\"Page " + numbered("%05d", k) + "\")]]";
    text += "[[i(\"site\\\\inc\\\\header.sd\")]][[i(\"site\\\\inc\\\\nav.sd\")]]<main>\n";
    text += "<h1>[[v(\"title\")]]</h1>\n" + paragraphs(rng, size(rng));
    if (extra && k % std::max(1, pages / 10) == 0)
      text += std::string("[[i(\"") + kExtraFragment + "\")]]\n";
    text += "</main>\n[[i(\"site\\\\inc\\\\footer.sd\")]]";
    writefile(hostpath(site / "projs", name), text);
  }
  writefile(site / "site.txt", project + "\n");
}

// ---- running and measuring ----

struct Run {
  double wall = 0;  // seconds
  double cpu = 0;   // user + system seconds
  long rsskb = 0;   // peak resident set, KiB
};

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

/// Starts argv in folder with standard output discarded; the child's pid,
/// or -1 when it could not be forked.
pid_t spawn(const std::vector<std::string>& argv, const fs::path& folder) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (!freopen("/dev/null", "w", stdout)) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

/// Runs argv in folder with standard output discarded; exits on failure.
Run run(const std::vector<std::string>& argv, const fs::path& folder) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = spawn(argv, folder);
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "sitebench: %s failed (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  Run r;
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  r.rsskb = usage.ru_maxrss;
  return r;
}

/// Total system calls of one run under strace -c -f, or -1 without strace.
long syscalls(const std::vector<std::string>& argv, const fs::path& folder) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) return -1;
  fs::path log = folder / "strace.log";
  std::vector<std::string> traced = {"/usr/bin/env", "strace", "-c", "-f", "-o", log.string()};
  traced.insert(traced.end(), argv.begin(), argv.end());
  pid_t pid = spawn(traced, folder);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  std::ifstream in(log);
  std::string line, last;
  while (std::getline(in, line))
    if (line.find("total") != std::string::npos) last = line;
  fs::remove(log);
  // "100.00    0.123456    1     155000     1234 total": % time, seconds,
  // usecs/call, calls, errors (absent when there were none).
  std::istringstream words(last);
  std::vector<std::string> fields;
  for (std::string w; words >> w;) fields.push_back(w);
  return fields.size() >= 5 ? std::atol(fields[3].c_str()) : -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
  std::vector<Run> builder, floor;
};

struct Setup {
  fs::path builder, floor, work;
  int rounds = 3;
  bool strace = true;
  bool incremental = false;
};

/// The builder's command (run in the site) and the floor's.
std::vector<std::string> buildercommand(const fs::path& site) {
  return {(site / "quernstow").string(), "-q", "site.txt"};
}
std::vector<std::string> floorcommand(const Setup& s, const fs::path& site, bool rebuild) {
  std::vector<std::string> c = {s.floor.string(), "--reread", "--crlf"};
  if (rebuild) c.push_back("--bak-unlink");
  c.push_back(site.string());
  c.push_back((site / "floorout").string());
  return c;
}

/// Alternates builder and floor runs: fresh ones remove the output first,
/// rebuilds run over output (and .BAK files) left by two earlier runs.
Series measure(const Setup& s, const fs::path& site, bool rebuild) {
  Series r;
  auto clear = [&] {
    fs::remove_all(site / "build");
    fs::remove_all(site / "floorout");
  };
  clear();
  if (rebuild)
    for (int k = 0; k < 2; ++k) {
      run(buildercommand(site), site);
      run(floorcommand(s, site, true), site);
    }
  // Each run starts with nothing left to write back from the runs before
  // it, so that neither pays for the other's writes.
  auto builder = [&] {
    std::system("sync");
    r.builder.push_back(run(buildercommand(site), site));
  };
  auto floor = [&] {
    std::system("sync");
    r.floor.push_back(run(floorcommand(s, site, rebuild), site));
  };
  for (int k = 0; k < s.rounds; ++k) {
    if (!rebuild) clear();
    // Alternate which goes first, so neither always meets a warmer cache.
    if (k % 2 == 0) {
      builder();
      floor();
    } else {
      floor();
      builder();
    }
  }
  return r;
}

struct Summary {
  double wall, cpu, floorwall, floorcpu, wallratio, cpuratio;
  long rsskb, floorrsskb;
};

Summary summarize(const Series& s) {
  std::vector<double> w, c, fw, fc, wr, cr;
  long rss = 0, frss = 0;
  for (size_t k = 0; k < s.builder.size(); ++k) {
    w.push_back(s.builder[k].wall);
    c.push_back(s.builder[k].cpu);
    fw.push_back(s.floor[k].wall);
    fc.push_back(s.floor[k].cpu);
    wr.push_back(s.builder[k].wall / s.floor[k].wall);
    cr.push_back(s.builder[k].cpu / std::max(s.floor[k].cpu, 1e-3));
    rss = std::max(rss, s.builder[k].rsskb);
    frss = std::max(frss, s.floor[k].rsskb);
  }
  return {median(w), median(c), median(fw), median(fc), median(wr), median(cr), rss, frss};
}

void printrow(const char* what, int pages, const Summary& m) {
  std::printf(
      "| %-7s | %6d | %7.3f | %7.3f | %6.1f | %8.0f | %7.3f | %7.3f | %5.1f | %5.2fx | %5.2fx |\n",
      what, pages, m.wall, m.cpu, m.rsskb / 1024.0, pages / m.wall, m.floorwall, m.floorcpu,
      m.floorrsskb / 1024.0, m.wallratio, m.cpuratio);
  std::fflush(stdout);
}

/// Copies the builder into a fresh site of the given size.
fs::path preparesite(const Setup& s, int pages, bool extra = false) {
  fs::path site = s.work / ("site-" + std::to_string(pages));
  std::printf("(generating %d pages in %s)\n", pages, site.c_str());
  std::fflush(stdout);
  generatesite(site, pages, extra);
  fs::copy_file(s.builder, site / "quernstow", fs::copy_options::overwrite_existing);
  // The site is timed as an author's site is built: from files written a
  // while before. A file written within two seconds of a read is read again
  // however its stamp looks (by an incremental build, and by the builder's
  // reuse of fragments it has read before), so the sources settle first.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  return site;
}

// ---- incremental builds and the watch verb ----

/// Starts argv in folder with standard output into a pipe (and env, "NAME=
/// value" texts, added to the environment); the pid and the pipe's reading
/// end, or pid -1.
std::pair<pid_t, FILE*> spawnreading(const std::vector<std::string>& argv, const fs::path& folder,
                                     const std::vector<std::string>& env = {}) {
  int ends[2];
  if (pipe(ends) != 0) return {-1, nullptr};
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    if (chdir(folder.c_str()) != 0 || dup2(ends[1], 1) < 0) _exit(126);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    execv(args[0], args.data());
    _exit(127);
  }
  close(ends[1]);
  return {pid, fdopen(ends[0], "r")};
}

/// The next line of a child's output ("" at its end).
std::string readline(FILE* in) {
  std::string line;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    line += static_cast<char>(c);
    if (c == '\n') break;
  }
  return line;
}

/// Runs argv in folder and gives its whole standard output.
std::string runreading(const std::vector<std::string>& argv, const fs::path& folder) {
  auto [pid, in] = spawnreading(argv, folder);
  std::string out;
  if (in) {
    for (std::string line; !(line = readline(in)).empty();) out += line;
    std::fclose(in);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return out;
}

/// Nanoseconds of a file's last write, or -1 when it is missing.
int64_t mtimens(const fs::path& p) {
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void appendto(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::app);
  out << text;
}

/// Saved pages of a run's output, by their names without folder.
std::vector<std::string> savednames(const std::string& out) {
  std::vector<std::string> names;
  for (size_t at = 0; (at = out.find("Saved: ", at)) != std::string::npos; ++at) {
    size_t end = out.find('\n', at);
    std::string path = out.substr(at + 7, end - at - 7);
    names.push_back(path.substr(path.find_last_of("\\/") + 1));
  }
  return names;
}

/// Seconds from saving a page source to its page written again, for each of
/// edits saves, with the watch verb running (QS_WATCH_REBUILDS ends it).
std::vector<double> watchlatencies(const fs::path& site, int pages, int edits) {
  std::string name = pagename(1, pages);
  fs::path source = hostpath(site / "projs", name);
  fs::path page = hostpath(site / "build", name.substr(0, name.size() - 3) + ".html");
  auto [pid, in] = spawnreading({(site / "quernstow").string(), "watch", "site.txt"}, site,
                                {"QS_WATCH_REBUILDS=" + std::to_string(edits)});
  std::vector<double> seconds;
  if (!in) return seconds;
  auto untilwatching = [&] {
    for (std::string line; !(line = readline(in)).empty();)
      if (line.find("Watching for changes") != std::string::npos) return true;
    return false;
  };
  for (int k = 0; k < edits && untilwatching(); ++k) {
    int64_t before = mtimens(page);
    appendto(source, "<p>edit " + std::to_string(k) + "</p>\n");
    auto start = std::chrono::steady_clock::now();
    auto waited = [&] { return std::chrono::steady_clock::now() - start; };
    while (mtimens(page) == before && waited() < std::chrono::seconds(30))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    seconds.push_back(std::chrono::duration<double>(waited()).count());
  }
  while (!readline(in).empty()) {
  }
  std::fclose(in);
  int status = 0;
  waitpid(pid, &status, 0);
  return seconds;
}

void setincremental(const fs::path& site, bool on) {
  if (on)
    writefile(site / "quernstow.cfg", "incremental()\n");
  else
    fs::remove(site / "quernstow.cfg");
}

/// Per round: a fresh full build, a fresh build with incremental() that
/// makes the records, and a rebuild with nothing changed. Then one change
/// to the fragment ten pages include, the record file's size, and the
/// watch verb's time from a save to the page written.
void incrementalfigures(const Setup& s, int pages) {
  fs::path site = preparesite(s, pages, true);
  std::vector<Run> fresh, freshinc, nochange;
  std::vector<double> ratio;
  auto timed = [&](bool incremental, bool clear, std::vector<Run>& into) {
    if (clear) fs::remove_all(site / "build");
    setincremental(site, incremental);
    std::system("sync");
    into.push_back(run(buildercommand(site), site));
  };
  for (int k = 0; k < s.rounds; ++k) {
    timed(false, true, fresh);
    timed(true, true, freshinc);
    timed(true, false, nochange);
    ratio.push_back(nochange.back().wall / fresh.back().wall);
  }
  auto row = [&](const char* what, const std::vector<Run>& runs) {
    std::vector<double> w, c;
    long rss = 0;
    for (const Run& r : runs) {
      w.push_back(r.wall);
      c.push_back(r.cpu);
      rss = std::max(rss, r.rsskb);
    }
    std::printf("| %-31s | %6d | %7.3f | %7.3f | %7.1f |\n", what, pages, median(w), median(c),
                rss / 1024.0);
    return rss;
  };
  std::printf("| run                             |  pages |  wall s |   CPU s | RSS MiB |\n");
  std::printf("|---|---:|---:|---:|---:|\n");
  long plainrss = row("fresh full build", fresh);
  long freshincrss = row("fresh build with incremental()", freshinc);
  long nochangerss = row("rebuild, nothing changed", nochange);
  std::printf(
      "\nNo-change rebuild / fresh full build (median of the paired ratios): %.1f%%\n"
      "Peak memory above the full build's: fresh incremental %+.1f MiB, no-change %+.1f MiB\n",
      100 * median(ratio), (freshincrss - plainrss) / 1024.0, (nochangerss - plainrss) / 1024.0);

  writefile(site / "projs/site/inc/extra.sd", "<aside>extra, second</aside>\n");
  setincremental(site, true);
  std::string out = runreading({(site / "quernstow").string(), "site.txt"}, site);
  std::vector<std::string> saved = savednames(out);
  std::string names;
  for (const std::string& n : saved) names += (names.empty() ? "" : " ") + n;
  size_t summary = out.rfind("Rebuilt:");
  std::printf("One change to the fragment that %d pages include: %zu saved (%s); %s",
              pages / 10 ? 10 : pages, saved.size(), names.c_str(),
              summary == std::string::npos ? "no summary\n" : out.substr(summary).c_str());
  std::printf("Record file: %.2f MiB\n",
              fs::file_size(site / "build/site/quernstow.records") / 1048576.0);

  std::vector<double> latency = watchlatencies(site, pages, 5);
  if (!latency.empty())
    std::printf("Watch, save to page written: median %.3f s, longest %.3f s (%zu saves)\n",
                median(latency), *std::max_element(latency.begin(), latency.end()), latency.size());
  std::fflush(stdout);
  fs::remove_all(site);
}

std::vector<int> parsesizes(const std::string& text) {
  std::vector<int> r;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) r.push_back(std::atoi(item.c_str()));
  return r;
}

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: qs_sitebench --builder PATH --floor PATH [--work DIR] [--rounds R]\n"
               "                    [--sizes 1000,10000] [--big] [--no-strace]\n"
               "       qs_sitebench --builder PATH --incremental [--work DIR] [--rounds R]\n"
               "                    [--sizes 10000] [--big]\n"
               "       qs_sitebench --generate N DIR\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  Setup s;
  s.work = fs::temp_directory_path() / "qs-sitebench";
  std::vector<int> sizes;
  bool big = false;
  for (int k = 1; k < argc; ++k) {
    std::string a = argv[k];
    auto next = [&]() -> std::string {
      if (k + 1 >= argc) usage();
      return argv[++k];
    };
    if (a == "--builder")
      s.builder = fs::absolute(next());
    else if (a == "--floor")
      s.floor = fs::absolute(next());
    else if (a == "--work")
      s.work = fs::absolute(next());
    else if (a == "--rounds")
      s.rounds = std::max(1, std::atoi(next().c_str()));
    else if (a == "--sizes")
      sizes = parsesizes(next());
    else if (a == "--big")
      big = true;
    else if (a == "--no-strace")
      s.strace = false;
    else if (a == "--incremental")
      s.incremental = true;
    else if (a == "--generate") {
      int pages = std::atoi(next().c_str());
      generatesite(fs::absolute(next()), pages);
      return 0;
    } else
      usage();
  }
  if (s.builder.empty() || (s.floor.empty() && !s.incremental)) usage();
  fs::create_directories(s.work);
  if (sizes.empty())
    sizes = s.incremental ? std::vector<int>{10000} : std::vector<int>{1000, 10000};
  if (big) sizes.push_back(50000);
  if (s.incremental) {
    std::printf("Incremental builds: medians of %d rounds.\n\n", s.rounds);
    for (int pages : sizes) incrementalfigures(s, pages);
    return 0;
  }

  std::printf(
      "Medians of %d alternated rounds; ratios are medians of the paired ratios\n"
      "builder/floor. Floor: --reread --crlf (fresh), plus --bak-unlink (rebuild).\n\n",
      s.rounds);
  std::printf(
      "| build   |  pages |  wall s |   CPU s | RSS MiB |  pages/s | floor wall | floor CPU "
      "| floor RSS | wall ratio | CPU ratio |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  std::vector<std::pair<int, double>> cpu;
  std::vector<std::string> notes;
  for (int pages : sizes) {
    fs::path site = preparesite(s, pages);
    Summary fresh = summarize(measure(s, site, false));
    printrow("fresh", pages, fresh);
    cpu.emplace_back(pages, fresh.cpu);
    Summary rebuild = summarize(measure(s, site, true));
    printrow("rebuild", pages, rebuild);
    if (s.strace && pages == sizes.front()) {
      fs::remove_all(site / "build");
      fs::remove_all(site / "floorout");
      long b = syscalls(buildercommand(site), site);
      long f = syscalls(floorcommand(s, site, false), site);
      if (b > 0 && f > 0) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "System calls, fresh build of %d pages (strace -c -f): builder %ld (%.1f per "
                      "page), floor %ld (%.1f per page), ratio %.2fx",
                      pages, b, double(b) / pages, f, double(f) / pages, double(b) / f);
        notes.push_back(line);
      }
    }
    fs::remove_all(site);
  }
  std::printf("\n");
  for (size_t k = 1; k < cpu.size(); ++k) {
    double pagegrowth = double(cpu[k].first) / cpu[0].first;
    double cpugrowth = cpu[k].second / cpu[0].second;
    std::printf(
        "CPU growth, fresh, %d -> %d pages: x%.2f for x%.1f pages (%.2fx the page growth)\n",
        cpu[0].first, cpu[k].first, cpugrowth, pagegrowth, cpugrowth / pagegrowth);
  }
  for (const std::string& n : notes) std::printf("%s\n", n.c_str());
  return 0;
}
