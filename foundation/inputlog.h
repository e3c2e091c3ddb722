#pragma once
// What one page build read. While an InputLog is in place as the host, every
// file it reads, every look-up and every folder listing is noted with a
// value that stands for what was seen (a content digest, the entry found or
// its absence, a digest of the listing). Anything whose answer no file
// holds (the clock, the environment, the process number, a child program,
// a write) marks the build volatile: its page is built again every run.
//
// The same value functions serve the check in a later run, so a recorded
// value and a fresh one compare equal exactly when the host sees the same.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/error.h"
#include "platform/forwardinghost.h"

namespace qs {

/// One input: 'R' the content of a file, 'E' the entry at a path (or its
/// absence), 'L' the names in a folder.
struct Input {
  char kind;
  std::string path;
  std::string value;
  /// For a content input: the entry its path had at the last look-up before
  /// the read, if the build made one. Taken before the bytes were, it is
  /// never newer than they are, so it may stand for the file's stamp.
  std::optional<platform::Entry> before = std::nullopt;
};

/// The value of an input as the host in place sees it now; for a call that
/// raises, its failurevalue (never equal to the value of a successful call).
std::string inputvalue(char kind, std::string_view path);
/// The value recorded for a call that raised: "!" and the error number.
std::string failurevalue(const RuntimeError& e);
/// The value recorded for the content of a file.
std::string contentvalue(std::string_view bytes);
/// The value recorded for a look-up.
std::string entryvalue(const std::optional<platform::Entry>& e);

class InputLog final : public platform::ForwardingHost {
 public:
  /// Wraps the host in place now; becomes the active log until destroyed.
  InputLog();
  ~InputLog() override;
  InputLog(const InputLog&) = delete;
  InputLog& operator=(const InputLog&) = delete;

  /// The inputs in the order first seen, each (kind, path) once.
  const std::vector<Input>& inputs() const { return inputs_; }
  bool isvolatile() const { return volatile_; }

  /// The active log, if any.
  static InputLog* active();
  /// Marks the active log volatile (no-op without one).
  static void markvolatile();
  /// Adds the content of path as an input of the active log (no-op without
  /// one): for a file a child program reads on the build's behalf.
  static void addcontent(std::string_view path);

  /// Calls made while a Pause exists are passed through unrecorded.
  class Pause {
   public:
    Pause();
    ~Pause();
    Pause(const Pause&) = delete;
    Pause& operator=(const Pause&) = delete;

   private:
    InputLog* log_;
  };

  int readchar() override;
  int processid() override;
  std::optional<std::string> getenv(std::string_view name) override;
  platform::LocalTime now() override;
  std::vector<platform::Entry> listfolder(std::string_view folder) override;
  std::optional<platform::Entry> stat(std::string_view path) override;
  std::vector<std::optional<platform::Entry>> statmany(
      const std::vector<std::string_view>& paths) override;
  std::vector<std::string> listfiles(std::string_view folder) override;
  std::vector<std::optional<std::vector<std::string>>> listmany(
      const std::vector<std::string_view>& folders) override;
  void makefolder(std::string_view path) override;
  void removefile(std::string_view path) override;
  void renamefile(std::string_view from, std::string_view to) override;
  void copyfile(std::string_view from, std::string_view to) override;
  std::string readfile(std::string_view path) override;
  std::unique_ptr<platform::FileView> readview(std::string_view path) override;
  void writefile(std::string_view path, std::string_view bytes) override;
  std::optional<platform::UnnamedId> writeunnamed(std::string_view path,
                                                  std::string_view bytes) override;
  void linkunnamed(platform::UnnamedId file, std::string_view path) override;
  int runchild(std::string_view commandline, bool direct) override;

 private:
  bool recording() const { return paused_ == 0; }
  void note(char kind, std::string_view path, std::string value,
            std::optional<platform::Entry> before = std::nullopt);
  /// A call whose outcome no input captures.
  void unrecordable() {
    if (recording()) volatile_ = true;
  }

  InputLog* previous_;
  int paused_ = 0;
  bool volatile_ = false;
  std::vector<Input> inputs_;
  std::unordered_set<std::string> keys_;  // kind + path of every input, for "each once"
  std::unordered_map<std::string, platform::Entry> looked_;  // the last file found per path
};

}  // namespace qs
