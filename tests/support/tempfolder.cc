/*
 * Creates one temporary folder with a fresh random name and maps folder-relative names to host
 * paths and to drive-letter, backslash paths. Every file helper resolves its name through host().
 * The destructor passes an error_code to every filesystem call, so it never throws.
 */
#include "tests/support/tempfolder.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace qs::testing {

TempFolder::TempFolder(std::string_view prefix) {
  std::random_device rd;
  // create_directory returns false when the name already exists, so a clashing random number just
  // draws another; any other failure throws.
  do root_ = fs::temp_directory_path() / (std::string(prefix) + std::to_string(rd()));
  while (!fs::create_directory(root_));
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Read-only entries must be made writable again before removal.
  for (auto& e : fs::recursive_directory_iterator(root_, ec))
    fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
  fs::remove_all(root_, ec);
}

std::string TempFolder::win(std::string_view rel) const {
  std::string s = root_.string() + "/" + std::string(rel);
  for (char& c : s)
    if (c == '/') c = '\\';
  // Example: root /tmp/qs-test-42 and rel a/b give C:\tmp\qs-test-42\a\b; an empty rel leaves a
  // trailing backslash.
  return s.starts_with('\\') ? "C:" + s : s;
}

void TempFolder::write(std::string_view rel, std::string_view text) const {
  fs::create_directories(host(rel).parent_path());
  std::ofstream(host(rel), std::ios::binary) << text;
}

void TempFolder::mkdir(std::string_view rel) const {
  fs::create_directories(host(rel));
}

std::string TempFolder::read(std::string_view rel) const {
  std::ifstream in(host(rel), std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool TempFolder::exists(std::string_view rel) const {
  return fs::exists(host(rel));
}

void TempFolder::touch(std::string_view rel, int offsetseconds) const {
  fs::last_write_time(host(rel),
                      fs::file_time_type::clock::now() + std::chrono::seconds(offsetseconds));
}

void TempFolder::setreadonly(std::string_view rel, bool readonly) const {
  auto w = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(host(rel), w, readonly ? fs::perm_options::remove : fs::perm_options::add);
}

}  // namespace qs::testing
