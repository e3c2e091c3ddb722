#include "engine/pagebuild.h"

#include <new>
#include <optional>

#include "engine/incremental.h"
#include "engine/interpreter.h"
#include "engine/pagetext.h"
#include "engine/scanner.h"
#include "files/confine.h"
#include "files/disk.h"
#include "files/folders.h"
#include "files/outputname.h"
#include "files/paths.h"
#include "files/remote.h"
#include "files/sources.h"
#include "foundation/console.h"
#include "foundation/defaults.h"
#include "foundation/errorreport.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "foundation/inputlog.h"
#include "foundation/text.h"
#include "platform/host.h"
#include "platform/watch.h"

namespace qs {

namespace {

/// The delimiters setting; the compiled-in pair when none is stored.
Delimiters currentdelimiters() {
  return defaults::orfallback(facts().settings.delimiters.first(), defaults::kDelimiters);
}

/// Inclusions nested deeper than this are refused: each level costs stack,
/// and the smallest stack the program runs on (1 MiB, the Windows default)
/// must hold the deepest chain with room to spare.
constexpr size_t kMaxNesting = 200;
/// The longest path the path operations take.
constexpr size_t kMaxPath = 255;

/// A name too long for a path is as good as missing.
bool nametoolong(const RuntimeError& e) {
  return e.code() == err::kPathTooLong || e.code() == err::kSystemBase + 206;
}

/// The message of a source that cannot be found.
void notfound(std::string_view name) {
  qwrite(formattext("Either the file does not exist or I could not find the handler for:\n%\n\n",
                    {name}));
}

/// Runs one step of a page build. A run-time error it raises (a name too
/// long, a page over its size limit) or memory running out is reported for
/// the page, which then counts as failed; the run goes on with the next one.
template <class Step>
bool guarded(std::string_view name, Step step) {
  try {
    return step();
  } catch (const RuntimeError& e) {
    if (nametoolong(e)) {
      notfound(name);
      return false;
    }
    error(e);
    return false;
  } catch (const std::bad_alloc&) {
    error(RuntimeError(err::kPageNoMemory, "pagebuild", 1));
    return false;
  }
}

/// The text of a source; a run-time error while reading is reported (naming
/// the frame already pushed) and counts as a failure.
std::optional<std::string> readsource(FolderWalk& folders, const std::string& name,
                                      const std::string& resolved) {
  try {
    return getfile_str(folders, name, resolved);
  } catch (const RuntimeError& e) {
    if (nametoolong(e)) {
      notfound(resolved);
      return std::nullopt;
    }
    error(e);
    return std::nullopt;
  }
}

/// Reads and expands one page into the accumulator; false when reading or
/// expanding failed.
bool expandpage(BuildRun& run, const std::string& pagename) {
  std::string resolved = getproperfn(Side::Source, pagename);
  resetpage(run.page, resolved, isremote(resolved));
  std::optional<std::string> text = readsource(run.folders, pagename, resolved);
  if (!text) return false;
  Delimiters d = currentdelimiters();
  SourceIncluder includer(run);
  return stream_toks(run.page, *text, d.open, d.close, includer);
}

/// The unlisted pass never replaces a page this run wrote or kept: the
/// clash is reported with both sources.
bool clashes(BuildRun& run, const std::string& file, std::string_view pagename) {
  if (!run.buildingunlisted) return false;
  if (IncrementalBuild* incremental = IncrementalBuild::active())
    incremental->addkept(run.writtenpage);
  auto earlier = run.writtenpage.find(uppercase(file));
  if (earlier == run.writtenpage.end()) return false;
  qwrite(formattext("Not saved: % from % would replace the page built from % in this run\n",
                    {file, pagename, earlier->second}));
  return true;
}

/// Reads, expands and saves one page; false when reading or expanding failed.
bool buildpage(BuildRun& run, const std::string& pagename) {
  std::string outname, file;
  if (!guarded(pagename, [&] {
        if (!expandpage(run, pagename)) return false;
        outname = getproperfnorurl(pagename);
        file = savedname(outname);
        return true;
      }))
    return false;
  if (clashes(run, file, pagename)) return true;
  saveas(run.folders, outname, run.page.accumulator);
  run.writtenpage.emplace(uppercase(file), pagename);
  return true;
}

/// Inserts text unchanged when resolved is a direct file (then fills its
/// extension placeholders), else expands it; false when the expansion fails.
bool insert_direct_or_stream_toks(BuildRun& run, const std::string& resolved, std::string_view text,
                                  std::string_view start, std::string_view end) {
  PageState& page = run.page;
  SourceIncluder includer(run);
  std::string ext = splitext(resolved).ext;
  if (isdirectextension(ext)) {
    addtocurrstream(page, text);
    changespecialvar(page, ext);
    return true;
  }
  return stream_toks(page, text, start, end, includer);
}

/// Removes the frame that this inclusion pushed: the first from the top
/// whose file is resolved.
void popframe(PageState& page, const std::string& resolved) {
  page.currstreamfile.removefirst([&](const Frame& f) { return f.file == resolved; });
}

/// Steps of one inclusion after the circularity test; the flag, seen file and
/// frame are in place.
bool expandinclusion(BuildRun& run, const std::string& name, const std::string& resolved) {
  std::optional<std::string> text = readsource(run.folders, name, resolved);
  if (!text) return false;
  Delimiters d = currentdelimiters();
  if (!insert_direct_or_stream_toks(run, resolved, *text, d.open, d.close)) return false;
  checkifinsertionswerepresent(run.page, resolved);
  return true;
}

/// Whether text fetched from an address may include resolved: another
/// address, or a file inside the fragment folder (also once every "!" is
/// gone, as the later readers take it).
bool fetchedmayinclude(const std::string& resolved) {
  if (isremote(resolved)) return true;
  std::string fragments = verifyfile(Side::Build, getfoldernm(Side::Source));
  return liesinside(resolved, fragments) && liesinside(str_replace(resolved, "!", ""), fragments);
}

/// The resolved name of an inclusion; nothing (after the missing-source
/// message) when the name is too long to resolve or to be a path.
std::optional<std::string> resolveinclusion(const std::string& name) {
  try {
    std::string resolved = getproperfn(Side::Source, name);
    if (resolved.size() <= kMaxPath || isremote(resolved)) return resolved;
  } catch (const RuntimeError& e) {
    if (!nametoolong(e)) throw;
  }
  notfound(name);
  return std::nullopt;
}

}  // namespace

void resetpage(PageState& page, const std::string& resolved, bool fetched) {
  page = {};
  page.seenfile.pushfront(resolved);
  page.currstreamfile.pushfront(Frame{resolved, {}, fetched});
}

void processfiles2(BuildRun& run, const Slist& pages) {
  for (const std::string& page : pages) process_main_sd(run, page);
}

void process_main_sd(BuildRun& run, const std::string& pagename) {
  // An interrupt (watch mode) lets the page in progress finish, no more.
  if (platform::interrupted()) return;
  IncrementalBuild* incremental = IncrementalBuild::active();
  if (!incremental) {
    if (!buildpage(run, pagename)) reportfailure(formattext("Could not process: %\n", {pagename}));
    return;
  }
  if (incremental->uptodate(pagename)) return;
  InputLog log;
  bool ok;
  {
    platform::ScopedHost recording(log);
    ok = buildpage(run, pagename);
  }
  if (!ok) reportfailure(formattext("Could not process: %\n", {pagename}));
  incremental->built(pagename, log, ok);
}

void saveas(FolderWalk& folders, std::string_view outname, std::string_view content) {
  // Saving is the build's output, not an input of the page.
  InputLog::Pause pause;
  std::string file = savedname(outname);
  if (!liesinside(file, projectfolder(getfoldernm(Side::Build)))) {
    qwrite(formattext("Not saved: % lies outside the build folder of the project\n", {file}));
    return;
  }
  if (!folders.mkalldirs(file)) return;
  // Said once the page is in place whole, so that the line never names a
  // page that a failure left unwritten.
  savetext(file, content);
  qwrite(formattext("Saved: %\n", {file}));
}

bool SourceIncluder::include(const std::string& name, const BindingList& bindings) {
  return process_rest_sd(run_, name, bindings);
}

bool process_rest_sd(BuildRun& run, const std::string& name, const BindingList& bindings) {
  PageState& page = run.page;
  if (page.hasnoinsertions.size() >= kMaxNesting) {
    qwrite(formattext("Nesting too deep: % would be included more than % levels deep\n",
                      {name, static_cast<int32_t>(kMaxNesting)}));
    return false;
  }
  std::optional<std::string> resolved = resolveinclusion(name);
  if (!resolved) return false;
  const Frame* top = page.currstreamfile.first();
  bool fetched = top && top->fetched;
  if (fetched && !fetchedmayinclude(*resolved)) {
    notfound(*resolved);
    return false;
  }
  if (!shouldnothaveseen(page, *resolved)) return false;
  page.hasnoinsertions.push_back(true);
  page.seenfile.pushfront(*resolved);
  page.currstreamfile.pushfront(Frame{*resolved, bindings, fetched || isremote(*resolved)});
  bool included = expandinclusion(run, name, *resolved);
  // The flag and the frame belong to this inclusion alone, also when it
  // failed: a frame left behind would take the including source's later
  // bindings and name the wrong source in its warnings.
  page.hasnoinsertions.pop_back();
  popframe(page, *resolved);
  return included;
}

bool shouldnothaveseen(PageState& page, const std::string& resolved) {
  if (isdirectextension(splitext(resolved).ext)) return true;
  if (page.noinsertionshere.contains(resolved)) return true;
  if (!page.seenfile.contains(resolved)) {
    page.seenfile.pushfront(resolved);
    return true;
  }
  qwrite(formattext("Circular logic: % was used earlier. Cannot include it again\n", {resolved}));
  return false;
}

void checkifinsertionswerepresent(PageState& page, const std::string& resolved) {
  if (!page.hasnoinsertions.empty() && page.hasnoinsertions.back())
    page.noinsertionshere.append(resolved);
}

}  // namespace qs
