/*
 * TermCursor reads the pieces of the term syntax from a view that it only advances through, and
 * each failure raises a reader error. loadsettingsrecords reads a settings file, splits it at line
 * feeds and reads one SettingsRecord from each line into the fact store.
 */
#include "foundation/termreader.h"

#include "foundation/error.h"
#include "foundation/factstore.h"
#include "foundation/text.h"
#include "platform/platform.h"

namespace qs {

// The last argument is the code's last two digits, so 1405 gives 5.
void raisereader(int code) {
  raise(code, "termreader", code % 100);
}

void TermCursor::skipspaces() {
  while (!atend() && text_[pos_] == ' ') ++pos_;
}

void TermCursor::skipwhitespace() {
  while (!atend() && iswhitespace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
}

bool TermCursor::take(char c) {
  if (atend() || text_[pos_] != c) return false;
  ++pos_;
  return true;
}

namespace {

/// What the escape of c stands for (\n, \r, \\ and \"), or 0 when a
/// backslash before c is itself and c is read normally.
char escaped(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case '\\':
    case '"':
      return c;
    default:
      return 0;
  }
}

}  // namespace

std::string TermCursor::readtext() {
  if (!take('"')) raisereader(err::kNoQuote);
  // The closing quote and the length first, so that the text is made in
  // one piece.
  size_t end = pos_, length = 0;
  // This first of two passes finds the closing quote and counts the characters the text will hold,
  // with each escape counting as one.
  for (;; ++length) {
    if (end >= text_.size()) {
      pos_ = text_.size();
      raisereader(err::kUnterminatedText);
    }
    if (text_[end] == '"') break;
    // A backslash before any other byte is kept as it stands, so "a\tb" reads as four bytes.
    bool escape = text_[end] == '\\' && end + 1 < text_.size() && escaped(text_[end + 1]);
    end += escape ? 2 : 1;
  }
  std::string out(length, '\0');
  for (size_t at = pos_, k = 0; at < end; ++k) {
    char c = text_[at];
    char e = c == '\\' && at + 1 < end ? escaped(text_[at + 1]) : 0;
    out[k] = e ? e : c;
    at += e ? 2 : 1;
  }
  pos_ = end + 1;
  return out;
}

int32_t TermCursor::readinteger() {
  skipspaces();
  bool negative = take('-');
  Digits d = readdigits(text_, pos_);
  if (!d.any) raisereader(err::kNoInteger);
  pos_ = d.end;
  // The magnitude is checked before the sign is applied, so -2147483648 is out of range as well.
  if (d.value > 2147483647ull) raisereader(err::kIntegerRange);
  int32_t v = static_cast<int32_t>(d.value);
  return negative ? -v : v;
}

std::string_view TermCursor::readname() {
  size_t start = pos_;
  while (!atend()) {
    char ch = text_[pos_];
    // Spaces become part of a name, so "root (" names "root ", which no kind has.
    if (ch == '(' || ch == ')' || ch == ',' || ch == ']') break;
    ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

void loadsettingsrecords(std::string_view filename) {
  // Carriage returns are dropped everywhere, including inside quoted texts.
  std::string text = str_replace(platform::readfile(filename), "\r", "");
  if (text.find('\0') != std::string::npos) raise(err::kZeroByte, "termreader", 1);
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    // Each line gets its own cursor, and nothing checks what follows the record, so text after it
    // is ignored. An empty line fails as an unknown name.
    TermCursor c(std::string_view(text).substr(start, end - start));
    SettingsRecord record;
    readterm(c, record);
    facts().settings.append(record);
    // A final line feed ends the loop, so it adds no empty last line.
    start = nl == std::string::npos ? text.size() : nl + 1;
  }
}

}  // namespace qs
