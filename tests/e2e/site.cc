// The end-to-end fixture drives the real executable as a child of the test
// process; it is test infrastructure and runs on the POSIX host only.
#include "tests/e2e/site.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace qs::e2e {

namespace {

std::string envor(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

std::string exepath() {
  return envor("QS_E2E_EXE", QS_EXE);
}

std::string helperpath() {
  return envor("QS_E2E_HELPER", QS_HELPER);
}

std::string shellquote(std::string_view s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string readall(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

bool emulated() {
  return !envor("QS_LAUNCHER", "").empty();
}

std::string Site::exename() {
  return fs::path(exepath()).filename().string();
}

Site::Site() : Site("") {}

Site::Site(std::string_view subfolder) : top_("qs-e2e-") {
  std::string top = top_.path().string();
  root_ = subfolder.empty() ? top : top + "/" + std::string(subfolder);
  fs::create_directories(root_);
  for (const char* d : {"projs", "build", "cache", "curl", "pandoc"}) fs::create_directory(host(d));
  fs::copy_file(exepath(), host(exename()));
}

Site::~Site() = default;

std::string Site::host(std::string_view rel) const {
  return rel.empty() ? root_ : root_ + "/" + std::string(rel);
}

std::string Site::win(std::string_view rel) const {
  std::string p = host(rel);
  if (rel.empty()) p += "/";
  for (char& c : p)
    if (c == '/') c = '\\';
  return envor("QS_DRIVE", "C") + ":" + p;
}

void Site::write(std::string_view rel, std::string_view content) const {
  fs::path p = host(rel);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string Site::read(std::string_view rel) const {
  return readall(host(rel));
}

bool Site::exists(std::string_view rel) const {
  return fs::exists(host(rel));
}

void Site::remove(std::string_view rel) const {
  fs::remove_all(host(rel));
}

void Site::setreadonly(std::string_view rel, bool readonly) const {
  auto w = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(host(rel), w, readonly ? fs::perm_options::remove : fs::perm_options::add);
}

void Site::touch(std::string_view rel, int offsetseconds) const {
  fs::last_write_time(host(rel),
                      fs::file_time_type::clock::now() + std::chrono::seconds(offsetseconds));
}

void Site::installhelper(std::string_view rel) const {
  fs::path p = host(rel);
  fs::create_directories(p.parent_path());
  fs::copy_file(helperpath(), p, fs::copy_options::overwrite_existing);
}

RunResult Site::run(std::string_view args, std::string_view input, std::string_view workdir,
                    int timeoutseconds) const {
  write(".e2e-in", input);
  std::string launcher = envor("QS_LAUNCHER", "");
  std::string cmd = "cd " + shellquote(host(workdir)) + " && timeout -k 5 " +
                    std::to_string(timeoutseconds) + " " + launcher + " " +
                    shellquote(host(exename())) + " " + std::string(args) + " <" +
                    shellquote(host(".e2e-in")) + " >" + shellquote(host(".e2e-out")) + " 2>" +
                    shellquote(host(".e2e-err"));
  RunResult r;
  for (int attempt = 0;; ++attempt) {
    int raw = std::system(cmd.c_str());
    r = {read(".e2e-out"), WIFEXITED(raw) ? WEXITSTATUS(raw) : 255};
    // Wine on a loaded machine now and then fails to start a process, and
    // may say nothing about it. The program never writes to its standard
    // error, and a run that is not quiet writes the banner before anything
    // else; so a failed run that wrote nothing, and either left words on
    // standard error or should have written the banner, never ran. It is
    // started again, at most twice.
    std::string err = read(".e2e-err");
    bool unlaunched = !launcher.empty() && r.out.empty() && r.status != 0 && r.status != 124 &&
                      (!err.empty() || speaks(args));
    if (!unlaunched || attempt == 2) break;
    std::fprintf(stderr, "the launcher did not start the program (status %d): %s\n", r.status,
                 err.c_str());
  }
  remove(".e2e-in");
  remove(".e2e-out");
  remove(".e2e-err");
  return r;
}

bool Site::speaks(std::string_view args) const {
  // The banner goes unless "-q" stands anywhere in the command line or a
  // settings file the run may read says quiet.
  if (args.find("-q") != std::string_view::npos) return false;
  std::error_code ec;
  auto options = fs::directory_options::skip_permission_denied;
  for (auto it = fs::recursive_directory_iterator(root_, options, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& e = *it;
    if (e.path().filename() != "quernstow.cfg") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    if (text.find("quiet") != std::string::npos) return false;
  }
  return true;
}

int Site::start(std::string_view args) const {
  // exec, so that the id is the program's own (or its launcher's).
  std::string cmd = "cd " + shellquote(root_) + " && exec " + envor("QS_LAUNCHER", "") + " " +
                    shellquote(host(exename())) + " " + std::string(args) +
                    " </dev/null >/dev/null 2>&1";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return static_cast<int>(pid);
}

}  // namespace qs::e2e
