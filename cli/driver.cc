/*
 * Runs one invocation from the raw command line. The program name is cut off and the settings are
 * loaded, then -q, -r and -h are taken out of the text in that order, each recording its effect in
 * the fact store or a flag, and what remains names the project. With -h and a project that loads,
 * only its notes are written; otherwise the rest goes on to the verb or the build. runprogram
 * turns an error that escapes into a printed report and an exit status.
 */
#include "cli/driver.h"

#include <new>

#include "cli/project.h"
#include "cli/sequence.h"
#include "cli/settings.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "foundation/text.h"
#include "platform/platform.h"

namespace qs {

namespace {

constexpr std::string_view kVersion = "0.5.8";

constexpr std::string_view kBanner =
    "Quernstow static page builder. Version: %\n"
    "Assembles web pages from fragment files into the build folder.\n"
    "Run it without arguments for the usage text.\n"
    "\n";

// usage writes these one by one; the last element has no line feed because it is the prompt before
// the wait for ENTER.
constexpr std::string_view kUsage[] = {
    "Usage: quernstow [-h] [-q] [-r|clean|empty|copy|watch] quernstowfilename\n\n",
    "quernstowfilename = the name of an existing quernstow project file.\n",
    "This project file is mandatory and its contents must be as per quernstow instruction "
    "syntax.\n",
    "The instruction syntax, every setting and the exit statuses are described at "
    "https://quernstow.org/docs\n\n",
    "clean or empty or copy or watch are optional verbs that do the following:\n",
    "       clean = removes *.BAK files left behind in the build folder of the project.\n",
    "       empty = removes all generated files in the build folder of the project.\n",
    "       copy  = copies extra files from the project folder to the build folder.\n",
    "       watch = builds, then builds again after every change to the project, until Ctrl+C.\n",
    "If clean/empty/copy/watch is not specified, by default, quernstow will build the project.\n\n",
    "option -q will make sure nothing is written to stdout (except critical info).\n",
    "option -r will recreate missing yet needed files with placeholder content.\n\n",
    "option -h will write out the notes(...) if it was present in the project file.\n\n",
    "Press ENTER to close",
};

bool isblank(char c) {
  return c == ' ' || c == '\t';
}

size_t skipblanks(std::string_view s, size_t i) {
  while (i < s.size() && isblank(s[i])) ++i;
  return i;
}

/// The end of the program name that starts at i.
size_t skipprogramname(std::string_view s, size_t i) {
  // A quoted name ends just past its closing quote, whatever follows it; with no closing quote the
  // whole rest is the name, so the text left is empty.
  if (i < s.size() && s[i] == '"') {
    size_t close = s.find('"', i + 1);
    return close == std::string_view::npos ? s.size() : close + 1;
  }
  // An unquoted name ends at the first space only, so for "qs\t-q x.txt" the name is "qs\t-q" and
  // "x.txt" is left.
  size_t space = s.find(' ', i);
  return space == std::string_view::npos ? s.size() : space;
}

/// Settings, options, then the notes, a verb or the build. False when the
/// run cannot start: unreadable settings, or nothing left after the options.
bool startrun() {
  // The options are stripped after dodefaults, so qassert and cassert find any quiet or create
  // record the settings already stored and add no second one.
  std::string t0 = commandlinetext(platform::commandline());
  if (!dodefaults()) return false;
  bool help = false;
  std::string t3 = checkifhelp(checkifcreate(checkifquiet(t0)), help);
  std::optional<std::string> t4 = trim(t3);
  // When trim yields no text, no project was named and processfiles shows the usage text with
  // status 2.
  if (!t4) return false;
  h_clean_or_empty_or_process(*t4, help);
  return true;
}

}  // namespace

std::string commandlinetext(std::string_view full) {
  size_t i = skipblanks(full, 0);
  i = skipblanks(full, skipprogramname(full, i));
  return std::string(full.substr(i));
}

int processfiles() {
  if (!startrun()) {
    usage();
    return kStatusUsage;
  }
  // A run that started gives 1 if any failure was counted in the fact store, else 0.
  return facts().failures.get() > 0 ? kStatusFailed : kStatusDone;
}

std::string checkifquiet(std::string_view in) {
  // The match is case-sensitive and may be anywhere in the text, so "-Q" is left alone and the
  // banner is printed.
  if (!substrpos(in, "-q")) {
    banner();
    return std::string(in);
  }
  qassert();
  return str_replace(in, "-q", "");
}

void qassert() {
  // Quiet may already hold (from the settings file); one record is enough.
  if (!facts().settings.quiet.exists()) facts().settings.quiet.append({});
}

std::string checkifcreate(std::string_view in) {
  if (!substrpos(in, "-r")) return std::string(in);
  cassert();
  return str_replace(in, "-r", "");
}

void cassert() {
  // Create may already hold (from the settings file); one record is enough.
  if (!facts().settings.create.exists()) facts().settings.create.append({});
}

std::string checkifhelp(std::string_view in, bool& help) {
  if (!substrpos(in, "-h")) return std::string(in);
  help = true;
  return str_replace(in, "-h", "");
}

void h_clean_or_empty_or_process(std::string_view s, bool help) {
  // Quotes are stripped only to load the project; if it does not load, help is dropped and the
  // unstripped text goes on to the verb or the build.
  if (help && fetchorpullinproj(str_replace(s, "\"", ""))) {
    writenotes();
    return;
  }
  clean_or_empty_or_process(s);
}

void writenotes() {
  if (const Notes* notes = facts().project.notes.first()) {
    writealways("NOTES:\n");
    writealways(notes->text);
    return;
  }
  writealways(
      "Notes(...) were not present in this particular Project File. Hmm...we can't provide more "
      "help!");
}

void banner() {
  qwrite(formattext(kBanner, {kVersion}));
}

void usage() {
  for (std::string_view line : kUsage) qwrite(line);
  // Console input is line-buffered, so one character waits for ENTER; a
  // closed input ends the wait at once.
  platform::flushout();
  platform::readchar();
}

std::string unexpectederrorreport(const RuntimeError& e) {
  return formattext("\nPROGRAM ERROR. Module:% Pos:%\n Message:%\n",
                    {e.unit(), static_cast<int32_t>(e.pos()), errormessage(e)});
}

int runprogram(int argc, char** argv) {
  platform::init(argc, argv);
  int status = kStatusDone;
  try {
    status = processfiles();
  } catch (const RuntimeError& e) {
    writealways(unexpectederrorreport(e));
    // The error's own number becomes the exit status in place of kStatusFailed.
    status = e.code();
  } catch (const std::bad_alloc&) {
    // Pages report their own; this is memory running out anywhere else.
    RuntimeError e(err::kPageNoMemory, "driver", 1);
    writealways(unexpectederrorreport(e));
    status = e.code();
  }
  // This runs after every outcome, so no output of a failed run is left in a buffer when the
  // status is returned.
  platform::flushout();
  return status;
}

}  // namespace qs
