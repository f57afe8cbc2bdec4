/*
 * Draws curves and surfaces into a canvas that records primitives, vertices, colours and point
 * sizes, then checks the records instead of pixels. Counts show how finely something was split up,
 * and the first and last vertices show where each line runs. The flags choose what is drawn, while
 * the colour is set even when nothing else is.
 */
#include "kernel/nurbs/facetting/nurbs_drawing.h"

#include <gmock/gmock.h>

#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/nurbs/spline/polylines.h"
#include "tests/support/recording_canvas.h"
#include "tests/support/splines.h"

namespace {

using Primitive = Canvas::Primitive;
using testing::Each;
using testing::ElementsAre;

constexpr Colour kGreen{0, 1, 0, 1};
constexpr Colour kRed{0.9f, 0, 0};

// A single span each way with 4 × 4 control points. The ranges differ, u in [0, 1] and v in [0,
// 2], so that swapped directions are noticed.
iTorv::NurbsSurf bicubicPatch() {
  return test::randomSpline(knots(3, 3, 0, 1), knots(3, 3, 0, 2), false);
}

TEST(NurbsDrawing, NoFlagsOnlySetTheColour) {
  test::RecordingCanvas canvas;
  drawNurbsSurf(bicubicPatch(), canvas, 5, 5, 30, 0, kGreen);
  EXPECT_TRUE(canvas.primitives.empty());
  EXPECT_THAT(canvas.colours, ElementsAre(kGreen));
  EXPECT_TRUE(canvas.pointSizes.empty());
}

TEST(NurbsDrawing, ACurveIsOneStripFromEndToEndOrItsControlPolygon) {
  const iTorv::NurbsSurf cubic = test::randomSpline(knots(5, 3, 0, 1));
  test::RecordingCanvas canvas;
  drawNurbsSurf(cubic, canvas, 5, 5, 30, kDrawLinesOfConstantV, kGreen);
  ASSERT_THAT(canvas.primitives, ElementsAre(Primitive::LineStrip));
  // 30 steps need 31 vertices, and the outer two must equal the curve's ends exactly.
  ASSERT_EQ(canvas.vertices.size(), 31u);
  EXPECT_EQ(canvas.vertices.front(), cubic.evalPoint(0).toVertex());
  EXPECT_EQ(canvas.vertices.back(), cubic.evalPoint(1).toVertex());

  const Point3d corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  const auto polygon = makeNurbsPolyline(corners, true);
  test::RecordingCanvas closed;
  drawNurbsSurf(*polygon, closed, 5, 5, 30, kDrawLinesOfConstantV, kGreen);
  ASSERT_THAT(closed.primitives, ElementsAre(Primitive::LineStrip));
  // A polyline is drawn by its corners whatever step count is passed: three of them, then the
  // first again to close it.
  EXPECT_EQ(closed.vertices.size(), 4u);
  EXPECT_EQ(closed.vertices.front(), closed.vertices.back());
}

TEST(NurbsDrawing, IsoLinesOfASurfaceAndTheirColours) {
  const iTorv::NurbsSurf patch = bicubicPatch();
  test::RecordingCanvas single;
  drawNurbsSurf(patch, single, 0, 0, 10, kDrawLinesOfConstantU | kDrawLinesOfConstantV, kGreen);
  ASSERT_EQ(single.primitives.size(), 2u);
  EXPECT_EQ(single.vertices.front(), patch.evalPoint(0, 0).toVertex());
  // Ten steps give 11 vertices a line, so the first line fills 0 to 10 and the second 11 to 21.
  EXPECT_EQ(single.vertices[10], patch.evalPoint(1, 0).toVertex());  // along u at vS
  EXPECT_EQ(single.vertices[21], patch.evalPoint(0, 2).toVertex());  // along v at uS

  test::RecordingCanvas plain;
  // The red flag only changes the colour of lines that other flags ask for; alone it draws
  // nothing.
  drawNurbsSurf(patch, plain, 5, 5, 30, kDrawLinesInRed, kGreen);
  EXPECT_TRUE(plain.primitives.empty());
  test::RecordingCanvas red;
  drawNurbsSurf(patch, red, 5, 5, 30, kDrawLinesInRed | 0x3, kGreen);
  // A count of 5 gives 6 lines each way, just as 0 gave one, so 2 · 6 = 12.
  EXPECT_EQ(red.primitives.size(), 12u);
  // The first colour is skipped because it is the one passed in, set before any line.
  EXPECT_THAT(std::vector(red.colours.begin() + 1, red.colours.end()), Each(kRed));
}

TEST(NurbsDrawing, ABicubicSpanIsShadedInFourStripsOfFourQuads) {
  test::RecordingCanvas canvas;
  drawShaded(bicubicPatch(), canvas, 15000);
  ASSERT_THAT(canvas.primitives, Each(Primitive::Quads));
  ASSERT_EQ(canvas.primitives.size(), 4u);
  EXPECT_EQ(canvas.vertices.size(), 4u * 4 * 4);
  // One normal for each of the 64 vertices.
  EXPECT_EQ(canvas.normals, canvas.vertices.size());
}

TEST(NurbsDrawing, TheControlNetAndItsBox) {
  const iTorv::NurbsSurf patch = bicubicPatch();
  test::RecordingCanvas canvas;
  drawNurbsSurf(patch, canvas, 5, 5, 30, kDrawControlNet, kGreen);
  // Four rows and four columns, then each row's points twice.
  EXPECT_EQ(canvas.primitives.size(), 12u);
  EXPECT_EQ(canvas.vertices.size(), 16u + 16u + 32u);
  EXPECT_THAT(canvas.pointSizes, Each(3.0));
  const std::array<Vector, 2> box = ctrlNetBoundingBox(patch);
  for (const iTorv::HomPoint& point : patch.ctrlNet()) {
    for (int k = 0; k < 3; ++k) {
      // Control points are homogeneous, so the box must hold them after division by the weight.
      EXPECT_LE(box[0][k], point[k] / point[3]);
      EXPECT_GE(box[1][k], point[k] / point[3]);
    }
  }
  EXPECT_EQ(toEuclidean(Vector(2, 4, 6, 2)), Vector(1, 2, 3));
  // Weight 0 has no Euclidean point; the result is the origin, not infinities.
  EXPECT_EQ(toEuclidean(Vector(2, 4, 6, 0)), Vector(0, 0, 0));
}

}  // namespace
