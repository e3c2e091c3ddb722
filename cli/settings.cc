#include "cli/settings.h"

#include "files/disk.h"
#include "files/paths.h"
#include "foundation/defaults.h"
#include "foundation/error.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "foundation/termreader.h"

namespace qs {

namespace {

void insertsettingdefaults() {
  FactStore& f = facts();
  if (!f.settings.fragmentfolder.exists())
    f.settings.fragmentfolder.append(defaults::kFragmentFolder);
  if (!f.settings.buildfolder.exists()) f.settings.buildfolder.append(defaults::kBuildFolder);
  if (!f.settings.delimiters.exists()) f.settings.delimiters.append(defaults::kDelimiters);
  if (!f.settings.mark.exists()) f.settings.mark.append(defaults::kMark);
  if (!f.settings.output.exists()) f.settings.output.append(defaults::kOutput);
}

/// The converters every installation has; they precede any handler of the
/// project file, which is loaded later.
void insertdefaulthandlers() {
  FactStore& f = facts();
  if (f.project.handler.exists()) return;
  for (const Handler& h : defaults::kHandlers) f.project.handler.append(h);
}

/// Every run starts with an empty download cache. Sub-folders are left
/// alone, and nothing here may stop the run: the folder usually exists
/// already, and a file that cannot be deleted is simply kept.
void resetcache() {
  std::string cache = formattext("%scache", {exefolder()});
  besteffort([&] { makefolder(cache); });
  std::vector<platform::Entry> entries;
  auto list = [&] { entries = listfolder(formattext("%scache\\*.*", {exefolder()}), kMaskFiles); };
  if (!besteffort(list)) return;
  for (const platform::Entry& e : entries)
    if (e.name != "." && e.name != "..") besteffort([&] { removefile(joinpath(cache, e.name)); });
}

}  // namespace

bool dodefaults() {
  bool present = fileexists(kSettingsFile);
  facts().settings = {};
  if (present) {
    try {
      loadsettingsrecords(kSettingsFile);
    } catch (const RuntimeError& e) {
      if (e.code() == err::kZeroByte)
        writeformatted("The settings file holds a zero byte and cannot be read: %\n",
                       {kSettingsFile});
      return false;
    }
  }
  insertdefaults();
  return true;
}

void insertdefaults() {
  insertsettingdefaults();
  insertdefaulthandlers();
  resetcache();
}

}  // namespace qs
