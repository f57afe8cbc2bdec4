#include <gmock/gmock.h>

#include "kernel/nurbs/reshape/sub_curve.h"
#include "slicing/panorama_curve.h"
#include "tests/support/near.h"
#include "tests/support/splines.h"

namespace {

using std::numbers::pi;
using test::IsNear;

TEST(KernelCurve, AHalfCircleOnItsOwnRangeUnrollsByItsAngle) {
  const auto arch = subCurve(test::circle(25), 2, 4);
  const auto panorama = PanoramaCurve::fit(KernelCurve(*arch));
  EXPECT_NEAR(panorama->length(), 25 * pi, 0.01);
  EXPECT_THAT(panorama->toPanorama({0, -22, 1}), IsNear({12.5 * pi, 3, 1}, 0.01));
  EXPECT_THAT(panorama->toVolume({25 * pi / 6, 0, 0}),
              IsNear({-25 * std::sqrt(0.75), -12.5, 0}, 0.01));
  EXPECT_THAT(KernelCurve(*arch).directionAt(0.5), IsNear({1, 0, 0}));
}

}  // namespace
