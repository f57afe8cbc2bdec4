#include "kernel/base/marker_state.h"

#include <gmock/gmock.h>

#include "tests/support/recording_canvas.h"

namespace {

TEST(MarkerState, TakesItsSizeAndDirectionsFromTheView) {
  test::RecordingCanvas canvas;
  canvas.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const CMarkerDrawingState identity(canvas);
  EXPECT_DOUBLE_EQ(identity.size, 2.0 / 300);
  EXPECT_EQ(identity.right, Vec3d(1, 0, 0));
  EXPECT_EQ(identity.up, Vec3d(0, 1, 0));
  EXPECT_EQ(identity.depth, Vec3d(0, 0, 1));
  EXPECT_EQ(identity.centre, Point3d());

  // A zoom by 4 about a turned and shifted view: the same directions in model terms, a quarter of
  // the size.
  canvas.matrix = {0, 4, 0, 1, -4, 0, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1};
  const CMarkerDrawingState zoomed(canvas);
  EXPECT_NEAR(zoomed.size, 2.0 / 300 / 4, 1e-15);
  EXPECT_EQ(zoomed.right, Vec3d(0, 1, 0));
  EXPECT_EQ(zoomed.up, Vec3d(-1, 0, 0));
  EXPECT_NEAR(zoomed.depth.length(), 1, 1e-15);

  canvas.matrix = {};
  const CMarkerDrawingState degenerate(canvas);
  EXPECT_DOUBLE_EQ(degenerate.size, -1.0 / 300);
  EXPECT_EQ(degenerate.right, Vec3d());
}

}  // namespace
