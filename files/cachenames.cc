#include "files/cachenames.h"

#include "files/paths.h"
#include "foundation/formatter.h"
#include "foundation/text.h"

namespace qs {

namespace {

/// The first character of every converter output's name in the cache.
constexpr char kConvertedMark = '~';

}  // namespace

std::optional<std::string> cachefilename(std::string_view base, std::string_view ext) {
  std::optional<std::string> name = plainname(joinext(base, ext));
  // The converters' names begin with "~"; a fetched file never takes one.
  if (!name) return std::nullopt;
  if (name->front() == kConvertedMark) name->front() = '_';
  return formattext("cache\\%", {*name});
}

std::string convertedfilename(std::string_view source) {
  std::string_view rest = source;
  std::string folder = exefolder();
  if (uppercase(rest).starts_with(uppercase(folder))) rest.remove_prefix(folder.size());
  std::string name = kConvertedMark + plainname(rest).value_or("_") + ".sd";
  return folder + "cache\\" + name;
}

std::optional<std::string> plainname(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < ' ' || u == 127 || std::string_view("\\/:<>|\"?*").find(c) != std::string_view::npos)
      c = '_';
  }
  // Windows drops final dots and blanks from a name, and "." and ".." name
  // folders: such a name is no file of the cache's own.
  if (name.find_last_not_of(". ") == std::string::npos) return std::nullopt;
  if (name.back() == '.' || name.back() == ' ') name.back() = '_';
  return name;
}

}  // namespace qs
