// Page assembly benchmark: generates a synthetic project in a temporary
// folder (pages with many includes, nested fragments, variables, direct files
// and long runs of plain text), builds every page in-process and reports the
// time. A second series doubles the includes and the text of one page at a
// time: the engine is linear when the time per page doubles with them.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/pagebuild.h"
#include "foundation/factstore.h"
#include "tests/support/tempfolder.h"

namespace fs = std::filesystem;

namespace {

using qs::testing::TempFolder;

void writefile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

struct Shape {
  int pages;
  int includes;   // include instructions per page
  int kilobytes;  // plain text per page
};

/// The shared fragments: a header that includes a navigation fragment, a
/// fragment with its own bindings, and a direct file.
void writefragments(const fs::path& projs) {
  writefile(projs / "parts/header.sd",
            "<header>[[v(\"title\")]][[i(\"parts\\\\nav.sd\")]]</header>\n");
  writefile(projs / "parts/nav.sd", "<nav>home | news | about</nav>\n");
  writefile(projs / "parts/item.sd", "<li>[[v(\"n\")]] [[v(\"site\")]] [[v(\"!.txt!\")]]</li>\n");
  writefile(projs / "parts/note.txt", "<p>direct !.txt! text [[not expanded]]</p>\n");
}

/// One page: the header once, then includes interleaved with plain text.
std::string pagetext(const Shape& s) {
  std::string filler;
  while (filler.size() < 1024) filler += "Lorem ipsum dolor sit amet, consectetur adipiscing. ";
  std::string text = "[[p(\"title\",\"Bench\")]][[i(\"parts\\\\header.sd\")]]\n";
  int blocks = s.kilobytes > s.includes ? s.kilobytes : s.includes;
  for (int b = 0; b < blocks; ++b) {
    if (b < s.kilobytes) text += filler + "\n";
    if (b >= s.includes) continue;
    if (b % 4 == 3)
      text += "[[i(\"parts\\\\note.txt\")]]\n";
    else
      text += "[[in(\"parts\\\\item.sd\",[g(\"n\",\"" + std::to_string(b) + "\")])]]\n";
  }
  return text;
}

/// Builds a project of this shape; gives the seconds taken by the pages.
double run(const Shape& s) {
  TempFolder tmp("qs-bench-");
  fs::path projs = tmp.path() / "projs";
  writefragments(projs);
  std::string text = pagetext(s);
  qs::Slist pages;
  for (int p = 0; p < s.pages; ++p) {
    std::string name = "bench\\page" + std::to_string(p) + ".sd";
    writefile(projs / ("bench/page" + std::to_string(p) + ".sd"), text);
    pages.push_back(name);
  }
  qs::resetfacts();
  qs::FactStore& f = qs::facts();
  f.settings.quiet.append(qs::Quiet{});
  f.settings.fragmentfolder.append(qs::FragmentFolder{tmp.win("projs/")});
  f.settings.buildfolder.append(qs::BuildFolder{tmp.win("build/")});
  f.settings.delimiters.append(qs::Delimiters{"[[", "]]"});
  f.settings.mark.append(qs::Mark{"{{range %s }}", "{{end}}"});
  f.settings.output.append(qs::Output{".html"});
  f.project.root.append(qs::Root{"bench\\"});
  f.project.directfiles.append(qs::DirectFiles{{".txt"}});
  f.project.g.append(qs::Global{"site", "Bench site"});
  qs::BuildRun buildrun;
  auto start = std::chrono::steady_clock::now();
  qs::processfiles2(buildrun, pages);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

int argument(int argc, char** argv, int i, int fallback) {
  return argc > i ? std::atoi(argv[i]) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  Shape base{argument(argc, argv, 1, 100), argument(argc, argv, 2, 200),
             argument(argc, argv, 3, 200)};
  double t = run(base);
  std::printf("%d pages, %d includes and %d KB of text each: %.3f s (%.2f ms per page)\n",
              base.pages, base.includes, base.kilobytes, t, 1000.0 * t / base.pages);
  std::printf("One page as it grows (time per page should double with each row):\n");
  for (int factor = 1; factor <= 8; factor *= 2) {
    Shape one{5, 500 * factor, 500 * factor};
    double u = run(one) / one.pages;
    std::printf("  %6d includes, %6d KB: %8.2f ms\n", one.includes, one.kilobytes, 1000.0 * u);
  }
  return 0;
}
