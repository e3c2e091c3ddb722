#include "files/cmdargument.h"

namespace qs {

namespace {

bool needsquotes(std::string_view text) {
  return text.find_first_of(" \t\"") != std::string_view::npos;
}

bool hascontrol(std::string_view text) {
  for (unsigned char c : text)
    if (c < ' ' || c == 127) return true;
  return false;
}

/// Double quotes around text; a run of backslashes is doubled where a quote
/// follows it (an inner escaped quote or the closing one), so the child
/// reads the backslashes as written.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : text) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

}  // namespace

std::optional<std::string> commandargument(std::string_view text) {
  if (text.empty() || text.front() == '-' || hascontrol(text)) return std::nullopt;
  if (!needsquotes(text)) return std::string(text);
  return quoted(text);
}

std::string quoteprogramword(std::string_view line, std::string_view prefix) {
  if (!line.starts_with(prefix) || !needsquotes(prefix)) return std::string(line);
  size_t end = line.find_first_of(" \t", prefix.size());
  if (end == std::string_view::npos) end = line.size();
  std::optional<std::string> word = commandargument(line.substr(0, end));
  if (!word) return std::string(line);
  return *word + std::string(line.substr(end));
}

std::string_view programword(std::string_view line) {
  if (line.starts_with('"')) {
    size_t close = line.find('"', 1);
    return line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  }
  return line.substr(0, line.find_first_of(" \t"));
}

}  // namespace qs
