/*
 * Creates missing sources with fixed placeholder text when the create setting (-r) is on, records
 * each created path in facts().placeholderfile, and at the end prints a banner, drains that list
 * and shows the project's first note.
 */
#include "files/placeholders.h"

#include "files/confine.h"
#include "files/disk.h"
#include "files/folders.h"
#include "files/paths.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/errorreport.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"

namespace qs {

namespace {

constexpr std::string_view kPlaceholderText =
    "This is just some placeholder text. Please replace this!";
constexpr std::string_view kPlaceholderBanner =
    "\n*********\nIMPORTANT\n*********\nThe following files were created with placeholder "
    "content.\nPlease modify them as per your requirements and build again!\n\n";

}  // namespace

std::optional<std::string> placeholder(FolderWalk& folders, std::string_view path,
                                       std::string_view projectfolder) {
  if (fileexists(path) || !facts().settings.create.exists()) return std::nullopt;
  if (!liesinside(path, projectfolder)) return std::nullopt;
  if (!folders.chkmkdir(splitpath(path).folder)) return std::nullopt;
  // The path is recorded before the write, so a write that fails is still listed in the report.
  facts().placeholderfile.append(std::string(path));
  try {
    savetext(path, kPlaceholderText);
    return std::string(kPlaceholderText);
  } catch (const RuntimeError& e) {
    error(e);
    return std::nullopt;
  }
}

bool oneplaceholderfile() {
  return facts().placeholderfile.exists();
}

void writeplaceholderinfo() {
  FactStore& f = facts();
  if (oneplaceholderfile()) writealways(kPlaceholderBanner);
  // Each path is removed as it is printed, so oneplaceholderfile is false afterwards.
  while (const std::string* p = f.placeholderfile.first()) {
    std::string path = *p;
    f.placeholderfile.removefirst();
    // The path goes in as an argument, so a "%" in it prints literally.
    writeformatted("%\n", {path});
  }
  if (const Notes* n = f.project.notes.first()) writeformatted("\n%", {n->text});
}

}  // namespace qs
