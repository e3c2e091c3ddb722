#pragma once
// Windows-1252, the character set whose letters and upper-casing the
// program uses on every host: the one table behind name matching, listing
// order and the text primitives' letter classes.

#include <string>
#include <string_view>

namespace qs::platform {

/// A lower-case letter: a-z and the Windows-1252 ones above 127 (the
/// ordinal indicators 0xAA and 0xBA included, as Windows classes them).
bool islower1252(unsigned char c);
/// An upper-case letter: A-Z and the Windows-1252 ones above 127.
bool isupper1252(unsigned char c);
/// The upper-case form of c; c itself when it has none.
unsigned char upper1252(unsigned char c);
/// Every byte of s upper-cased.
std::string upper1252(std::string_view s);

/// The listing order of folder entries: "." first, ".." second, then by
/// upper-cased name, ties by raw bytes (as unsigned values).
bool listingless(std::string_view a, std::string_view b);

/// A name's key under the listing order, for sorting many names with each
/// one upper-cased once: keys compare as listingless compares the names.
struct ListingKey {
  int rank;  // 0 for ".", 1 for "..", 2 for every other name
  std::string upper;
  std::string name;
  auto operator<=>(const ListingKey&) const = default;
};
ListingKey listingkey(std::string name);

}  // namespace qs::platform
