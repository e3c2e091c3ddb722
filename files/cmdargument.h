#pragma once
// One text as one argument of a child's command line. The host takes a
// command line apart by the Windows rules (blanks separate, double quotes
// group, backslashes before a quote escape it), so a name holding a blank or
// a quote would otherwise become several arguments, options among them.

#include <optional>
#include <string>
#include <string_view>

namespace qs {

/// The text as exactly one argument: unchanged when it holds no blank, tab
/// or double quote; otherwise in double quotes, each quote escaped and the
/// backslashes before a quote or the end doubled. Nothing for a text that no
/// quoting makes safe: an empty one, one with a control character, or one
/// beginning with "-" (a child would read it as an option).
std::optional<std::string> commandargument(std::string_view text);

/// A command line whose first word (up to the first blank or tab after
/// prefix) starts with prefix, with that word quoted as one argument when
/// prefix needs it; the line unchanged otherwise. For templates that put the
/// executable's folder before a program name.
std::string quoteprogramword(std::string_view line, std::string_view prefix);

/// The program of a command line: its first word, without the quotes that
/// group it.
std::string_view programword(std::string_view line);

}  // namespace qs
