#pragma once
// One frame of the stream stack: a source being expanded and its binding
// list. Binding instructions put bindings in front, or put them behind after
// reversing the old ones, and lookups read from the front. The list is a
// double-ended queue read in either direction, so that each of these steps
// costs the same however long the list is.

#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/records.h"

namespace qs {

/// A frame's binding list.
class FrameBindings {
 public:
  FrameBindings() = default;
  /// The list as written, first binding first.
  FrameBindings(const BindingList& list);  // NOLINT: a frame is built from its list

  /// Puts b in front of the list.
  void prepend(const Binding& b);
  /// Puts b behind the last binding.
  void append(const Binding& b);
  /// Reverses the order of the whole list.
  void reverse() { reversed_ = !reversed_; }

  /// The value of the first binding named name, from the front.
  std::optional<std::string> find(std::string_view name) const;
  /// The list in its order, first binding first.
  BindingList list() const;

 private:
  std::deque<Binding> items_;
  bool reversed_ = false;  // the list reads items_ from the back
};

/// One frame of the stream stack: a source being expanded and its bindings.
struct Frame {
  std::string file;
  FrameBindings bindings;
  /// The text came from an "https://" address, or was included by such a
  /// text: it may not read the environment or files outside the fragment
  /// folder.
  bool fetched = false;
};

}  // namespace qs
