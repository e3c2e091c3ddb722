#pragma once
// Numbered run-time errors. An operation that merely *fails* returns false or
// an empty optional; a run-time error is thrown as RuntimeError and travels to
// the nearest handler that catches it (or ends the run with the report).

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace qs {

/// A numbered run-time error with the unit and position where it arose.
class RuntimeError : public std::exception {
 public:
  RuntimeError(int code, const char* unit, int pos)
      : code_(code), unit_(unit), pos_(pos), what_("error " + std::to_string(code)) {}
  int code() const { return code_; }
  const char* unit() const { return unit_; }
  int pos() const { return pos_; }
  const char* what() const noexcept override { return what_.c_str(); }
  /// For a system failure: the operation and the path it failed on
  /// ("writing C:\site\index.html"); empty otherwise.
  const std::string& context() const { return context_; }
  void setcontext(std::string context) { context_ = std::move(context); }

 private:
  int code_;
  const char* unit_;
  int pos_;
  std::string what_;
  std::string context_;
};

/// Throws RuntimeError(code, unit, pos). Header-only, so that the host layer
/// below the foundation library can raise system errors too.
[[noreturn]] inline void raise(int code, const char* unit, int pos) {
  throw RuntimeError(code, unit, pos);
}

/// Error numbers that cross subsystem boundaries.
namespace err {
inline constexpr int kIntegerRange = 1031;      // integer outside 32-bit signed range
inline constexpr int kSecondRecord = 1041;      // second record of an at-most-one kind
inline constexpr int kTextLeftOver = 1047;      // text left after a complete value
inline constexpr int kFormatSurplus = 1109;     // value without a placeholder
inline constexpr int kPathTooLong = 1135;       // path over the split/join limits
inline constexpr int kPageTooLong = 1136;       // page text over its size limit
inline constexpr int kZeroByte = 1137;          // a file that holds the byte 0
inline constexpr int kPageNoMemory = 1138;      // memory ran out while a page was built
inline constexpr int kNoMemory = 1140;          // formatter ran out of memory
inline constexpr int kNoInteger = 1401;         // no integer where one must stand
inline constexpr int kUnterminatedText = 1402;  // text without its closing quote
inline constexpr int kNoQuote = 1403;           // no opening double quote
inline constexpr int kNoBracket = 1405;         // no opening square bracket
inline constexpr int kBadListSep = 1406;        // neither comma nor closing bracket
inline constexpr int kUnknownName = 1407;       // name matches no alternative
inline constexpr int kNoParen = 1408;           // no opening parenthesis
inline constexpr int kBadFieldSep = 1409;       // not the expected comma or parenthesis
inline constexpr int kSystemBase = 7000;        // 7000 + Windows error number
inline constexpr int kFileNotFound = kSystemBase + 2;
inline constexpr int kPathNotFound = kSystemBase + 3;
inline constexpr int kAccessDenied = kSystemBase + 5;
inline constexpr int kSharingViolation = kSystemBase + 32;
inline constexpr int kBadNetPath = kSystemBase + 53;
inline constexpr int kBadNetName = kSystemBase + 67;
inline constexpr int kInvalidName = kSystemBase + 123;
}  // namespace err

/// True for the failures that say a path names nothing: the file, or a
/// folder on the way, is missing, or the drive, share or name cannot exist.
/// The one test of "not there" for every caller that tolerates absence.
inline bool isabsent(const RuntimeError& e) {
  const int c = e.code();
  return c == err::kFileNotFound || c == err::kPathNotFound || c == err::kBadNetPath ||
         c == err::kBadNetName || c == err::kInvalidName;
}

/// True for the failures of reading a typed value from a text (the term
/// reader's own errors), as against a failure of the system underneath.
inline bool isreadingerror(const RuntimeError& e) {
  const int c = e.code();
  return c == err::kIntegerRange || c == err::kTextLeftOver || c == err::kZeroByte ||
         (c >= err::kNoInteger && c <= err::kBadFieldSep);
}

/// True for the failures of formatting a user's "%" text: more values than
/// placeholders, or a result too large to hold.
inline bool isformaterror(const RuntimeError& e) {
  return e.code() == err::kFormatSurplus || e.code() == err::kNoMemory;
}

/// Runs step, dropping any run-time error it raises: for the steps whose
/// failure the program tolerates whatever its cause (tidying up, creating
/// what a later step meets anyway, a test that counts as failed when it
/// cannot be made). False when an error was dropped.
template <class Step>
bool besteffort(Step&& step) {
  try {
    step();
    return true;
  } catch (const RuntimeError&) {
    return false;
  }
}

/// The fixed catalogue text for an error number ("Error NNNN" when unknown).
std::string errormessage(int code);
/// The catalogue text of the error, followed by its context in parentheses
/// when it has one: what a report of the error shows.
std::string errormessage(const RuntimeError& e);

}  // namespace qs
