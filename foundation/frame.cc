/*
 * Keeps a frame's bindings in a deque plus a reversed_ flag. reverse only flips the flag, and each
 * operation picks the deque end that is currently the list's front.
 */
#include "foundation/frame.h"

#include <algorithm>

namespace qs {

FrameBindings::FrameBindings(const BindingList& list) : items_(list.begin(), list.end()) {}

// While reversed, the list's front is the deque's back.
void FrameBindings::prepend(const Binding& b) {
  if (reversed_)
    items_.push_back(b);
  else
    items_.push_front(b);
}

void FrameBindings::append(const Binding& b) {
  if (reversed_)
    items_.push_front(b);
  else
    items_.push_back(b);
}

// Scans from the list's front, so the frontmost binding of a repeated name wins.
std::optional<std::string> FrameBindings::find(std::string_view name) const {
  auto named = [&](const Binding& b) { return b.name == name; };
  if (reversed_) {
    auto it = std::find_if(items_.rbegin(), items_.rend(), named);
    if (it != items_.rend()) return it->value;
  } else {
    auto it = std::find_if(items_.begin(), items_.end(), named);
    if (it != items_.end()) return it->value;
  }
  return std::nullopt;
}

BindingList FrameBindings::list() const {
  if (reversed_) return BindingList(items_.rbegin(), items_.rend());
  return BindingList(items_.begin(), items_.end());
}

}  // namespace qs
