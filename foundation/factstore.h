#pragma once
// The fact store: every piece of state that outlives one operation. Each
// record kind is one member whose type carries its multiplicity:
//   Many<T>        any number, in stored order (front insertion allowed);
//   AtMostOne<T>   zero or one; a second insertion raises 1041;
//   ExactlyOne<T>  always one; insertion replaces the value.

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "foundation/frame.h"
#include "foundation/records.h"

namespace qs {

/// Many records in stored order. Erasing through an iterator while scanning
/// is allowed and the scan continues with the following record.
template <class T>
class Many {
 public:
  using iterator = typename std::list<T>::iterator;
  using const_iterator = typename std::list<T>::const_iterator;

  void append(T r) { items_.push_back(std::move(r)); }
  void pushfront(T r) { items_.push_front(std::move(r)); }
  bool exists() const { return !items_.empty(); }
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  /// The front record, or nullptr when there is none.
  const T* first() const { return items_.empty() ? nullptr : &items_.front(); }
  T* first() { return items_.empty() ? nullptr : &items_.front(); }
  /// The first record satisfying pred, or nullptr.
  template <class Pred>
  const T* find(Pred pred) const {
    for (const T& r : items_)
      if (pred(r)) return &r;
    return nullptr;
  }
  /// Removes the front record; false when there is none.
  bool removefirst() {
    if (items_.empty()) return false;
    items_.pop_front();
    return true;
  }
  /// Removes the first record satisfying pred; false when there is none.
  template <class Pred>
  bool removefirst(Pred pred) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
      if (pred(*it)) {
        items_.erase(it);
        return true;
      }
    return false;
  }
  void clear() { items_.clear(); }
  iterator erase(iterator it) { return items_.erase(it); }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

 private:
  std::list<T> items_;
};

/// Many texts with a constant-time membership test, for the per-page records
/// that are tested at every inclusion.
class IndexedTexts {
 public:
  void append(const std::string& s);
  void pushfront(const std::string& s);
  bool contains(std::string_view s) const;
  void clear();
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }
  const std::string* first() const { return items_.empty() ? nullptr : &items_.front(); }
  std::list<std::string>::const_iterator begin() const { return items_.begin(); }
  std::list<std::string>::const_iterator end() const { return items_.end(); }

 private:
  // Transparent hashing lets contains() look a string_view up without
  // building a string.
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::list<std::string> items_;
  std::unordered_map<std::string, int, Hash, std::equal_to<>> counts_;
};

/// At most one record; a second insertion raises 1041 and changes nothing.
template <class T>
class AtMostOne {
 public:
  void append(T r);
  void pushfront(T r) { append(std::move(r)); }
  bool exists() const { return value_.has_value(); }
  const T* first() const { return value_ ? &*value_ : nullptr; }
  bool removefirst() {
    bool had = value_.has_value();
    value_.reset();
    return had;
  }
  void clear() { value_.reset(); }

 private:
  std::optional<T> value_;
};

[[noreturn]] void raisesecondrecord();

template <class T>
void AtMostOne<T>::append(T r) {
  if (value_) raisesecondrecord();
  value_ = std::move(r);
}

/// Exactly one record, always present; insertion replaces its value.
template <class T>
class ExactlyOne {
 public:
  explicit ExactlyOne(T initial = T()) : value_(std::move(initial)) {}
  void set(T v) { value_ = std::move(v); }
  const T& get() const { return value_; }
  T& get() { return value_; }

 private:
  T value_;
};

/// The record kind that a store member holds.
template <class Member>
struct KindOf;
template <class T>
struct KindOf<Many<T>> {
  using type = T;
};
template <class T>
struct KindOf<AtMostOne<T>> {
  using type = T;
};
template <class Member>
using kindof = typename KindOf<std::remove_cvref_t<Member>>::type;

/// Appends record to the one member of members that holds its kind; a kind
/// held by no member, or by two, fails to compile.
template <class Members, class Record>
void appendbykind(Members members, Record&& record) {
  std::visit(
      [&](auto&& value) {
        using T = std::decay_t<decltype(value)>;
        std::apply(
            [&](auto&... member) {
              static_assert((0 + ... + std::is_same_v<T, kindof<decltype(member)>>) == 1,
                            "every record kind has exactly one member");
              (
                  [&] {
                    if constexpr (std::is_same_v<T, kindof<decltype(member)>>)
                      member.append(std::forward<decltype(value)>(value));
                  }(),
                  ...);
            },
            members);
      },
      std::forward<Record>(record));
}

/// The settings of one run, read from the settings file and the command
/// line. Reset with `= {}`, so a new setting cannot be left out of a reset.
struct Settings {
  AtMostOne<Quiet> quiet;
  AtMostOne<Create> create;
  AtMostOne<FragmentFolder> fragmentfolder;
  AtMostOne<BuildFolder> buildfolder;
  AtMostOne<Delimiters> delimiters;
  AtMostOne<Mark> mark;
  Many<GHandler> ghandler;
  AtMostOne<Output> output;
  AtMostOne<Incremental> incremental;

  /// Every member as one tuple of references: appending and the build key
  /// go through this list, and a setting kind without exactly one member
  /// here fails to compile.
  template <class Self>
  static auto membersof(Self& s) {
    return std::tie(s.quiet, s.create, s.fragmentfolder, s.buildfolder, s.delimiters, s.mark,
                    s.ghandler, s.output, s.incremental);
  }
  auto members() { return membersof(*this); }
  auto members() const { return membersof(*this); }
  /// Appends one record by its kind (1041 rules apply).
  void append(SettingsRecord r);
};

/// The records of the loaded project file.
struct ProjectFacts {
  AtMostOne<Root> root;
  Many<Global> g;
  AtMostOne<DirectFiles> directfiles;
  Many<File> file;
  Many<Clone> clone;
  Many<Tags> tags;
  Many<Handler> handler;
  AtMostOne<Notes> notes;

  /// Every member, as for the settings.
  template <class Self>
  static auto membersof(Self& s) {
    return std::tie(s.root, s.g, s.directfiles, s.file, s.clone, s.tags, s.handler, s.notes);
  }
  auto members() { return membersof(*this); }
  auto members() const { return membersof(*this); }
  /// Appends one record by its kind (1041 rules apply).
  void append(ProjectRecord r);
};

/// The whole store of one run.
struct FactStore {
  Settings settings;
  ProjectFacts project;

  /// The running executable's path, asked of the host once per run.
  std::optional<std::string> exepath;
  ExactlyOne<std::string> currproj;
  ExactlyOne<ClonedFrom> isclonedfrom;
  ExactlyOne<std::string> ct;
  ExactlyOne<int32_t> ctag{0};
  Many<std::string> placeholderfile;
  Many<Global> tmpg;
  Many<std::string> un;
  /// Failures reported in this run (pages not processed, error reports,
  /// the build's failure message): any makes the run's exit status 1.
  ExactlyOne<int32_t> failures{0};
};

/// The store of this run.
FactStore& facts();
/// Replaces the store with a fresh one (tests and the start of a run).
void resetfacts();

}  // namespace qs
