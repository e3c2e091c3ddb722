#include "foundation/termreader.h"

#include "foundation/error.h"
#include "foundation/factstore.h"
#include "foundation/text.h"
#include "platform/platform.h"

namespace qs {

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

std::string TermCursor::readtext() {
  if (!take('"')) raisereader(err::kNoQuote);
  std::string out;
  for (;;) {
    // What runs up to the next quote or backslash goes in at once.
    size_t stop = pos_;
    while (stop < text_.size() && text_[stop] != '"' && text_[stop] != '\\') ++stop;
    if (stop == text_.size()) {
      pos_ = text_.size();
      raisereader(err::kUnterminatedText);
    }
    out.append(text_.substr(pos_, stop - pos_));
    pos_ = stop + 1;
    if (text_[stop] == '"') return out;
    // \n, \r, \\ and \" are escapes; any other backslash is itself and the
    // character after it is read normally.
    char next = atend() ? '\0' : text_[pos_];
    if (next == 'n' || next == 'r' || next == '\\' || next == '"') {
      ++pos_;
      out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
      continue;
    }
    out += '\\';
  }
}

int32_t TermCursor::readinteger() {
  skipspaces();
  bool negative = take('-');
  Digits d = readdigits(text_, pos_);
  if (!d.any) raisereader(err::kNoInteger);
  pos_ = d.end;
  if (d.value > 2147483647ull) raisereader(err::kIntegerRange);
  int32_t v = static_cast<int32_t>(d.value);
  return negative ? -v : v;
}

std::string_view TermCursor::readname() {
  size_t start = pos_;
  while (!atend()) {
    char ch = text_[pos_];
    if (ch == '(' || ch == ')' || ch == ',' || ch == ']') break;
    ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

void loadsettingsrecords(std::string_view filename) {
  std::string text = str_replace(platform::readfile(filename), "\r", "");
  if (text.find('\0') != std::string::npos) raise(err::kZeroByte, "termreader", 1);
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl;
    TermCursor c(std::string_view(text).substr(start, end - start));
    SettingsRecord record;
    readterm(c, record);
    facts().settings.append(record);
    start = nl == std::string::npos ? text.size() : nl + 1;
  }
}

}  // namespace qs
