/*
 * Tests that error reports name the top frame of the stack installed by ReportedSource, that
 * nothing is printed or counted without a frame, and that nested installations unwind in order.
 */
#include "foundation/errorreport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/factstore.h"

namespace qs {
namespace {

/// What reporting e printed, and whether it counted as a failure.
struct Reported {
  std::string out;
  int32_t failures;
};

// The failure count is read from the shared store, so it accumulates across reports within one
// test.
Reported report(const RuntimeError& e) {
  ::testing::internal::CaptureStdout();
  error(e);
  // The flush makes sure output still held in the stdio buffer is in the capture before it is
  // read.
  std::fflush(stdout);
  return {::testing::internal::GetCapturedStdout(), facts().failures.get()};
}

TEST(ErrorReportTest, NamesTheTopFrameOfTheStackInPlace) {
  Many<Frame> frames;
  ReportedSource reported(frames);
  // An empty stack names nothing, and nothing is reported or counted.
  EXPECT_EQ(getcurrfn(), std::nullopt);
  Reported none = report(RuntimeError(err::kUnknownName, "unit", 1));
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.failures, 0);
  frames.pushfront(Frame{"C:\\p.sd", {}});
  // pushfront puts this frame in front, so inner.sd becomes the top frame that is named.
  frames.pushfront(Frame{"C:\\inner.sd", {}});
  EXPECT_EQ(getcurrfn(), "C:\\inner.sd");
  Reported r = report(RuntimeError(err::kUnknownName, "unit", 1));
  EXPECT_EQ(r.out, "Error found in SD instruction in file:\nC:\\inner.sd\n\n");
  EXPECT_EQ(r.failures, 1);
}

TEST(ErrorReportTest, TheStackInPlaceBeforeComesBack) {
  EXPECT_EQ(getcurrfn(), std::nullopt);  // outside a build run
  Many<Frame> outer;
  outer.pushfront(Frame{"C:\\outer.sd", {}});
  {
    ReportedSource first(outer);
    Many<Frame> inner;
    inner.pushfront(Frame{"C:\\inner.sd", {}});
    {
      ReportedSource second(inner);
      EXPECT_EQ(getcurrfn(), "C:\\inner.sd");
    }
    // Leaving the inner scope destroyed second, which put the outer stack back in place.
    EXPECT_EQ(getcurrfn(), "C:\\outer.sd");
  }
  EXPECT_EQ(getcurrfn(), std::nullopt);
}

}  // namespace
}  // namespace qs
