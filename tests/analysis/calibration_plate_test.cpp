/*
 * Tests the calibration plate in stages: the list of pieces with their cells, offsets and tilts,
 * then the finished plate, which VTK judges as a solid and whose bores are measured from its
 * vertices. The cutting step is tested alone on simple boxes, where the volume can be worked out
 * by hand. Input that gives no plate must also give a reason.
 */
#include "analysis/calibration_plate.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "kernel/mesh/flat_mesh.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

// A plain sleeve: a hole of 2 mm, a body of 2.5 mm radius, 5 mm long, without a rim.
constexpr char kPlainSleeve[] =
    R"({"Sleeve": {"holeR": 2.0, "bodyR": 2.5, "L": 5.0, "rimHeight": 0, "rimR": 0}})";
// Must equal `bodyR` in the definition above, since the pitch and the bore radii are checked
// against it.
constexpr double kBodyR = 2.5;

TEST(CalibrationPlate, ThePiecesGoRowByRowWithTheirOffsetsAndRepeatWithTheSeed) {
  const std::vector<CalibrationPiece> pieces = calibrationPieces(8.5, 7);
  ASSERT_EQ(pieces.size(), 31u);
  // The indices checked here fit ten pieces in row 0, a single one at the end of row 1 and twenty
  // in rows 2 and 3: 10 + 1 + 20 = 31.
  EXPECT_EQ(std::tie(pieces[0].row, pieces[0].column), std::tuple(0, 0));
  EXPECT_NEAR(pieces[0].boreOffset, -0.10, 1e-12);
  EXPECT_NEAR(pieces[9].boreOffset, -0.01, 1e-12);
  EXPECT_EQ(std::tie(pieces[10].row, pieces[10].column), std::tuple(1, 9));
  EXPECT_EQ(pieces[10].boreOffset, 0);
  EXPECT_EQ(std::tie(pieces[11].row, pieces[11].column), std::tuple(2, 0));
  EXPECT_EQ(std::tie(pieces[30].row, pieces[30].column), std::tuple(3, 9));
  EXPECT_NEAR(pieces[30].boreOffset, 0.19, 1e-12);
  double largest = 0;
  for (const CalibrationPiece& piece : pieces) {
    // The point 5 mm up the axis lands on its cell, and the axis leans by 15° at most.
    const Point3d centre = piece.placement.transformVertex(Point3d(0, 0, 5));
    // Rows run towards negative y: the piece in row 3, column 9 is expected at (76.5, -25.5, 0).
    EXPECT_NEAR((centre - Point3d(piece.column * 8.5, -piece.row * 8.5, 0)).length(), 0, 1e-9);
    // Rounding can take the cosine just past 1, for which acos would give NaN.
    const double tilt =
        std::acos(std::clamp(piece.placement.rotateVector(Vec3d(0, 0, 1))[2], -1.0, 1.0));
    EXPECT_LE(tilt, 15 * std::numbers::pi / 180 + 1e-9);
    largest = std::max(largest, tilt);
  }
  // Pieces that all stood upright would pass the upper limit, so at least one has to lean clearly.
  EXPECT_GT(largest, 5 * std::numbers::pi / 180);
  const std::vector<CalibrationPiece> again = calibrationPieces(8.5, 7);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    EXPECT_EQ(again[i].placement.getMatrix4x4(), pieces[i].placement.getMatrix4x4());
  EXPECT_NE(calibrationPieces(8.5, 8)[0].placement.getMatrix4x4(),
            pieces[0].placement.getMatrix4x4());
}

TEST(CalibrationPlate, IsOneClosedBodyWhoseBoresHaveTheirOffsetsAboutTheirAxes) {
  const CapturedDiagnostics quiet;
  const CalibrationPlate built = buildCalibrationPlate(kPlainSleeve);
  ASSERT_TRUE(built.plate) << built.failure.toStdString();
  // 2 * (2.5 + 1.75) = 8.5, the pitch that the test above passes in by hand.
  EXPECT_DOUBLE_EQ(built.pitch, 2 * (kBodyR + 1.75));
  const Verdict verdict = judgeWithVtk(*built.plate);
  EXPECT_TRUE(verdict.isSolid()) << verdict;
  EXPECT_EQ(verdict.parts, 1);

  for (const CalibrationPiece& piece : built.pieces) {
    // Takes the plate's vertices back into the sleeve's own frame, where the distance from the z
    // axis is the bore's radius.
    const C3DTransformation back = piece.placement.inverse();
    int onWall = 0;
    double low = 1e9, high = -1e9;
    for (const Point3f& vertex : built.plate->vertices()) {
      const Point3d p = back.transformVertex(Point3d(vertex));
      const double r = std::hypot(p.x(), p.y());
      // Leaves out the ends of the bore and whatever lies beyond 2.9 mm; the last piece's bore, at
      // 2.5 + 0.19 = 2.69, still fits. There is no lower limit, so a vertex left inside a bore
      // would pull `low` down and fail the test.
      if (p.z() < 0.5 || p.z() > 4.5 || r > kBodyR + 0.4) continue;
      ++onWall;
      low = std::min(low, r);
      high = std::max(high, r);
    }
    // A bore as wide as the sleeve's body still keeps a micrometre of play.
    const double expected = kBodyR + (piece.boreOffset == 0 ? 0.001 : piece.boreOffset);
    // Without enough vertices, `low` and `high` would say little about the wall.
    EXPECT_GT(onWall, 20) << piece.boreOffset;
    EXPECT_NEAR(low, expected, 0.005) << piece.boreOffset;
    EXPECT_NEAR(high, expected, 0.005) << piece.boreOffset;
  }
}

TEST(CalibrationPlate, ACutThatFailsOrLeavesNothingGivesNoPlate) {
  const CapturedDiagnostics quiet;
  const CFlatMesh body = boxMesh({-5, -5, 0}, {5, 5, 4});
  QString failure;
  const auto plate = cutCalibrationBores(body, cylinderMesh(2, -1, 5), failure);
  ASSERT_TRUE(plate) << failure.toStdString();
  // The box holds 10 * 10 * 4 = 400, less the bore's polygon over the box's height of 4. The
  // cylinder runs from -1 to 5, past both faces, so the hole goes right through.
  EXPECT_NEAR(judgeWithVtk(*plate).volume, 400 - polygonArea(2) * 4, 0.01);
  // A crumb that the bore cuts off is no part of the plate; a piece of its own is no plate.
  CFlatMesh crumbed = body, apart = body;
  // The crumb's volume is 0.5 cubed, 0.125, well above the tolerance of 0.01, so the volume check
  // would notice if it stayed. The separate piece has 2 cubed, 8.
  crumbed.appendMesh(boxMesh({8, 0, 0}, {8.5, 0.5, 0.5}));
  apart.appendMesh(boxMesh({8, 0, 0}, {10, 2, 2}));
  const auto kept = cutCalibrationBores(crumbed, cylinderMesh(2, -1, 5), failure);
  ASSERT_TRUE(kept) << failure.toStdString();
  EXPECT_EQ(judgeWithVtk(*kept).parts, 1);
  EXPECT_NEAR(judgeWithVtk(*kept).volume, 400 - polygonArea(2) * 4, 0.01);
  struct Case {
    const CFlatMesh* body;
    CFlatMesh bores;
    const char* reason;
  };
  // In turn: no bores at all, a bore that encloses the whole body, and a body that is in two
  // pieces before the cut.
  for (const Case& c : {Case{&body, CFlatMesh(), "could not be cut out"},
                        Case{&body, boxMesh({-6, -6, -1}, {6, 6, 5}), "leave nothing"},
                        Case{&apart, cylinderMesh(2, -1, 5), "into 2 pieces"}}) {
    // Keeps the reason of an earlier case from satisfying this one.
    failure.clear();
    EXPECT_FALSE(cutCalibrationBores(*c.body, c.bores, failure)) << c.reason;
    EXPECT_THAT(failure.toStdString(), testing::HasSubstr(c.reason));
  }
}

TEST(CalibrationPlate, ADefinitionThatGivesNoSleeveGivesNoPlateAndSaysWhy) {
  const CapturedDiagnostics quiet;
  // The first text is not JSON; the second is, but gives the sleeve no hole radius or length.
  for (const char* text : {"no json", R"({"Sleeve": {"bodyR": 2.5}})"}) {
    const CalibrationPlate built = buildCalibrationPlate(text);
    EXPECT_FALSE(built.plate) << text;
    EXPECT_FALSE(built.failure.isEmpty()) << text;
  }
}

}  // namespace
