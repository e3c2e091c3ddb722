#include "files/handlers.h"

#include "files/cmdargument.h"
#include "foundation/error.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"

namespace qs {

std::optional<std::string> gethandler(std::string_view ext) {
  const FactStore& f = facts();
  if (const Handler* h =
          f.project.handler.find([&](const Handler& r) { return r.extension == ext; }))
    return h->command;
  if (const GHandler* g =
          f.settings.ghandler.find([&](const GHandler& r) { return r.extension == ext; }))
    return g->command;
  return std::nullopt;
}

std::optional<std::string> formathandler(std::string_view tmpl, std::string_view exefolder,
                                         std::string_view source, std::string_view output) {
  // Each path reaches the child as exactly one argument, whatever it holds.
  std::optional<std::string> src = commandargument(source);
  std::optional<std::string> out = commandargument(output);
  if (!src || !out) return std::nullopt;
  // A template beginning with "%" takes the executable's folder first; its
  // formatter errors are left to the page builder. The program's path then
  // begins with that folder and is quoted as a whole when it holds a blank.
  if (tmpl.starts_with('%'))
    return quoteprogramword(formattext(tmpl, {exefolder, *src, *out}), exefolder);
  try {
    return formattext(tmpl, {*src, *out});
  } catch (const RuntimeError& e) {
    if (!isformaterror(e)) throw;
    return std::nullopt;
  }
}

bool isnonhandlerextension(std::string_view upperext) {
  return upperext == ".SD" || upperext == ".TXT" || upperext == ".HTML";
}

}  // namespace qs
