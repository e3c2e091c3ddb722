/*
 * Checks the global fact store that facts() returns, through its kinds of records. At-most-one
 * kinds raise err::kSecondRecord on a second record and keep the first. Exactly-one kinds hold a
 * value that set replaces and get can change in place. Many kinds keep their stored order, take
 * records at the front too, and can be erased from while a scan is under way. The settings and
 * project groups route a record to its own kind, and the settings group can be cleared without
 * touching the rest of the store.
 */
#include "foundation/factstore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/error.h"
#include "tests/support/errorof.h"

namespace qs {
namespace {

class FactStoreTest : public ::testing::Test {};

using testing::errorof;

// Flattens each record to "name=value" in stored order, so that a whole ordering compares as one
// vector.
std::vector<std::string> names(const Many<Global>& kind) {
  std::vector<std::string> out;
  for (const Global& r : kind) out.push_back(r.name + "=" + r.value);
  return out;
}

TEST_F(FactStoreTest, StartsWithTheInitialRecords) {
  FactStore& f = facts();
  EXPECT_EQ(f.currproj.get(), "");
  // The initial isclonedfrom holds both its clone and its page as empty texts.
  EXPECT_EQ(f.isclonedfrom.get().clone, "");
  EXPECT_EQ(f.isclonedfrom.get().page, "");
  EXPECT_EQ(f.ct.get(), "");
  EXPECT_EQ(f.ctag.get(), 0);
  EXPECT_FALSE(f.project.root.exists());
  EXPECT_EQ(f.project.root.first(), nullptr);
  EXPECT_TRUE(f.project.g.empty());
  EXPECT_EQ(f.project.g.first(), nullptr);
  // On an empty kind, removefirst answers false instead of raising.
  EXPECT_FALSE(f.project.g.removefirst());
  EXPECT_FALSE(f.project.notes.removefirst());
  EXPECT_TRUE(f.project.file.begin() == f.project.file.end());
}

TEST_F(FactStoreTest, SecondAtMostOneRecordRaisesAndKeepsTheFirst) {
  FactStore& f = facts();
  f.project.root.append(Root{"first"});
  // Both append and pushfront refuse a record once root holds one.
  EXPECT_EQ(errorof([&] { f.project.root.append(Root{"second"}); }), err::kSecondRecord);
  EXPECT_EQ(errorof([&] { f.project.root.pushfront(Root{"third"}); }), err::kSecondRecord);
  EXPECT_EQ(f.project.root.first()->folder, "first");
  // Through the group dispatch, as the project loader appends.
  EXPECT_EQ(errorof([&] { f.project.append(ProjectRecord{Root{"x"}}); }), err::kSecondRecord);
  // The group's append sends Notes to its own at-most-one kind, so the second Notes raises and the
  // first text stays.
  f.project.append(ProjectRecord{Notes{"n"}});
  EXPECT_EQ(errorof([&] { f.project.append(ProjectRecord{Notes{"m"}}); }), err::kSecondRecord);
  EXPECT_EQ(f.project.notes.first()->text, "n");
  // Quiet carries no fields, so a record's presence alone makes a second Quiet raise.
  f.settings.append(SettingsRecord{Quiet{}});
  EXPECT_EQ(errorof([&] { f.settings.append(SettingsRecord{Quiet{}}); }), err::kSecondRecord);
  // Removal makes room again.
  EXPECT_TRUE(f.project.root.removefirst());
  f.project.root.append(Root{"again"});
  EXPECT_EQ(f.project.root.first()->folder, "again");
}

TEST_F(FactStoreTest, ExactlyOneReplacesItsValue) {
  FactStore& f = facts();
  f.ctag.set(1);
  EXPECT_EQ(f.ctag.get(), 1);
  f.ct.set("a");
  // get gives a reference, so the text changes in place: "a" += "b" reads back as "ab".
  f.ct.get() += "b";
  EXPECT_EQ(f.ct.get(), "ab");
  f.isclonedfrom.set({"c.sd", "p.sd"});
  EXPECT_EQ(f.isclonedfrom.get().page, "p.sd");
}

TEST_F(FactStoreTest, ManyKeepsStoredOrderWithFrontInsertion) {
  FactStore& f = facts();
  f.project.append(ProjectRecord{Global{"title", "project"}});
  f.project.append(ProjectRecord{Global{"x", "1"}});
  // Each pushfront goes before everything already stored, so the later "y" ends up ahead of
  // "title=clone", and both come before the appended records.
  f.project.g.pushfront(Global{"title", "clone"});
  f.project.g.pushfront(Global{"y", "2"});
  EXPECT_EQ(names(f.project.g),
            (std::vector<std::string>{"y=2", "title=clone", "title=project", "x=1"}));
  // find answers the first match in stored order, so of the two "title" records it finds the
  // pushed-front "clone".
  const Global* found = f.project.g.find([](const Global& r) { return r.name == "title"; });
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->value, "clone");
  EXPECT_EQ(f.project.g.first()->name, "y");
}

TEST_F(FactStoreTest, RemoveFirstMatchingTakesOnlyTheFrontMatch) {
  FactStore& f = facts();
  for (const char* v : {"1", "2", "3"}) f.project.g.append(Global{"a", v});
  f.project.g.append(Global{"b", "4"});
  // Only the front match "a=1" goes; "a=2" and "a=3" stay in place.
  EXPECT_TRUE(f.project.g.removefirst([](const Global& r) { return r.name == "a"; }));
  EXPECT_EQ(names(f.project.g), (std::vector<std::string>{"a=2", "a=3", "b=4"}));
  // With no match the call answers false and leaves the list as it was.
  EXPECT_FALSE(f.project.g.removefirst([](const Global& r) { return r.name == "c"; }));
  EXPECT_TRUE(f.project.g.removefirst());
  EXPECT_EQ(names(f.project.g), (std::vector<std::string>{"a=3", "b=4"}));
}

// Removing the record a scan stands on lets the scan go on with the record
// that followed it; records appended during the scan are reached too.
TEST_F(FactStoreTest, RemovalDuringAScan) {
  FactStore& f = facts();
  for (const char* v : {"1", "2", "3", "4"}) f.tmpg.append(Global{"v", v});
  std::string visited;
  // erase answers the record after the erased one, so the scan does not step again after an erase.
  // Record "5", appended while the scan stands on "2", is reached last, which gives "12345".
  for (auto it = f.tmpg.begin(); it != f.tmpg.end();) {
    visited += it->value;
    if (it->value == "2") f.tmpg.append(Global{"v", "5"});
    it = (it->value == "1" || it->value == "3") ? f.tmpg.erase(it) : std::next(it);
  }
  EXPECT_EQ(visited, "12345");
  EXPECT_EQ(names(f.tmpg), (std::vector<std::string>{"v=2", "v=4", "v=5"}));
}

TEST_F(FactStoreTest, IndexedTextsMembership) {
  IndexedTexts seen;
  // Two pushfronts leave "b" first. Appending a text already present still adds it, so the size
  // becomes 3.
  seen.pushfront("C:\\a.sd");
  seen.pushfront("C:\\b.sd");
  seen.append("C:\\a.sd");
  EXPECT_TRUE(seen.contains("C:\\a.sd"));
  // Membership compares texts exactly, so a drive letter in lower case is not found.
  EXPECT_FALSE(seen.contains("c:\\a.sd"));
  EXPECT_EQ(*seen.first(), "C:\\b.sd");
  EXPECT_EQ(seen.size(), 3u);
  seen.clear();
  EXPECT_TRUE(seen.empty());
  // clear empties the membership too, not only the list.
  EXPECT_FALSE(seen.contains("C:\\b.sd"));
}

TEST_F(FactStoreTest, ResettingTheSettingsTouchesOnlySettingsKinds) {
  FactStore& f = facts();
  // One record of each settings kind. GHandler is a many kind, so it appears twice.
  const SettingsRecord settings[] = {Quiet{},
                                     Create{},
                                     FragmentFolder{"projs\\"},
                                     BuildFolder{"build\\"},
                                     Delimiters{"[[", "]]"},
                                     Mark{"<", ">"},
                                     GHandler{".md", "cmd"},
                                     GHandler{".rst", "cmd"},
                                     Output{".html"},
                                     Incremental{}};
  for (const SettingsRecord& r : settings) f.settings.append(r);
  f.project.root.append(Root{"site"});
  f.project.handler.append(Handler{".md", "p"});
  f.project.file.append(File{"site\\index.sd"});
  f.un.append("C:\\x.sd");

  // Assigning an empty group clears every settings kind. Root, handler, file and un keep their
  // records.
  f.settings = {};
  EXPECT_FALSE(f.settings.quiet.exists());
  EXPECT_FALSE(f.settings.create.exists());
  EXPECT_FALSE(f.settings.fragmentfolder.exists());
  EXPECT_FALSE(f.settings.buildfolder.exists());
  EXPECT_FALSE(f.settings.delimiters.exists());
  EXPECT_FALSE(f.settings.mark.exists());
  EXPECT_TRUE(f.settings.ghandler.empty());
  EXPECT_FALSE(f.settings.output.exists());
  EXPECT_FALSE(f.settings.incremental.exists());
  EXPECT_EQ(f.project.root.first()->folder, "site");
  EXPECT_EQ(f.project.handler.size(), 1u);
  EXPECT_EQ(f.project.file.size(), 1u);
  EXPECT_EQ(f.un.size(), 1u);
  // The group can be loaded again after clearing.
  for (const SettingsRecord& r : settings) f.settings.append(r);
  EXPECT_EQ(f.settings.ghandler.size(), 2u);
}

TEST_F(FactStoreTest, ProjectRecordsGoToTheirKinds) {
  FactStore& f = facts();
  // One record of each project kind, with two File records, to check that each alternative lands
  // in its own kind in order.
  const ProjectRecord records[] = {Root{"r"},     Global{"n", "v"},    DirectFiles{{"a"}},
                                   File{"f1"},    File{"f2"},          Clone{0, "c", {{"x", "y"}}},
                                   Tags{-1, "t"}, Handler{".md", "h"}, Notes{"text"}};
  for (const ProjectRecord& r : records) f.project.append(r);
  EXPECT_EQ(f.project.root.first()->folder, "r");
  EXPECT_EQ(f.project.g.first()->value, "v");
  EXPECT_EQ(f.project.directfiles.first()->files, Slist{"a"});
  ASSERT_EQ(f.project.file.size(), 2u);
  EXPECT_EQ(std::next(f.project.file.begin())->page, "f2");
  EXPECT_EQ(f.project.clone.first()->bindings, (BindingList{{"x", "y"}}));
  EXPECT_EQ(f.project.tags.first()->index, -1);
  EXPECT_EQ(f.project.handler.first()->command, "h");
  EXPECT_EQ(f.project.notes.first()->text, "text");
  // A project Handler goes to project.handler, never to the settings' ghandler.
  EXPECT_TRUE(f.settings.ghandler.empty());
}

TEST_F(FactStoreTest, ResetGivesAFreshStore) {
  facts().project.root.append(Root{"site"});
  facts().ctag.set(5);
  // resetfacts gives back a store in which root is absent and ctag is 0 again.
  resetfacts();
  EXPECT_FALSE(facts().project.root.exists());
  EXPECT_EQ(facts().ctag.get(), 0);
}

}  // namespace
}  // namespace qs
