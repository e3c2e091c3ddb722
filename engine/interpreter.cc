#include "engine/interpreter.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "engine/pagetext.h"
#include "files/paths.h"
#include "foundation/console.h"
#include "foundation/defaults.h"
#include "foundation/errorreport.h"
#include "foundation/factstore.h"
#include "foundation/formatter.h"
#include "foundation/overload.h"
#include "foundation/text.h"
#include "variables/resolve.h"
#include "variables/seenfiles.h"

namespace qs {

namespace {

/// The range mark setting; the compiled-in pair when none is stored.
Mark currentmark() {
  return defaults::orfallback(facts().settings.mark.first(), defaults::kMark);
}

/// An include instruction runs in the innermost inclusion in progress, which
/// therefore has insertions; the page's own text has no flag.
void markinsertions(PageState& page) {
  std::vector<bool>& flags = page.hasnoinsertions;
  if (!flags.empty()) flags.back() = false;
}

/// Include by variable ("!" + name, the value naming the file), then by the
/// trimmed name itself, which may still begin with "!".
bool includefile(PageState& page, const std::string& file, const BindingList& bindings,
                 Includer& includer) {
  markinsertions(page);
  std::optional<std::string> t = trim(file);
  if (!t) return false;
  if (t->starts_with('!')) {
    std::optional<std::string> value =
        fetchfromallvars(page.currstreamfile, std::string_view(*t).substr(1));
    if (value && includer.include(*value, bindings)) return true;
  }
  return includer.include(*t, bindings);
}

bool runin(PageState& page, const ins::In& in, Includer& includer) {
  if (in.file == "<" && addtocurrnv(page, Direction::Front, in.bindings)) return true;
  if (in.file == ">" && addtocurrnv(page, Direction::Back, in.bindings)) return true;
  return includefile(page, in.file, in.bindings, includer);
}

/// "!." followed by at least "!" at the end: an extension placeholder.
bool isplaceholder(std::string_view name) {
  return name.size() >= 3 && name.starts_with("!.") && name.ends_with('!');
}

bool runv(PageState& page, const ins::V& v) {
  if (isplaceholder(v.name)) {
    addtocurrstream(page, v.name);
    return true;
  }
  std::optional<std::string> t = trim(v.name);
  if (!t) return false;
  addvaluefromtopnv(page, *t);
  return true;
}

/// The first position where a placeholder could still begin once more text
/// is appended to a text of this length that holds none.
size_t freefrom(size_t length, size_t patternlength) {
  return length >= patternlength ? length - patternlength + 1 : 0;
}

/// Replaces every pattern in acc by base, as one left-to-right pass over the
/// whole text would; from is a position before which no pattern begins (so
/// only the text after it is searched, which keeps a page with many direct
/// files linear). Gives that position for the text as it is afterwards;
/// changed becomes the first position the replacement altered (npos when
/// nothing was replaced).
size_t replaceplaceholders(std::string& acc, const std::string& pattern, std::string_view base,
                           size_t from, size_t& changed) {
  // A position beyond the text means it was not only appended to: search all.
  size_t first = acc.find(pattern, from > acc.size() ? 0 : from);
  changed = first;
  if (first == std::string::npos) return freefrom(acc.size(), pattern.size());
  // The page's size limit holds here too: short placeholders replaced by
  // long names could otherwise multiply a page that is already large.
  size_t count = 0;
  for (size_t p = first; (p = acc.find(pattern, p)) != std::string::npos; p += pattern.size())
    ++count;
  if (base.size() > pattern.size() &&
      acc.size() + count * (base.size() - pattern.size()) > kMaxPageText)
    raise(err::kPageTooLong, "interpreter", 1);
  // Everything before the first occurrence stays as it is.
  std::string tail = str_replace(std::string_view(acc).substr(first), pattern, base);
  acc.resize(first);
  acc += tail;
  // The base name may form a new placeholder with the text just before it.
  size_t next = acc.find(pattern, first >= pattern.size() ? first - pattern.size() + 1 : 0);
  return next != std::string::npos ? next : freefrom(acc.size(), pattern.size());
}

bool runbeg(PageState& page, const ins::Beg& beg) {
  std::optional<std::string> t = trim(beg.text);
  if (!t) return false;
  addtocurrstream(page, formattext(currentmark().begin, {*t}));
  return true;
}

}  // namespace

bool actontokens3(PageState& page, const Instruction& instruction, Includer& includer) {
  return std::visit(
      Overload{[&](const ins::In& in) { return runin(page, in, includer); },
               [&](const ins::P& p) {
                 return addtocurrnv(page, Direction::Front, {Binding{p.name, p.value}});
               },
               [&](const ins::A& a) {
                 return addtocurrnv(page, Direction::Back, {Binding{a.name, a.value}});
               },
               // Exactly an in without bindings, "<" and ">" included.
               [&](const ins::I& i) {
                 return runin(page, ins::In{i.file, {}}, includer);
               },
               [&](const ins::V& v) { return runv(page, v); },
               [&](const ins::Beg& beg) { return runbeg(page, beg); },
               [&](const ins::End&) {
                 addtocurrstream(page, currentmark().end);
                 return true;
               }},
      instruction);
}

bool addtocurrnv(PageState& page, Direction direction, const BindingList& added) {
  Frame* top = page.currstreamfile.first();
  if (!top) return false;
  FrameBindings& list = top->bindings;
  if (direction == Direction::Front) {
    // Each in front in turn: the list ends up in reverse order before the
    // old ones.
    for (const Binding& b : added) list.prepend(b);
  } else {
    list.reverse();
    for (const Binding& b : added) list.append(b);
  }
  return true;
}

void addvaluefromtopnv(PageState& page, const std::string& name) {
  if (std::optional<std::string> value = fetchfromallvars(page.currstreamfile, name)) {
    addtocurrstream(page, *value);
  } else if (name.size() == 1) {
    addtocurrstream(page, name);
  } else {
    qwrite(formattext("WARNING: Could not find value for \"%\" in file: %\n",
                      {name, topfile(page.currstreamfile).value_or("")}));
  }
}

bool isdirectfile(const Slist& list, std::string_view ext) {
  return std::find(list.begin(), list.end(), ext) != list.end();
}

bool isdirectextension(std::string_view ext) {
  const DirectFiles* direct = facts().project.directfiles.first();
  return direct && isdirectfile(direct->files, ext);
}

void changespecialvar(PageState& page, std::string_view ext) {
  std::optional<SeenFile> seen = getlastseenfilewithextension(page.seenfile, ext);
  if (!seen) return;
  std::string pattern = formattext("!%s!", {ext});
  std::unordered_map<std::string, size_t>& scans = page.placeholderscan;
  size_t& from = scans[std::string(ext)];
  size_t changed = std::string::npos;
  from = replaceplaceholders(page.accumulator, pattern, seen->base, from, changed);
  if (changed == std::string::npos) return;
  // The text from the changed position on has moved (and may have formed new
  // placeholders there), so the other extensions search again from there.
  for (auto& [other, otherfrom] : scans)
    if (other != ext) otherfrom = std::min(otherfrom, freefrom(changed, other.size() + 2));
}

}  // namespace qs
