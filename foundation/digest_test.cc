#include "foundation/digest.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qs {
namespace {

TEST(Digest, SameBytesSameDigestAndNearNeighboursDiffer) {
  // Contents that differ by one byte, by order, by length or by a byte 0:
  // what an edit that keeps a file's size looks like.
  const std::string cases[] = {"",
                               std::string(1, '\0'),
                               "a",
                               "b",
                               "ab",
                               "ba",
                               "abc",
                               "abd",
                               "12345678",
                               "12345679",
                               "123456789",
                               "fragment 99084",
                               "fragment 84272",
                               std::string(4096, 'x')};
  std::set<std::string> seen;
  for (const std::string& c : cases) {
    std::string d = digest(c);
    EXPECT_EQ(d.size(), 32u);
    EXPECT_EQ(d.find_first_not_of("0123456789abcdef"), std::string::npos) << d;
    EXPECT_EQ(digest(c), d);
    EXPECT_TRUE(seen.insert(d).second) << "collision for a case of size " << c.size();
  }
}

}  // namespace
}  // namespace qs
