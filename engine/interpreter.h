#pragma once
// The instruction interpreter: the effect of each meta-instruction (includes,
// binding changes, variable insertions, range marks) and the insertion of
// direct files with their extension placeholders.

#include <string>
#include <string_view>

#include "engine/includer.h"
#include "engine/pagestate.h"
#include "foundation/records.h"

namespace qs {

/// Carries out one instruction, inclusions through includer; false when it
/// failed (the scanner then shows the instruction text as unknown).
bool actontokens3(PageState& page, const Instruction& instruction, Includer& includer);
/// Where added bindings go among a frame's own.
enum class Direction {
  Front,  // each in front in turn, so they end up in reverse order ("<", p)
  Back,   // behind the old ones, which are reversed first (">", a)
};
/// Adds bindings to the page's top frame. False when the stream stack is empty.
bool addtocurrnv(PageState& page, Direction direction, const BindingList& added);
/// Inserts the value of a variable; a one-character unknown name inserts
/// itself, any other unknown name only prints the warning.
void addvaluefromtopnv(PageState& page, const std::string& name);
/// True when ext is an element of list (exact comparison).
bool isdirectfile(const Slist& list, std::string_view ext);
/// True when the project lists ext among its direct files.
bool isdirectextension(std::string_view ext);
/// Replaces every "!" + ext + "!" in the accumulator by the base name of the
/// newest seen file with that extension.
void changespecialvar(PageState& page, std::string_view ext);

}  // namespace qs
