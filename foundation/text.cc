/*
 * Classifies bytes and splits, searches, trims and parses byte texts, each result given as a value
 * or as an empty optional. A 256-entry class table, filled once from the Windows-1252 letter
 * tests, backs charclass. The whitespace, letter and name tests are built on that table.
 * firsttoken and parseinteger both read numbers through readdigits, which handles the 0x and 0o
 * prefixes. firsttoken then uses numberend and realend to decide whether a fraction or exponent
 * extends the token.
 */
#include "foundation/text.h"

#include <array>

#include "platform/codepage.h"

namespace qs {

namespace {

// Membership in a fixed set of 23 punctuation bytes; a byte outside it falls through to Other in
// classify.
bool issign(unsigned char c) {
  static constexpr std::string_view kSigns = "!\"$%'()*+,-./:;<=>[]_|~";
  return kSigns.find(static_cast<char>(c)) != std::string_view::npos;
}

// The tests run in a fixed order, so a byte takes the first class that matches: digits, then
// Windows-1252 letters, then NUL as End, tab and space as Blank, bytes 10 to 13 and 26 as
// LineBreak, then signs.
CharClass classify(unsigned char c) {
  if (c >= '0' && c <= '9') return CharClass::Digit;
  if (platform::islower1252(c)) return CharClass::Lower;
  if (platform::isupper1252(c)) return CharClass::Upper;
  if (c == 0) return CharClass::End;
  if (c == 9 || c == 32) return CharClass::Blank;
  if ((c >= 10 && c <= 13) || c == 26) return CharClass::LineBreak;
  if (issign(c)) return CharClass::Sign;
  return CharClass::Other;
}

// Built once so that classifying a byte in a scan is a table look-up.
const std::array<CharClass, 256>& classtable() {
  static const std::array<CharClass, 256> table = [] {
    std::array<CharClass, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = classify(static_cast<unsigned char>(c));
    return t;
  }();
  return table;
}

// Value of a hexadecimal digit in either case; 99 for any other byte, which is not below any base
// used here (8, 10 or 16), so a caller's digitvalue(ch) < base test rejects it.
int digitvalue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return 99;
}

bool isdigitchar(char ch) {
  return ch >= '0' && ch <= '9';
}

// The base announced by a "0x" / "0o" prefix at pos, followed by at least one
// digit of that base; 0 when there is none.
int prefixbase(std::string_view s, size_t pos) {
  // Needs three bytes from pos: the '0', the letter and one digit. So "0x" at the end of the text
  // yields 0, and its '0' is then read as a decimal digit.
  if (pos + 2 >= s.size() || s[pos] != '0') return 0;
  char p = s[pos + 1];
  int base = (p == 'x' || p == 'X') ? 16 : (p == 'o' || p == 'O') ? 8 : 0;
  // For "0O78" the base is 8 and '7' is below it, so 8 is returned; for "0xg" digitvalue gives 99
  // and the result is 0.
  if (base != 0 && digitvalue(s[pos + 2]) < base) return base;
  return 0;
}

size_t skipdecimal(std::string_view s, size_t pos) {
  while (pos < s.size() && isdigitchar(s[pos])) ++pos;
  return pos;
}

// A real number at pos: digits, optional "." and digits, optional exponent
// letter with optional sign and digits.
size_t realend(std::string_view s, size_t pos) {
  // Each part may be empty: "1.5e-x" ends after the "-", because the exponent letter and sign are
  // taken even when no digit follows.
  pos = skipdecimal(s, pos);
  if (pos < s.size() && s[pos] == '.') pos = skipdecimal(s, pos + 1);
  if (pos < s.size() && (s[pos] == 'e' || s[pos] == 'E')) {
    ++pos;
    if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) ++pos;
    pos = skipdecimal(s, pos);
  }
  return pos;
}

// End of the number token that starts with a digit at pos.
size_t numberend(std::string_view s, size_t pos) {
  Digits d = readdigits(s, pos);
  // A value above 2^32 - 1 has saturated, so its text is measured again as a real number from pos;
  // this takes "99999999999.5e2" whole.
  if (!d.any || d.value > 0xFFFFFFFFull) return realend(s, pos);
  size_t n = d.end;
  // A fraction or exponent is looked at only when a '.', 'e' or 'E' directly follows the digits;
  // otherwise the token ends there.
  if (n >= s.size() || (s[n] != '.' && s[n] != 'e' && s[n] != 'E')) return n;
  bool digitnext = n + 1 < s.size() && isdigitchar(s[n + 1]);
  bool minusdigit = n + 2 < s.size() && s[n + 1] == '-' && isdigitchar(s[n + 2]);
  // The number goes on as a real only if that byte is followed by a digit, or by '-' and a digit:
  // "12.x" stays "12", "1e-5" becomes "1e-5", and "1e+5" stays "1" since '+' is not accepted here.
  return (digitnext || minusdigit) ? realend(s, pos) : n;
}

bool isnamechar(unsigned char c) {
  return isletter(c) || charclass(c) == CharClass::Digit || c == '_';
}

}  // namespace

Digits readdigits(std::string_view s, size_t pos) {
  // The prefix is skipped only when prefixbase found a digit after it, so any is true whenever a
  // prefix was taken.
  int base = prefixbase(s, pos);
  if (base != 0) pos += 2;
  if (base == 0) base = 10;
  Digits d{pos, 0, false};
  while (d.end < s.size() && digitvalue(s[d.end]) < base) {
    d.value = d.value * base + digitvalue(s[d.end++]);
    // Capping at 2^32 keeps the next step, at most 2^32 * 16 + 15, inside uint64_t, while every
    // value past 32 bits stays recognisable as 0x100000000.
    if (d.value > 0xFFFFFFFFull) d.value = 0x100000000ull;
    d.any = true;
  }
  return d;
}

CharClass charclass(unsigned char c) {
  return classtable()[c];
}

bool iswhitespace(unsigned char c) {
  CharClass k = charclass(c);
  return k == CharClass::Blank || k == CharClass::LineBreak;
}

bool isletter(unsigned char c) {
  CharClass k = charclass(c);
  return k == CharClass::Lower || k == CharClass::Upper;
}

std::optional<Split> firsttoken(std::string_view s) {
  size_t start = 0;
  while (start < s.size() && iswhitespace(static_cast<unsigned char>(s[start]))) ++start;
  // Empty text, or text of blank and line-break bytes only, has no token.
  if (start == s.size()) return std::nullopt;
  unsigned char c = static_cast<unsigned char>(s[start]);
  size_t end = start + 1;
  // A leading digit starts a number. A letter or '_' starts a name that continues through letters,
  // digits and '_'. Any other byte is a one-character token, so "##" splits into "#" and "#".
  if (charclass(c) == CharClass::Digit) {
    end = numberend(s, start);
  } else if (isletter(c) || c == '_') {
    while (end < s.size() && isnamechar(static_cast<unsigned char>(s[end]))) ++end;
  }
  return Split{std::string(s.substr(start, end - start)), std::string(s.substr(end))};
}

std::optional<Split> firstchars(int64_t n, std::string_view s) {
  // n equal to the length is allowed and leaves rest empty; firstchar relies on the -1 failure for
  // empty text.
  if (n < 0 || static_cast<uint64_t>(n) > s.size()) return std::nullopt;
  return Split{std::string(s.substr(0, n)), std::string(s.substr(n))};
}

std::optional<Split> firstchar(std::string_view s) {
  return firstchars(s.empty() ? -1 : 1, s);
}

std::optional<std::string> firstchar(std::string_view s, char c) {
  if (s.empty() || s.front() != c) return std::nullopt;
  return std::string(s.substr(1));
}

std::optional<size_t> substrpos(std::string_view s, std::string_view sub) {
  // An empty search text would match everywhere and let callers that loop on
  // a match never advance; it counts as not found.
  if (sub.empty()) return std::nullopt;
  size_t p = s.find(sub);
  if (p == std::string_view::npos) return std::nullopt;
  // find is 0-based; adding one gives the 1-based position, so "nan" in "banana" is found at 2 and
  // returned as 3.
  return p + 1;
}

std::optional<std::string> afterprefix(std::string_view p, std::string_view s) {
  if (!s.starts_with(p)) return std::nullopt;
  return std::string(s.substr(p.size()));
}

std::optional<std::string> beforesuffix(std::string_view suf, std::string_view s) {
  if (!s.ends_with(suf)) return std::nullopt;
  return std::string(s.substr(0, s.size() - suf.size()));
}

std::string uppercase(std::string_view s) {
  return platform::upper1252(s);
}

std::optional<int32_t> parseinteger(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size() && s[pos] == ' ') ++pos;
  // Only byte 32 is skipped before the sign. The minus must touch the digits: in "- 1", readdigits
  // starts at the space and finds none.
  bool negative = pos < s.size() && s[pos] == '-';
  if (negative) ++pos;
  Digits d = readdigits(s, pos);
  // After the digits, only spaces may follow; a tab or a second number fails.
  if (!d.any || d.value > 0xFFFFFFFFull) return std::nullopt;
  for (size_t i = d.end; i < s.size(); ++i)
    if (s[i] != ' ') return std::nullopt;
  // A negative magnitude is limited to 2147483647, so "-2147483648" fails.
  if (negative && d.value > 2147483647ull) return std::nullopt;
  // Positive magnitudes up to 2^32 - 1 keep their bit pattern: "4294967295" gives -1 and
  // "2147483648" gives INT32_MIN.
  uint32_t bits = static_cast<uint32_t>(d.value);
  // Negation is done in unsigned arithmetic, which wraps, so no signed overflow arises; the cast
  // then keeps the bit pattern.
  if (negative) bits = 0u - bits;
  return static_cast<int32_t>(bits);
}

std::string str_replace(std::string_view in, std::string_view search, std::string_view replace) {
  if (search.empty()) return std::string(in);
  // One pass that appends every piece to a single result.
  std::string out;
  // The input size is only a first guess at the capacity; the appends grow it when replacements
  // are longer.
  out.reserve(in.size());
  size_t from = 0;
  for (size_t p = in.find(search); p != std::string_view::npos; p = in.find(search, from)) {
    out.append(in.substr(from, p - from));
    out.append(replace);
    // Scanning resumes after the match, not after the inserted text, so matches never overlap and
    // the replacement is never searched: "aaa" with "aa" gives "ba", and "aa" with "a" replaced by
    // "aa" gives "aaaa".
    from = p + search.size();
  }
  out.append(in.substr(from));
  return out;
}

std::optional<std::string> trim(std::string_view in) {
  size_t start = 0;
  while (start < in.size() && iswhitespace(static_cast<unsigned char>(in[start]))) ++start;
  if (start == in.size()) return std::nullopt;
  // trimr2 tests for '~' on the text after the leading whitespace, so " ~x  " keeps its trailing
  // spaces.
  return trimr2(in.substr(start));
}

std::string trimr(std::string_view in) {
  // Only byte 32 is removed, so "a \t " becomes "a \t": the tab stops the scan.
  size_t end = in.size();
  while (end > 0 && in[end - 1] == ' ') --end;
  return std::string(in.substr(0, end));
}

std::string trimr2(std::string_view in) {
  // A text beginning with '~' keeps all its trailing bytes.
  if (in.starts_with('~')) return std::string(in);
  return trimr(in);
}

int countperc(std::string_view s, int n0) {
  int n = n0;
  for (char ch : s)
    if (ch == '%') ++n;
  return n;
}

std::string inttotext(int64_t n) {
  return std::to_string(n);
}

}  // namespace qs
