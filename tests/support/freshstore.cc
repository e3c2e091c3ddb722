// Test support, linked into every unit-test program: each test starts with
// a fresh fact store, so no test sees records that an earlier one left.

#include <gtest/gtest.h>

#include "foundation/factstore.h"

namespace {

class FreshStore : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { qs::resetfacts(); }
};

[[maybe_unused]] const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshStore);
  return true;
}();

}  // namespace
