// Fuzz target for the whole build: each input becomes a settings file, a
// project file and a handful of page sources, and the program builds them
// (or runs a verb) in the folder of this executable, as an installation.
//
// Safety of the run: the executable is started from a temporary folder of
// its own (scripts/test.sh copies it there), so every folder beside it is
// that folder's; settings that would move the fragment or build folder are
// dropped; and no child program is ever started (posix_spawn is wrapped at
// link time), so a handler template cannot run or hang anything.
//
// Input layout: byte 0 chooses the options and the verb; the rest is split
// at each byte 0xFF into the settings file, the project file and the pages
// site\p0.sd, site\p1.txt, site\inc\p2.sd, site\p3.md, site\p4.html.
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/driver.h"
#include "foundation/error.h"
#include "foundation/factstore.h"
#include "platform/host.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

extern "C" {
// No child program starts during fuzzing: every start fails as a missing
// program would.
int __wrap_posix_spawn(pid_t*, const char*, const posix_spawn_file_actions_t*,
                       const posix_spawnattr_t*, char* const[], char* const[]) {
  return ENOENT;
}
int __wrap_posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*,
                        const posix_spawnattr_t*, char* const[], char* const[]) {
  return ENOENT;
}
}

namespace {

constexpr const char* kPages[] = {"p0.sd", "p1.txt", "inc/p2.sd", "p3.md", "p4.html"};
constexpr const char* kVerbs[] = {"", "clean ", "empty ", "copy "};

/// The folder of this executable: the installation of the fuzzed runs.
fs::path home() {
  static const fs::path h = fs::canonical("/proc/self/exe").parent_path();
  return h;
}

void write(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Settings lines that would move the fragment or build folder go: they
/// could point anywhere on the machine.
std::string safesettings(std::string_view text) {
  std::string out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(start, nl - start);
    if (line.find("folder") == std::string_view::npos) out.append(line).append("\n");
    start = nl + 1;
  }
  return out;
}

std::vector<std::string_view> split(std::string_view data) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= data.size(); ++i) {
    if (i < data.size() && static_cast<unsigned char>(data[i]) != 0xFF) continue;
    parts.push_back(data.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

/// Empties the installation's folders and lays out this input.
void layout(const std::vector<std::string_view>& parts) {
  fs::path h = home();
  for (const char* d : {"projs", "build", "cache", "work"}) {
    std::error_code ec;
    fs::permissions(h / d, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(h / d, ec);
    fs::create_directories(h / d);
  }
  if (parts.size() > 0) write(h / "work/quernstow.cfg", safesettings(parts[0]));
  write(h / "work/site.txt", parts.size() > 1 ? parts[1] : std::string_view("root(\"site\")"));
  for (size_t i = 2; i < parts.size() && i - 2 < std::size(kPages); ++i)
    write(h / "projs/site" / kPages[i - 2], parts[i]);
}

void runonce(uint8_t choice) {
  std::string options;
  if (choice & 1) options += "-q ";
  if (choice & 2) options += "-r ";
  std::string args = options + kVerbs[(choice >> 2) & 3] + "site.txt";
  std::string exe = (home() / "build_fuzz").string();
  std::vector<std::string> words{exe};
  size_t start = 0;
  while (start < args.size()) {
    size_t sp = args.find(' ', start);
    if (sp == std::string::npos) sp = args.size();
    if (sp > start) words.push_back(args.substr(start, sp - start));
    start = sp + 1;
  }
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  qs::resetfacts();
  // A host of its own for each input, as for a new process: nothing the
  // previous input's run learnt of the disk carries over.
  std::unique_ptr<qs::platform::Host> host = qs::platform::newsystemhost();
  qs::platform::ScopedHost scope(*host);
  qs::platform::init(static_cast<int>(words.size()), argv.data());
  try {
    qs::processfiles();
  } catch (const qs::RuntimeError&) {
    // An unexpected-error report ends a real run; here the next input runs.
  }
  qs::platform::flushout();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view all(reinterpret_cast<const char*>(data), size);
  layout(split(all.substr(1)));
  fs::current_path(home() / "work");
  runonce(static_cast<uint8_t>(all[0]));
  return 0;
}

#ifdef QS_FUZZ_DRIVER
// Without libFuzzer: a bounded random driver. It mutates the seed inputs
// (flipped, inserted and deleted bytes, pieces of the instruction syntax)
// for the time given as -max_total_time=N, keeping the input being tried in
// "current-input" beside the executable so that a crash leaves it behind.
#include <chrono>
#include <iterator>
#include <random>

namespace {

constexpr std::string_view kPieces[] = {"[[",    "]]",       "i(\"",
                                        "v(\"",  "in(\"",    "\")",
                                        "\\\\",  "..",       "site\\\\",
                                        "~~<%>", "%999999s", "https://h/?file=",
                                        "\xff",  "g(\"",     std::string_view("\0", 1)};

std::string mutate(std::string input, std::mt19937& rng) {
  int steps = 1 + static_cast<int>(rng() % 8);
  for (int s = 0; s < steps; ++s) {
    size_t at = input.empty() ? 0 : rng() % (input.size() + 1);
    switch (rng() % 4) {
      case 0:
        if (at < input.size()) input[at] = static_cast<char>(rng());
        break;
      case 1:
        input.insert(at, 1, static_cast<char>(rng()));
        break;
      case 2:
        if (at < input.size()) input.erase(at, 1 + rng() % 8);
        break;
      default:
        input.insert(at, kPieces[rng() % std::size(kPieces)]);
        break;
    }
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  long seconds = 60;
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a.starts_with("-max_total_time=")) seconds = std::stol(std::string(a.substr(16)));
    if (a.starts_with("-") || !fs::is_directory(a)) continue;
    for (const auto& e : fs::directory_iterator(a)) {
      std::ifstream in(e.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  if (seeds.empty()) seeds.push_back(std::string(1, '\0'));
  std::mt19937 rng(12345);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  long runs = 0;
  fs::path current = home() / "current-input";
  while (std::chrono::steady_clock::now() < end) {
    std::string input = mutate(seeds[rng() % seeds.size()], rng);
    write(current, input);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    ++runs;
  }
  fs::remove(current);
  std::fprintf(stderr, "Done %ld runs in %ld second(s)\n", runs, seconds);
  return 0;
}
#endif
