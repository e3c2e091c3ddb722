#pragma once
// Test support: a fresh temporary folder for one test or one run, removed
// with everything in it (read-only entries included) at the end, with paths
// both as the host names them and as the program does. Unit tests,
// end-to-end tests and the benchmark all make their folders with it.

#include <filesystem>
#include <string>
#include <string_view>

namespace qs::testing {

class TempFolder {
 public:
  /// A new folder below the system's temporary folder (TMPDIR when set),
  /// its name prefix followed by a random number.
  explicit TempFolder(std::string_view prefix = "qs-test-");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return root_; }
  /// Host path of rel inside the folder.
  std::filesystem::path host(std::string_view rel) const { return root_ / rel; }
  /// rel inside the folder as the program names it ("C:\...\rel" on a
  /// POSIX host); a rel ending in "/" gives a folder path ending in "\".
  std::string win(std::string_view rel = "") const;

  /// Writes a file byte for byte, its folders created.
  void write(std::string_view rel, std::string_view text) const;
  void mkdir(std::string_view rel) const;
  /// The file's bytes; empty when it cannot be read.
  std::string read(std::string_view rel) const;
  bool exists(std::string_view rel) const;
  /// Moves the last-write time to now plus offset seconds.
  void touch(std::string_view rel, int offsetseconds) const;
  /// Clears the write permissions (or gives them back).
  void setreadonly(std::string_view rel, bool readonly = true) const;

 private:
  std::filesystem::path root_;
};

}  // namespace qs::testing
