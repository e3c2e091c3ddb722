#pragma once
// A host that passes every call to another one. Hosts that watch or change
// a few calls (the input log of a page build, the fault-injecting host of
// the tests) derive from it and override only those, so that a new host
// call is forwarded in one place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace qs::platform {

/// Passes each call to the host it wraps, unchanged.
class ForwardingHost : public Host {
 public:
  explicit ForwardingHost(Host& inner) : inner_(inner) {}

  void init(int argc, char** argv) override;
  std::string commandline() override;
  void writeout(std::string_view bytes) override;
  void flushout() override;
  int readchar() override;
  std::string exepath() override;
  std::string workfolder() override;
  std::string drivefolder(char drive) override;
  int processid() override;
  std::optional<std::string> getenv(std::string_view name) override;
  LocalTime now() override;
  std::vector<Entry> listfolder(std::string_view folder) override;
  std::optional<Entry> stat(std::string_view path) override;
  std::vector<std::optional<Entry>> statmany(const std::vector<std::string_view>& paths) override;
  std::vector<std::string> listfiles(std::string_view folder) override;
  std::vector<std::optional<std::vector<std::string>>> listmany(
      const std::vector<std::string_view>& folders) override;
  void makefolder(std::string_view path) override;
  void removefile(std::string_view path) override;
  void renamefile(std::string_view from, std::string_view to) override;
  void copyfile(std::string_view from, std::string_view to) override;
  std::string readfile(std::string_view path) override;
  std::unique_ptr<FileView> readview(std::string_view path) override;
  void writefile(std::string_view path, std::string_view bytes) override;
  std::optional<UnnamedId> writeunnamed(std::string_view path, std::string_view bytes) override;
  void linkunnamed(UnnamedId file, std::string_view path) override;
  void dropunnamed(UnnamedId file) override;
  std::optional<LockId> lockfile(std::string_view path, int waitms) override;
  void unlockfile(LockId lock) override;
  int runchild(std::string_view commandline, bool direct) override;
  [[noreturn]] void exitprocess(int code) override;

 protected:
  /// The wrapped host, which the overrides of a derived host call in turn.
  Host& inner_;
};

}  // namespace qs::platform
