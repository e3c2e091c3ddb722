#include "foundation/frame.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qs {
namespace {

// Each step against a plain list changed the slow, obvious way.
TEST(FrameBindings, StepsKeepTheOrderOfAPlainList) {
  // Checks FrameBindings against a plain vector changed step by step in the obvious way. The steps
  // mix prepends, appends and reverses, including two reverses in a row.
  enum Step { kPrepend, kAppend, kReverse };
  const Step steps[] = {kPrepend, kAppend, kReverse, kPrepend, kReverse, kReverse,
                        kAppend,  kAppend, kPrepend, kReverse, kAppend,  kPrepend};
  FrameBindings frame(BindingList{{"x", "0"}, {"y", "0"}});
  BindingList plain = {{"x", "0"}, {"y", "0"}};
  int n = 0;
  for (Step s : steps) {
    // Names alternate y, x, y and so on, with values 1, 2, 3 and upward, so names repeat and find
    // must pick the frontmost.
    Binding b{n % 2 ? "x" : "y", std::to_string(++n)};
    if (s == kPrepend) {
      frame.prepend(b);
      plain.insert(plain.begin(), b);
    } else if (s == kAppend) {
      frame.append(b);
      plain.push_back(b);
    } else {
      frame.reverse();
      std::reverse(plain.begin(), plain.end());
    }
    ASSERT_EQ(frame.list(), plain) << "after step " << n;
    for (const char* name : {"x", "y"}) {
      // The reference value is the first binding with that name in the plain list.
      auto it = std::find_if(plain.begin(), plain.end(),
                             [&](const Binding& p) { return p.name == name; });
      EXPECT_EQ(frame.find(name), it->value) << name << " after step " << n;
    }
  }
  EXPECT_EQ(frame.find("z"), std::nullopt);
  EXPECT_EQ(FrameBindings().find("x"), std::nullopt);
}

}  // namespace
}  // namespace qs
