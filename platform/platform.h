#pragma once
// The host layer: everything the program needs of an operating system, and
// nothing more. Paths here are the program's internal Windows-form texts
// ("C:\a\b", relative "a\b", "\a" on the current drive). Each function
// forwards to the host in place (host.h): the real one of the build
// (platform-posix.cc or platform-win32.cc) or one a test installed. System
// failures raise qs::RuntimeError with 7000 plus the Windows error number,
// with the operation and the path it failed on as the error's context.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qs::platform {

/// Records the process arguments (POSIX has no raw command line).
void init(int argc, char** argv);

/// The whole command line, program name first: on Windows as the system
/// gives it; on POSIX the program name, then the arguments joined by single
/// spaces.
std::string commandline();

/// Writes bytes to standard output unchanged.
void writeout(std::string_view bytes);
/// Flushes standard output (before a child starts and at exit).
void flushout();
/// Reads one character from standard input; -1 at end of input.
int readchar();

/// Full internal path of the running executable.
std::string exepath();
/// The working folder: drive, ":\" and the path, no final "\" but at a root.
std::string workfolder();
/// The current folder of a drive ("C:"), in the same form; empty when the
/// drive does not exist.
std::string drivefolder(char drive);
int processid();
/// The value of an environment variable, if set.
std::optional<std::string> getenv(std::string_view name);

/// A date and time of day to the second, ordered from the year down to the
/// second.
struct Stamp {
  int year, month, day, hour, minute, second;
  friend auto operator<=>(const Stamp&, const Stamp&) = default;
};
/// Seconds from a fixed day to stamp (proleptic Gregorian calendar), for
/// measuring the time between two stamps.
int64_t secondsof(const Stamp& stamp);

struct LocalTime {
  int year, month, day, weekday, hour, minute, second, millisecond;
  /// The same time to the second.
  Stamp stamp() const { return {year, month, day, hour, minute, second}; }
};
/// The local wall clock now.
LocalTime now();

/// One folder entry as the system reports it.
struct Entry {
  std::string name;
  uint32_t attributes;  // 1 read-only, 2 hidden, 16 folder, 32 archive
  Stamp written;        // last write, local time
  uint32_t size;        // low 32 bits
};
inline constexpr uint32_t kReadOnly = 1;
inline constexpr uint32_t kHidden = 2;
inline constexpr uint32_t kFolder = 16;
inline constexpr uint32_t kArchive = 32;

/// Every entry of a folder, "." and ".." first, then sorted by upper-cased
/// name (ties by raw bytes). A missing folder raises 7003.
std::vector<Entry> listfolder(std::string_view folder);
/// The entry at path (case-insensitive fallback per step; the name is the
/// one on disk; a final "\" names the folder itself), or nothing when the
/// last step is missing (7002), a folder on the way is (7003), or the drive
/// or share does not exist; other failures raise.
std::optional<Entry> stat(std::string_view path);
/// Many look-ups at once: per path the entry stat would give now, or
/// nothing where this call does not answer (a path that is not there
/// exactly as written, or one it cannot look at), which stat then answers.
/// Never raises. Faster than one stat per path: the paths of one folder are
/// looked at relative to it. The real hosts answer it from nothing else
/// they keep, so that it may run on a thread of its own beside other calls
/// (see LookAhead).
std::vector<std::optional<Entry>> statmany(const std::vector<std::string_view>& paths);
/// The names of the entries of a folder that are not folders (a link counts
/// as what it points to), in no set order. A missing folder raises 7003.
std::vector<std::string> listfiles(std::string_view folder);
/// Many listings at once, as statmany is for look-ups: per folder what
/// listfiles would give now, or nothing where this call does not answer (a
/// folder that is not there exactly as written, or one it cannot list),
/// which listfiles then answers. Never raises; the real hosts keep no state
/// for it, so that it may run on a thread of its own beside other calls.
std::vector<std::optional<std::vector<std::string>>> listmany(
    const std::vector<std::string_view>& folders);

/// Creates one folder; 7183 when it exists, 7003 when the parent is missing.
void makefolder(std::string_view path);
/// Deletes one file; a read-only file raises 7005.
void removefile(std::string_view path);
/// Renames (moves) a file; an existing target raises 7183.
void renamefile(std::string_view from, std::string_view to);
/// Copies a file, replacing the target; the copy keeps the source's
/// last-write time and read-only attribute. A read-only target raises 7005.
void copyfile(std::string_view from, std::string_view to);
/// The whole content of a file, byte for byte.
std::string readfile(std::string_view path);

/// The bytes of a file as they were read, unchanging while the object
/// lives whatever becomes of the file.
class FileView {
 public:
  virtual ~FileView() = default;
  std::string_view bytes() const { return bytes_; }

 protected:
  std::string_view bytes_;
};
/// What readfile gives, in memory of its own that the host makes for a
/// large file faster than a string's (see the POSIX host); raises as
/// readfile does.
std::unique_ptr<FileView> readview(std::string_view path);
/// A view that owns the bytes of a string.
std::unique_ptr<FileView> ownedview(std::string bytes);
/// Writes the whole content of a file, byte for byte, creating or truncating
/// it. A read-only file raises 7005.
void writefile(std::string_view path, std::string_view bytes);

/// A file written whole that has no name yet (an open handle).
using UnnamedId = std::intptr_t;
/// Writes bytes to a new file in the folder of path that no one can see
/// until linkunnamed gives it a name, so that a failure or a killed run
/// leaves nothing behind; nothing when the host or its file system has no
/// such files (the caller then writes under a temporary name). A failure
/// raises and leaves nothing.
std::optional<UnnamedId> writeunnamed(std::string_view path, std::string_view bytes);
/// Gives a file from writeunnamed the name path, which must name nothing: an
/// existing entry raises 7183. The file stays open until dropunnamed.
void linkunnamed(UnnamedId file, std::string_view path);
/// Closes a file from writeunnamed; one never linked is gone with it.
void dropunnamed(UnnamedId file);

/// An OS lock held on a file.
using LockId = std::intptr_t;
/// Opens path (created when missing) and takes its exclusive OS lock,
/// waiting up to waitms for another process to let go of it; nothing when it
/// still holds the lock then. The lock is released by unlockfile or when the
/// process ends, however it ends. Failing to open the file raises.
std::optional<LockId> lockfile(std::string_view path, int waitms);
/// Releases a lock taken by lockfile and closes its file.
void unlockfile(LockId lock);

/// Starts a child program and waits for it, without a time limit. direct:
/// the first word is the program itself; otherwise the command interpreter
/// (COMSPEC /C on Windows, a PATH lookup on POSIX). Gives the exit code, or 0
/// when the child cannot be started.
int runchild(std::string_view commandline, bool direct);

/// Ends the process with the exit status for an error or outcome number
/// (POSIX keeps it modulo 256, 255 for a non-zero number that gives 0).
[[noreturn]] void exitprocess(int code);

}  // namespace qs::platform
