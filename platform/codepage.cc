#include "platform/codepage.h"

#include <array>

namespace qs::platform {

namespace {

// The letters above 127, by Unicode category (Ll lower, Lu upper).
bool islowerhigh(unsigned char c) {
  return c == 0x83 || c == 0x9A || c == 0x9C || c == 0x9E || c == 0xAA || c == 0xB5 || c == 0xBA ||
         (c >= 0xDF && c != 0xF7);
}

bool isupperhigh(unsigned char c) {
  return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

unsigned char upperof(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 0x20);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<unsigned char>(c - 0x10);
  if (c == 0xFF) return 0x9F;
  // 0xF7 is the division sign; 0xDF (sharp s) has no upper form in the set.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
  return c;
}

// Built once, so that upper-casing a name is a table look-up per byte.
const std::array<unsigned char, 256>& uppertable() {
  static const std::array<unsigned char, 256> table = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = upperof(static_cast<unsigned char>(c));
    return t;
  }();
  return table;
}

int dotrank(std::string_view name) {
  return name == "." ? 0 : name == ".." ? 1 : 2;
}

}  // namespace

bool islower1252(unsigned char c) {
  return (c >= 'a' && c <= 'z') || islowerhigh(c);
}

bool isupper1252(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || isupperhigh(c);
}

unsigned char upper1252(unsigned char c) {
  return uppertable()[c];
}

std::string upper1252(std::string_view s) {
  // The table is fetched once per text, not once per byte.
  const std::array<unsigned char, 256>& table = uppertable();
  std::string r(s);
  for (char& c : r) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
  return r;
}

bool listingless(std::string_view a, std::string_view b) {
  if (dotrank(a) != dotrank(b)) return dotrank(a) < dotrank(b);
  std::string ua = upper1252(a), ub = upper1252(b);
  if (ua != ub) return ua < ub;
  return a < b;
}

ListingKey listingkey(std::string name) {
  int rank = dotrank(name);
  std::string upper = upper1252(name);
  return {rank, std::move(upper), std::move(name)};
}

}  // namespace qs::platform
