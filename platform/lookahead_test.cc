#include "platform/lookahead.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/faulthost.h"
#include "platform/platform.h"
#include "tests/support/tempfolder.h"

namespace qs::platform {
namespace {

using testing::TempFolder;

/// Paths of files in a few folders, some missing, repeated into a list long
/// enough for the looks to go in several batches.
std::vector<std::string> manypaths(const TempFolder& t) {
  std::vector<std::string> names;
  for (int k = 0; k < 40; ++k) {
    std::string rel = "d" + std::to_string(k % 4) + "/f" + std::to_string(k);
    if (k % 5 != 0) t.write(rel, std::string(static_cast<size_t>(k), 'x'));
    names.push_back(t.win(rel));
  }
  std::vector<std::string> paths;
  for (int round = 0; round < 100; ++round) paths.insert(paths.end(), names.begin(), names.end());
  return paths;
}

// On threads of their own (the real host) or at once in one call each
// (another host in place): the answers are those of statmany and listmany,
// asked in any order.
TEST(LookAhead, AnswersAsStatManyAndListManyDo) {
  TempFolder t;
  std::vector<std::string> texts = manypaths(t);
  std::vector<std::string_view> paths(texts.begin(), texts.end());
  std::vector<std::optional<Entry>> expected = statmany(paths);
  std::vector<std::string> foldertexts;
  for (int k = 0; k < 5; ++k) foldertexts.push_back(t.win("d" + std::to_string(k)));
  std::vector<std::string_view> folders(foldertexts.begin(), foldertexts.end());
  std::vector<std::optional<std::vector<std::string>>> listed = listmany(folders);
  for (bool real : {true, false}) {
    FaultHost counting;
    std::optional<ScopedHost> scope;
    if (!real) {
      scope.emplace(counting);
      counting.countonly(kFaultStat | kFaultList);
    }
    LookAhead ahead(paths, folders);
    for (size_t k = folders.size(); k-- > 0;) EXPECT_EQ(ahead.takelisting(k), listed[k]) << k;
    for (size_t k = paths.size(); k-- > 0;) {
      const std::optional<Entry>& got = ahead.answer(k);
      ASSERT_EQ(got.has_value(), expected[k].has_value()) << real << " " << paths[k];
      if (!got) continue;
      EXPECT_EQ(got->name, expected[k]->name);
      EXPECT_EQ(got->size, expected[k]->size);
      EXPECT_EQ(got->written, expected[k]->written);
      EXPECT_EQ(got->attributes, expected[k]->attributes);
    }
    if (!real) {
      EXPECT_EQ(counting.calls(), 2u);
    }
  }
}

// Ended before anything was asked, or before it was started, it stops
// after the chunks under way.
TEST(LookAhead, EndsWithoutBeingAskedOrStarted) {
  TempFolder t;
  std::vector<std::string> texts = manypaths(t);
  for (int k = 0; k < 3; ++k) LookAhead ahead({texts.begin(), texts.end()});
  for (int k = 0; k < 3; ++k) LookAhead idle;
}

}  // namespace
}  // namespace qs::platform
