#pragma once
// The host seam: every operation the program asks of an operating system, as
// one interface. The real host of the build (POSIX or Win32, chosen by the
// build) is in place from the start; a test puts another one in place for
// its scope with ScopedHost, for example a FaultHost that makes the disk
// refuse. The free functions of platform.h forward to the host in place.
//
// A host's operations never call each other through this interface (a copy
// is one copy, not a read and a write), so a wrapper that counts calls sees
// exactly what the program asked for.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace qs::platform {

/// The operations of a host; each behaves as its free function in
/// platform.h describes.
class Host {
 public:
  virtual ~Host() = default;

  virtual void init(int argc, char** argv) = 0;
  virtual std::string commandline() = 0;
  virtual void writeout(std::string_view bytes) = 0;
  virtual void flushout() = 0;
  virtual int readchar() = 0;
  virtual std::string exepath() = 0;
  virtual std::string workfolder() = 0;
  virtual std::string drivefolder(char drive) = 0;
  virtual int processid() = 0;
  virtual std::optional<std::string> getenv(std::string_view name) = 0;
  virtual LocalTime now() = 0;
  virtual std::vector<Entry> listfolder(std::string_view folder) = 0;
  virtual std::optional<Entry> stat(std::string_view path) = 0;
  virtual std::vector<std::optional<Entry>> statmany(
      const std::vector<std::string_view>& paths) = 0;
  virtual std::vector<std::string> listfiles(std::string_view folder) = 0;
  virtual std::vector<std::optional<std::vector<std::string>>> listmany(
      const std::vector<std::string_view>& folders) = 0;
  virtual void makefolder(std::string_view path) = 0;
  virtual void removefile(std::string_view path) = 0;
  virtual void renamefile(std::string_view from, std::string_view to) = 0;
  virtual void copyfile(std::string_view from, std::string_view to) = 0;
  virtual std::string readfile(std::string_view path) = 0;
  virtual std::unique_ptr<FileView> readview(std::string_view path) = 0;
  virtual void writefile(std::string_view path, std::string_view bytes) = 0;
  virtual std::optional<UnnamedId> writeunnamed(std::string_view path, std::string_view bytes) = 0;
  virtual void linkunnamed(UnnamedId file, std::string_view path) = 0;
  virtual void dropunnamed(UnnamedId file) = 0;
  virtual std::optional<LockId> lockfile(std::string_view path, int waitms) = 0;
  virtual void unlockfile(LockId lock) = 0;
  virtual int runchild(std::string_view commandline, bool direct) = 0;
  [[noreturn]] virtual void exitprocess(int code) = 0;
};

/// The real host of this build (one per process, never destroyed).
Host& systemhost();
/// Another real host of this build, knowing nothing the first one learnt
/// (a test puts one in place to start as a new process would).
std::unique_ptr<Host> newsystemhost();
/// The host in place now.
Host& currenthost();

/// Puts a host in place for the scope of this object, then puts the one
/// before back. Scopes nest.
class ScopedHost {
 public:
  explicit ScopedHost(Host& host);
  ~ScopedHost();
  ScopedHost(const ScopedHost&) = delete;
  ScopedHost& operator=(const ScopedHost&) = delete;

 private:
  Host* previous_;
};

}  // namespace qs::platform
