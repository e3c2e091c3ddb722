/*
 * Out-of-line parts of the fact store: the 1041 raise, the paired list and count map of
 * IndexedTexts, the appends dispatched by record kind, and the heap-held store of the run that
 * resetfacts replaces.
 */
#include "foundation/factstore.h"

#include "foundation/error.h"

namespace qs {

void raisesecondrecord() {
  raise(err::kSecondRecord, "factstore", 1);
}

void IndexedTexts::append(const std::string& s) {
  items_.push_back(s);
  // The count map holds duplicates too; nothing here decrements it, and clear empties it together
  // with the list.
  ++counts_[s];
}

void IndexedTexts::pushfront(const std::string& s) {
  items_.push_front(s);
  ++counts_[s];
}

bool IndexedTexts::contains(std::string_view s) const {
  return counts_.find(s) != counts_.end();
}

void IndexedTexts::clear() {
  items_.clear();
  counts_.clear();
}

void Settings::append(SettingsRecord r) {
  appendbykind(members(), std::move(r));
}

void ProjectFacts::append(ProjectRecord r) {
  appendbykind(members(), std::move(r));
}

namespace {
FactStore*& storeptr() {
  static FactStore* store = new FactStore();
  return store;
}
}  // namespace

FactStore& facts() {
  return *storeptr();
}

void resetfacts() {
  // Any reference taken from facts() before this call refers to the deleted store afterwards.
  delete storeptr();
  storeptr() = new FactStore();
}

}  // namespace qs
