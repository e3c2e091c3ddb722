// Win32 host layer, on the system's ANSI (8-bit) interface. Windows already
// has the behaviour the rest of the program expects (drive letters, "\"
// separators, attributes, case-insensitive names, COMSPEC), so this layer
// passes paths through unchanged and reports the system's own error numbers.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "foundation/error.h"
#include "platform/codepage.h"
#include "platform/host.h"
#include "platform/stdstreams.h"

namespace qs::platform {

namespace {

constexpr const char* kUnit = "platform";

/// Raises 7000 plus the number the system gave for the last failure. The
/// position is 0 for every call, as on the other host, so that a report of
/// an uncaught system error reads the same everywhere.
[[noreturn]] void raiselast() {
  DWORD code = GetLastError();
  // The numbers the program has a message for; every other failure is a
  // general one, so that each report carries a text.
  static constexpr DWORD kKnown[] = {2, 3, 5, 19, 31, 32, 53, 67, 112, 123, 145, 183, 206};
  if (std::find(std::begin(kKnown), std::end(kKnown), code) == std::end(kKnown))
    code = ERROR_GEN_FAILURE;
  qs::raise(qs::err::kSystemBase + static_cast<int>(code), kUnit, 0);
}

/// A NUL-terminated copy for the system calls.
std::string z(std::string_view s) {
  return std::string(s);
}

/// Entries in the listing order that both hosts share.
bool listorder(const Entry& a, const Entry& b) {
  return listingless(a.name, b.name);
}

/// The last-write time in the local time zone, with the daylight-saving rule
/// of that date (as the POSIX host's localtime does).
void setlocaltime(Entry& e, const FILETIME& written) {
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&written, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    local = utc;
  e.written.year = local.wYear;
  e.written.month = local.wMonth;
  e.written.day = local.wDay;
  e.written.hour = local.wHour;
  e.written.minute = local.wMinute;
  e.written.second = local.wSecond;
}

Entry makeentry(std::string name, DWORD attributes, const FILETIME& written, DWORD sizelow) {
  Entry e{};
  e.name = std::move(name);
  e.attributes = attributes;
  e.size = sizelow;
  setlocaltime(e, written);
  return e;
}

/// The enumeration pattern for every entry of folder ("" is the current one).
std::string allpattern(std::string_view folder) {
  std::string p(folder);
  if (!p.empty() && p.back() != '\\' && p.back() != '/' && p.back() != ':') p += '\\';
  return p + "*";
}

/// The path's last step (after the last "\", "/" or ":").
std::string_view laststep(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

/// The path without final separators, so that "C:\a\sub\" names the
/// folder sub itself; a root keeps its separator.
std::string withoutfinalseparator(std::string_view path) {
  std::string p(path);
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  while (p.size() > 1 && separator(p.back()) && !(p.size() == 3 && p[1] == ':')) p.pop_back();
  return p;
}

/// The last step's name as stored on disk (its letter case), when the
/// system can say; the step as written otherwise (a drive root, say).
std::string storedname(std::string_view path) {
  std::string p = withoutfinalseparator(path);
  std::string step(laststep(p));
  if (step.empty() || step == "." || step == ".." || step.find_first_of("*?") != std::string::npos)
    return step;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(p.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return step;
  FindClose(h);
  return fd.cFileName;
}

/// Refuses to write over a read-only file, as the system does. Checked here
/// too because a file system underneath that does not enforce the attribute
/// for every user (Wine run as root, say) would otherwise let the write by.
void refusereadonly(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_ACCESS_DENIED);
    raiselast();
  }
}

/// True when path names an existing entry that is not a folder. Listing
/// such a path reports "invalid name" or "not a folder" depending on the
/// system; the listing's callers know only "the folder is missing".
bool isfile(std::string_view path) {
  DWORD attributes = GetFileAttributesA(withoutfinalseparator(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

/// The failures that mean "no such entry": the last step or a folder on
/// the way missing, or a drive or share that is not there (Wine reports a
/// share on an unknown server as a bad device type).
bool absent(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_DEV_TYPE:
    case ERROR_BAD_NET_NAME:
      return true;
    default:
      return false;
  }
}

/// Closes a handle when the scope ends, also on a raised error.
struct HandleGuard {
  HANDLE h;
  ~HandleGuard() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

/// Standard output in binary mode, so bytes go out exactly as written.
void binaryout() {
  static const bool done = [] {
    _setmode(_fileno(stdout), _O_BINARY);
    return true;
  }();
  (void)done;
}

/// A system call that fills a buffer and gives the needed size when it is
/// too small (GetModuleFileName-style calls differ and are handled there).
template <typename Call>
std::string sizedtext(Call call) {
  std::string buf(MAX_PATH, '\0');
  for (;;) {
    DWORD n = call(buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return "";
    if (n < buf.size()) return buf.substr(0, n);
    buf.assign(n + 1, '\0');
  }
}

}  // namespace

// The operations of the Win32 host. They call one another directly, never
// through the host interface.
namespace win32host {

void init(int, char**) {
  binaryout();
}

std::string commandline() {
  const char* line = GetCommandLineA();
  return line ? line : "";
}

void writeout(std::string_view bytes) {
  binaryout();
  stdstreams::writeout(bytes);
}

using stdstreams::flushout;
using stdstreams::readchar;

std::string exepath() {
  // GetModuleFileName truncates silently; a full buffer means "try larger".
  std::string buf(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) raiselast();
    if (n < buf.size()) return buf.substr(0, n);
    buf.assign(buf.size() * 2, '\0');
  }
}

std::string workfolder() {
  std::string dir = sizedtext([](char* b, DWORD n) { return GetCurrentDirectoryA(n, b); });
  if (dir.empty()) raiselast();
  return dir;
}

std::string drivefolder(char drive) {
  char root[] = {drive, ':', '\\', '\0'};
  if (GetDriveTypeA(root) == DRIVE_NO_ROOT_DIR) return "";
  // "X:" alone names the drive's current folder.
  char bare[] = {drive, ':', '\0'};
  std::string dir =
      sizedtext([&](char* b, DWORD n) { return GetFullPathNameA(bare, n, b, nullptr); });
  // Some systems end the current drive's folder with "\"; the working-folder
  // form keeps it only at a root.
  if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
  return dir;
}

int processid() {
  return static_cast<int>(GetCurrentProcessId());
}

std::optional<std::string> getenv(std::string_view name) {
  std::string key = z(name);
  SetLastError(ERROR_SUCCESS);
  std::string value =
      sizedtext([&](char* b, DWORD n) { return GetEnvironmentVariableA(key.c_str(), b, n); });
  // An empty value and a missing variable both give 0; the last error tells.
  if (value.empty() && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
  return value;
}

LocalTime now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return LocalTime{t.wYear, t.wMonth,  t.wDay,    t.wDayOfWeek,
                   t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

/// Calls each for every entry of folder, in the order the system gives
/// them. A missing folder raises 7003.
template <typename Each>
void eachentry(std::string_view folder, Each each) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(allpattern(folder).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) {
    // A drive root has no "." and "..": nothing matched is an empty folder.
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;
    SetLastError(isfile(folder) ? ERROR_PATH_NOT_FOUND : error);
    raiselast();
  }
  do {
    each(fd);
  } while (FindNextFileA(h, &fd));
  DWORD error = GetLastError();
  FindClose(h);
  if (error != ERROR_NO_MORE_FILES) {
    SetLastError(error);
    raiselast();
  }
}

std::vector<Entry> listfolder(std::string_view folder) {
  std::vector<Entry> out;
  eachentry(folder, [&](const WIN32_FIND_DATAA& fd) {
    out.push_back(
        makeentry(fd.cFileName, fd.dwFileAttributes, fd.ftLastWriteTime, fd.nFileSizeLow));
  });
  std::sort(out.begin(), out.end(), listorder);
  return out;
}

std::optional<Entry> stat(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(z(path).c_str(), GetFileExInfoStandard, &data)) {
    if (absent(GetLastError())) return std::nullopt;
    raiselast();
  }
  return makeentry(storedname(path), data.dwFileAttributes, data.ftLastWriteTime,
                   data.nFileSizeLow);
}

std::vector<std::optional<Entry>> statmany(const std::vector<std::string_view>& paths) {
  std::vector<std::optional<Entry>> out(paths.size());
  for (size_t k = 0; k < paths.size(); ++k) {
    try {
      out[k] = stat(paths[k]);
    } catch (const RuntimeError&) {
      // Left unanswered: stat, asked again, reports the failure.
    }
  }
  return out;
}

std::vector<std::string> listfiles(std::string_view folder) {
  std::vector<std::string> out;
  eachentry(folder, [&](const WIN32_FIND_DATAA& fd) {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) out.emplace_back(fd.cFileName);
  });
  return out;
}

std::vector<std::optional<std::vector<std::string>>> listmany(
    const std::vector<std::string_view>& folders) {
  std::vector<std::optional<std::vector<std::string>>> out(folders.size());
  for (size_t k = 0; k < folders.size(); ++k) {
    try {
      out[k] = listfiles(folders[k]);
    } catch (const RuntimeError&) {
      // Left unanswered: listfiles, asked again, reports the failure.
    }
  }
  return out;
}

void makefolder(std::string_view path) {
  if (!CreateDirectoryA(z(path).c_str(), nullptr)) raiselast();
}

void removefile(std::string_view path) {
  if (!DeleteFileA(z(path).c_str())) raiselast();
}

void renamefile(std::string_view from, std::string_view to) {
  if (!MoveFileA(z(from).c_str(), z(to).c_str())) raiselast();
}

void copyfile(std::string_view from, std::string_view to) {
  std::string target = z(to);
  refusereadonly(target);
  if (!CopyFileA(z(from).c_str(), target.c_str(), FALSE)) raiselast();
}

std::string readfile(std::string_view path) {
  HandleGuard f{CreateFileA(z(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (f.h == INVALID_HANDLE_VALUE) raiselast();
  // Only a file on disk is read: a device name ("CON") or a pipe would wait
  // for input, and is refused as a folder would be.
  if (GetFileType(f.h) != FILE_TYPE_DISK)
    qs::raise(qs::err::kSystemBase + ERROR_ACCESS_DENIED, kUnit, 0);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(f.h, &size)) raiselast();
  std::string text(static_cast<size_t>(size.QuadPart), '\0');
  size_t got = 0;
  while (got < text.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(f.h, text.data() + got, chunk, &n, nullptr)) raiselast();
    if (n == 0) break;  // the file shrank while being read
    got += n;
  }
  text.resize(got);
  return text;
}

void writefile(std::string_view path, std::string_view bytes) {
  // OPEN_ALWAYS and an explicit truncation: CREATE_ALWAYS refuses to replace
  // a hidden file, and a name beginning with "." is a plain file here.
  std::string target = z(path);
  refusereadonly(target);
  HandleGuard f{CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (f.h == INVALID_HANDLE_VALUE) raiselast();
  if (!SetEndOfFile(f.h)) raiselast();
  size_t put = 0;
  while (put < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - put, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(f.h, bytes.data() + put, chunk, &n, nullptr)) raiselast();
    put += n;
  }
}

int runchild(std::string_view commandline, bool direct) {
  std::string line(commandline);
  if (!direct) {
    std::string shell = getenv("COMSPEC").value_or("");
    line = commandline.empty() ? shell : shell + " /C " + line;
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION pi{};
  flushout();  // the child's output must not overtake ours
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return 0;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(pi.hProcess, &code)) code = 0;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

[[noreturn]] void exitprocess(int code) {
  flushout();
  std::exit(code);
}

// LockFileEx: the lock belongs to the open handle, so the system drops it
// when the process ends, however it ends; the handle is not inherited by
// children (they are started without inherited handles). The file is shared
// for reading, writing and deleting so that it stands in nobody's way.
std::optional<LockId> lockfile(std::string_view path, int waitms) {
  HANDLE h = CreateFileA(z(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) raiselast();
  for (int waited = 0;; waited += 50) {
    OVERLAPPED at{};
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
      return reinterpret_cast<LockId>(h);
    DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      CloseHandle(h);
      SetLastError(error);
      raiselast();
    }
    if (waited >= waitms) {
      CloseHandle(h);
      return std::nullopt;
    }
    Sleep(50);
  }
}

void unlockfile(LockId lock) {
  HANDLE h = reinterpret_cast<HANDLE>(lock);
  OVERLAPPED at{};
  UnlockFileEx(h, 0, 1, 0, &at);
  CloseHandle(h);
}

}  // namespace win32host

namespace {

class Win32Host final : public Host {
 public:
  void init(int argc, char** argv) override { win32host::init(argc, argv); }
  std::string commandline() override { return win32host::commandline(); }
  void writeout(std::string_view bytes) override { win32host::writeout(bytes); }
  void flushout() override { win32host::flushout(); }
  int readchar() override { return win32host::readchar(); }
  std::string exepath() override { return win32host::exepath(); }
  std::string workfolder() override { return win32host::workfolder(); }
  std::string drivefolder(char drive) override { return win32host::drivefolder(drive); }
  int processid() override { return win32host::processid(); }
  std::optional<std::string> getenv(std::string_view name) override {
    return win32host::getenv(name);
  }
  LocalTime now() override { return win32host::now(); }
  std::vector<Entry> listfolder(std::string_view folder) override {
    return win32host::listfolder(folder);
  }
  std::optional<Entry> stat(std::string_view path) override { return win32host::stat(path); }
  std::vector<std::optional<Entry>> statmany(const std::vector<std::string_view>& paths) override {
    return win32host::statmany(paths);
  }
  std::vector<std::string> listfiles(std::string_view folder) override {
    return win32host::listfiles(folder);
  }
  std::vector<std::optional<std::vector<std::string>>> listmany(
      const std::vector<std::string_view>& folders) override {
    return win32host::listmany(folders);
  }
  void makefolder(std::string_view path) override { win32host::makefolder(path); }
  void removefile(std::string_view path) override { win32host::removefile(path); }
  void renamefile(std::string_view from, std::string_view to) override {
    win32host::renamefile(from, to);
  }
  void copyfile(std::string_view from, std::string_view to) override {
    win32host::copyfile(from, to);
  }
  std::string readfile(std::string_view path) override { return win32host::readfile(path); }
  std::unique_ptr<FileView> readview(std::string_view path) override {
    return ownedview(win32host::readfile(path));
  }
  void writefile(std::string_view path, std::string_view bytes) override {
    win32host::writefile(path, bytes);
  }
  // Windows has no files without a name: a page is written under a
  // temporary name and renamed.
  std::optional<UnnamedId> writeunnamed(std::string_view, std::string_view) override {
    return std::nullopt;
  }
  void linkunnamed(UnnamedId, std::string_view) override {
    qs::raise(qs::err::kSystemBase + ERROR_INVALID_HANDLE, kUnit, 0);
  }
  void dropunnamed(UnnamedId) override {}
  std::optional<LockId> lockfile(std::string_view path, int waitms) override {
    return win32host::lockfile(path, waitms);
  }
  void unlockfile(LockId lock) override { win32host::unlockfile(lock); }
  int runchild(std::string_view commandline, bool direct) override {
    return win32host::runchild(commandline, direct);
  }
  [[noreturn]] void exitprocess(int code) override { win32host::exitprocess(code); }
};

}  // namespace

std::unique_ptr<Host> newsystemhost() {
  return std::make_unique<Win32Host>();
}

}  // namespace qs::platform
