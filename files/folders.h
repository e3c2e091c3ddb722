#pragma once
// Folder creation with the pending-folder list (the tomake records), owned
// by whoever runs a build and passed to the steps that make folders or run
// child programs.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/factstore.h"

namespace qs {

/// The folder walk of one run: the folders still to be made and those known
/// to exist, which spare the walk a question to the disk.
class FolderWalk {
 public:
  FolderWalk() = default;
  FolderWalk(const FolderWalk&) = delete;
  FolderWalk& operator=(const FolderWalk&) = delete;

  /// Makes sure folder (ending in "\") exists, creating missing parents
  /// first. Folders that fail to be made are queued on the pending list
  /// while the walk climbs; a walk that fails still succeeds when the folder
  /// exists.
  bool chkmkdir(std::string_view folder);
  /// Forgets which folders are known to exist (after a child program ran:
  /// it may have changed anything).
  void forget();
  /// Creates every pending folder, front to back, ignoring errors.
  void restofdirs();
  /// chkmkdir on the folder part of file.
  bool mkalldirs(std::string_view file);
  /// chkmkdir(folder) when the create setting is present; always succeeds.
  void createfolderifmissing(std::string_view folder);
  /// Mirrors every sub-folder of source into the build tree. from/to: the
  /// absolute source-tree and build-tree roots; each sub-folder path has the
  /// root at its front replaced (one that does not begin with from is
  /// skipped). A listing error is not caught.
  void createbuildfolders(std::string_view source, std::string_view from, std::string_view to);

  /// The pending folders, the next to make first.
  Many<std::string>& pending() { return tomake_; }

 private:
  bool isknown(std::string_view folder) const;
  void learn(std::string_view folder);
  bool walk(std::string_view folder);
  bool pendingstartswith(const std::vector<std::string>& chain) const;

  Many<std::string> tomake_;
  // Folders (exact texts ending in "\") that this run created or found to
  // exist.
  std::unordered_set<std::string> known_;
};

}  // namespace qs
