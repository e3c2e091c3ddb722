// The free functions of the host layer: each forwards to the host in place.
// A system failure leaves here with the operation and the path it failed on
// as its context, whichever host raised it, so that every report can say
// what failed.
#include "platform/host.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "foundation/error.h"

namespace qs::platform {

namespace {

Host*& installed() {
  static Host* host = nullptr;
  return host;
}

/// Runs call; a run-time error leaving it gets "<what> <path>" as its
/// context unless a deeper layer already gave one.
template <typename Call>
auto named(std::string_view what, std::string_view path, Call call) -> decltype(call()) {
  try {
    return call();
  } catch (RuntimeError& e) {
    if (e.context().empty()) e.setcontext(std::string(what) + " " + std::string(path));
    throw;
  }
}

std::string pair(std::string_view from, std::string_view to) {
  return std::string(from) + " to " + std::string(to);
}

}  // namespace

Host& systemhost() {
  // Made on first use and never destroyed: it must outlive every caller,
  // static ones included.
  static Host* host = newsystemhost().release();
  return *host;
}

Host& currenthost() {
  Host* h = installed();
  return h ? *h : systemhost();
}

ScopedHost::ScopedHost(Host& host) : previous_(installed()) {
  installed() = &host;
}

ScopedHost::~ScopedHost() {
  installed() = previous_;
}

void init(int argc, char** argv) {
  currenthost().init(argc, argv);
}

std::string commandline() {
  return currenthost().commandline();
}

void writeout(std::string_view bytes) {
  currenthost().writeout(bytes);
}

void flushout() {
  currenthost().flushout();
}

int readchar() {
  return currenthost().readchar();
}

std::string exepath() {
  return currenthost().exepath();
}

std::string workfolder() {
  return currenthost().workfolder();
}

std::string drivefolder(char drive) {
  return currenthost().drivefolder(drive);
}

int processid() {
  return currenthost().processid();
}

std::optional<std::string> getenv(std::string_view name) {
  return currenthost().getenv(name);
}

LocalTime now() {
  return currenthost().now();
}

std::vector<Entry> listfolder(std::string_view folder) {
  return named("listing", folder, [&] { return currenthost().listfolder(folder); });
}

std::optional<Entry> stat(std::string_view path) {
  return named("looking up", path, [&] { return currenthost().stat(path); });
}

std::vector<std::optional<Entry>> statmany(const std::vector<std::string_view>& paths) {
  return currenthost().statmany(paths);
}

std::vector<std::string> listfiles(std::string_view folder) {
  return named("listing", folder, [&] { return currenthost().listfiles(folder); });
}

std::vector<std::optional<std::vector<std::string>>> listmany(
    const std::vector<std::string_view>& folders) {
  return currenthost().listmany(folders);
}

void makefolder(std::string_view path) {
  named("creating the folder", path, [&] { currenthost().makefolder(path); });
}

void removefile(std::string_view path) {
  named("removing", path, [&] { currenthost().removefile(path); });
}

void renamefile(std::string_view from, std::string_view to) {
  named("renaming", pair(from, to), [&] { currenthost().renamefile(from, to); });
}

void copyfile(std::string_view from, std::string_view to) {
  named("copying", pair(from, to), [&] { currenthost().copyfile(from, to); });
}

std::string readfile(std::string_view path) {
  return named("reading", path, [&] { return currenthost().readfile(path); });
}

std::unique_ptr<FileView> readview(std::string_view path) {
  return named("reading", path, [&] { return currenthost().readview(path); });
}

namespace {

class OwnedView final : public FileView {
 public:
  explicit OwnedView(std::string bytes) : text_(std::move(bytes)) { bytes_ = text_; }

 private:
  std::string text_;
};

}  // namespace

std::unique_ptr<FileView> ownedview(std::string bytes) {
  return std::make_unique<OwnedView>(std::move(bytes));
}

void writefile(std::string_view path, std::string_view bytes) {
  named("writing", path, [&] { currenthost().writefile(path, bytes); });
}

std::optional<UnnamedId> writeunnamed(std::string_view path, std::string_view bytes) {
  return named("writing", path, [&] { return currenthost().writeunnamed(path, bytes); });
}

void linkunnamed(UnnamedId file, std::string_view path) {
  named("writing", path, [&] { currenthost().linkunnamed(file, path); });
}

void dropunnamed(UnnamedId file) {
  currenthost().dropunnamed(file);
}

std::optional<LockId> lockfile(std::string_view path, int waitms) {
  return named("locking", path, [&] { return currenthost().lockfile(path, waitms); });
}

void unlockfile(LockId lock) {
  currenthost().unlockfile(lock);
}

int runchild(std::string_view commandline, bool direct) {
  return named("starting", commandline,
               [&] { return currenthost().runchild(commandline, direct); });
}

void exitprocess(int code) {
  currenthost().exitprocess(code);
  std::abort();  // not reached: the compiler cannot see through the call
}

}  // namespace qs::platform
