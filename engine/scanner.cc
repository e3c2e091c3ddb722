#include "engine/scanner.h"

#include <string>

#include "engine/interpreter.h"
#include "engine/pagetext.h"
#include "foundation/console.h"
#include "foundation/error.h"
#include "foundation/errorreport.h"
#include "foundation/formatter.h"
#include "foundation/termreader.h"

namespace qs {

namespace {

/// The instruction text with its line feeds deleted (not replaced by blanks).
std::string withoutlinefeeds(std::string_view inner) {
  std::string out;
  out.reserve(inner.size());
  for (char c : inner)
    if (c != '\n') out += c;
  return out;
}

/// Runs the instructions in order; false at the first that fails (the rest
/// are skipped).
bool actontokens2(PageState& page, const InstructionList& list, Includer& includer) {
  for (const Instruction& ins : list)
    if (!actontokens3(page, ins, includer)) return false;
  return true;
}

/// Reads wrapped as an instruction list; a reading error is a plain failure
/// here (the text is then shown as unknown, not reported as an error).
bool readandrun(PageState& page, std::string_view wrapped, Includer& includer) {
  std::optional<InstructionList> list = tryreadvalue<InstructionList>(wrapped);
  if (!list) return false;
  return actontokens2(page, *list, includer);
}

}  // namespace

void actontokens(PageState& page, std::string_view wrapped, Includer& includer) {
  if (readandrun(page, wrapped, includer)) return;
  std::string_view inner = wrapped;
  if (!inner.empty() && inner.front() == '[') inner.remove_prefix(1);
  if (!inner.empty() && inner.back() == ']') inner.remove_suffix(1);
  addtocurrstream(page, inner);
  qwrite(formattext("Warning: Unknown meta-instruction found in\n%\n\n",
                    {topfile(page.currstreamfile).value_or("")}));
}

bool stream_toks(PageState& page, std::string_view text, std::string_view start,
                 std::string_view end, Includer& includer) {
  // Empty delimiters cannot mark anything: such a text has no instructions.
  if (start.empty() || end.empty()) {
    addtocurrstream(page, text);
    return true;
  }
  for (;;) {
    size_t open = text.find(start);
    if (open == std::string_view::npos) {
      addtocurrstream(page, text);
      return true;
    }
    addtocurrstream(page, text.substr(0, open));
    std::string_view rest = text.substr(open + start.size());
    size_t close = rest.find(end);
    if (close == std::string_view::npos) return false;
    // Built piece by piece: g++ 12 takes "[" + text + "]" at -O3 for an
    // overlapping copy (-Wrestrict).
    std::string wrapped(1, '[');
    wrapped += withoutlinefeeds(rest.substr(0, close));
    wrapped.push_back(']');
    actontokens(page, wrapped, includer);
    text = rest.substr(close + end.size());
  }
}

}  // namespace qs
