#pragma once
// Converter handlers: which command converts a source of a given extension,
// and the command line it runs.

#include <optional>
#include <string>
#include <string_view>

namespace qs {

/// The first project handler for ext (byte for byte), else the first
/// settings handler.
std::optional<std::string> gethandler(std::string_view ext);
/// The command line from a handler template; a template beginning with "%"
/// gets the executable's folder first. Source and output are inserted as one
/// argument each (commandargument); nothing when one cannot be.
std::optional<std::string> formathandler(std::string_view tmpl, std::string_view exefolder,
                                         std::string_view source, std::string_view output);
/// ".SD", ".TXT" or ".HTML" exactly.
bool isnonhandlerextension(std::string_view upperext);

}  // namespace qs
