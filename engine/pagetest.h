#pragma once
// Test-only: the compiled-in settings in the (fresh) fact store and a
// temporary installation folder (projs\ and build\ inside it), with helpers
// to expand texts and build pages while capturing what they print.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "engine/pagebuild.h"
#include "engine/scanner.h"
#include "files/paths.h"
#include "foundation/factstore.h"
#include "tests/support/tempfolder.h"

namespace qs::enginetest {

/// What one expansion or build left: the accumulator and the console text.
struct Expanded {
  std::string text;
  std::string out;
};

/// Sources held in memory, for the tests of the interpreter: an inclusion
/// expands the named text with its bindings as the top frame, as the page
/// build does, and records each name it was asked for.
class MemoryIncluder final : public Includer {
 public:
  explicit MemoryIncluder(PageState& page) : page_(page) {}

  std::map<std::string, std::string> sources;
  Slist asked;

  bool include(const std::string& name, const BindingList& bindings) override {
    asked.push_back(name);
    auto it = sources.find(name);
    if (it == sources.end()) return false;
    Many<Frame>& frames = page_.currstreamfile;
    frames.pushfront(Frame{name, bindings});
    bool ok = stream_toks(page_, it->second, "[[", "]]", *this);
    frames.removefirst();
    return ok;
  }

 private:
  PageState& page_;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FactStore& f = facts();
    f.settings.fragmentfolder.append(FragmentFolder{win("projs/")});
    f.settings.buildfolder.append(BuildFolder{win("build/")});
    f.settings.delimiters.append(Delimiters{"[[", "]]"});
    f.settings.mark.append(Mark{"{{range %s }}", "{{end}}"});
    f.settings.output.append(Output{".html"});
    f.project.root.append(Root{"site\\"});
  }

  /// rel inside the temporary folder as the program names it; a rel ending
  /// in "/" gives a folder path ending in "\".
  std::string win(std::string_view rel = "") const { return folder_.win(rel); }
  /// The resolved name of a source below projs/.
  std::string src(std::string_view rel) const { return win("projs/" + std::string(rel)); }
  /// The resolved name of a source that exists nowhere: the fragment folder
  /// path taken to lie beside the executable.
  std::string missing(std::string_view rel) const { return exefolder() + src(rel); }
  std::filesystem::path host(std::string_view rel) const { return folder_.host(rel); }
  void write(std::string_view rel, std::string_view text) const { folder_.write(rel, text); }
  /// Writes a source below projs/.
  void source(std::string_view rel, std::string_view text) const {
    write("projs/" + std::string(rel), text);
  }
  std::string read(std::string_view rel) const { return folder_.read(rel); }
  bool exists(std::string_view rel) const { return folder_.exists(rel); }

  /// The build run of this test, and the page it builds.
  BuildRun& run() { return run_; }
  PageState& page() { return run_.page; }

  /// Expands text as the text of a page named page.sd (its frame and seen
  /// record in place), without saving anything.
  Expanded expand(std::string_view text, bool* ok = nullptr) {
    SourceIncluder includer(run());
    return expand(text, includer, ok);
  }
  /// The same with inclusions made by includer.
  Expanded expand(std::string_view text, Includer& includer, bool* ok = nullptr) {
    resetpage(page(), src("page.sd"), false);
    ::testing::internal::CaptureStdout();
    bool r = stream_toks(page(), text, "[[", "]]", includer);
    std::fflush(stdout);
    Expanded e{page().accumulator, ::testing::internal::GetCapturedStdout()};
    if (ok) *ok = r;
    return e;
  }

  /// Builds the listed pages and gives what they printed.
  std::string build(const Slist& pages) {
    ::testing::internal::CaptureStdout();
    processfiles2(run_, pages);
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

 private:
  qs::testing::TempFolder folder_{"qs-engine-"};
  BuildRun run_;
};

}  // namespace qs::enginetest
