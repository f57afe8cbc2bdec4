/*
 * Writes surfaces as text and reads them back, then feeds the reader text that is damaged, cut
 * short or out of range. fromText() and textOf() make the round trip, and a constructor that
 * cannot read its text leaves a surface whose healthy() is false, where readText() also returns
 * false. Some tests compare characters, so the spaces and line ends in the constants belong to the
 * format. CapturedDiagnostics has to exist before the call whose messages are checked.
 */
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/text/geometry_file.h"
#include "kernel/nurbs/text/tokens.h"
#include "tests/nurbs/knot_cases.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/comma_locale.h"
#include "tests/support/near.h"

namespace {

using iTorv::NurbsSurf;
using testing::HasSubstr;
using namespace test;

// Degree 1 with two control points along u, and a single one along v: a straight line.
const std::string kLineKnots = "p=1 n=1 ClampedEnd Uniform\np=0 n=0 ClampedEnd Uniform\n";
const std::string kLinePoints =
    "P 0,0 = [   0.0000000000000000,   0.5000000000000000,  -2.0000000000000000 ]"
    "   1.0000000000000000\n"
    "P 1,0 = [ 1000.0000000000000000,   0.0000000000000000,   0.0000000000000000 ]"
    "   0.5000000000000000\n";
// The 8 counts the entries down to the weights, the repeated ij_relation included, so equal
// relations are both kept. `reverse` belongs to the surface, not to the constraints.
const std::string kConstrainedLine =
    "Begin(Constraints)\n8\n"
    "boundary uvNorthWest C1Fix \n [1,2,3]\n [0,0,1]\n"
    "ij_region 1 2 3 4\n"
    "ij_relation 1 2 3 4 5 6 0.25\n"
    "ij_relation 1 2 3 4 5 6 0.25\n"
    "single_cp inLine 1 0 [0.5,0,0] [0,1,0]\n"
    "knot_continuity 1 2 3 4 1 0 2 7 8 \n"
    "all_normals \n"
    "weights fixAllWeights \n"
    "reverse\n" +
    kLineKnots + kLinePoints;

NurbsSurf fromText(const std::string& text) {
  std::istringstream in(text);
  return NurbsSurf(in);
}

std::string textOf(const NurbsSurf& surface) {
  std::ostringstream out;
  surface.writeText(out);
  return out.str();
}

TEST(NurbsText, KeepsItsFormInAnyLocale) {
  // Has to be in force for both reading and writing; a number formatted by this locale would come
  // out as 0,25.
  const CommaLocale german;
  const NurbsSurf line = fromText(kConstrainedLine);
  // Reversed, the line starts at the last point of its text. The brackets hold the plain position:
  // with weight 0.5, x is still 1000.
  EXPECT_THAT(line.getStartPoint(), IsNear({1000, 0, 0}));
  EXPECT_EQ(textOf(line), kConstrainedLine);
}

TEST(NurbsText, EveryKnotLayoutComesBack) {
  for (const auto& [name, vector] : knotCases()) {
    NurbsSurf surface = randomSpline(vector, vector);
    // Cutting v to its first 70 percent and turning it makes the text carry the trimmed range and
    // the direction as well as the knots.
    surface.trimRange(kDirV, {vector.start(), vector.range().at(0.7)});
    surface.reverseV();
    EXPECT_TRUE(HasShapeOf(fromText(textOf(surface)), surface)) << name;
  }
}

TEST(NurbsText, FileHoldsOneBlockAfterAnother) {
  const CapturedDiagnostics diagnostics;
  const ScratchFolder folder;
  NurbsSurf ring = circle(2);
  ring.setLayer(4);
  ring.setColour(1, 0.5, 0);
  const NurbsSurf ball = sphere(1);
  const NurbsSurf broken = fromText("");
  ASSERT_TRUE(writeGeometryFile(folder / "shapes", &ring, false));
  // Refusing an unhealthy surface must not empty the file, although this call does not append: the
  // ring written before is read back below.
  EXPECT_FALSE(writeGeometryFile(folder / "shapes", &broken, false));
  ASSERT_TRUE(writeGeometryFile(folder / "shapes", &ball, true));

  std::istringstream in(readBytes(folder / "shapes"));
  // Reading stops at the end of its own block, so the same stream goes on with the next one. The
  // peek must not consume that block's beginning, or the second read would fail.
  const NurbsSurf first(in);
  EXPECT_TRUE(HasShapeOf(first, ring));
  EXPECT_EQ(first.layer(), 4);
  EXPECT_EQ(first.colour, ring.colour);
  ASSERT_EQ(peekTokenKind(in, false), TokenKind::GeoObject);
  NurbsSurf second;
  EXPECT_TRUE(second.read(in));
  EXPECT_TRUE(HasShapeOf(second, ball));
}

TEST(NurbsText, LaterConstraintReplacesItsEqual) {
  const CapturedDiagnostics diagnostics;
  // The second uvWest boundary replaces the first, while the two single_cp entries for the same
  // control point differ in kind. The unknown name is reported and passed over without losing the
  // entries behind it, and the short form [0] is written out as [0,0,0].
  const NurbsSurf line = fromText(
      "Begin(Constraints) \n5 boundary uvWest C0Fix [0] [0] is_simple_geometry "
      "boundary uvWest C2Fix [0] [0] single_cp fixed 0 0 [0] [0] single_cp inLine 0 0 [0] [1] " +
      kLineKnots + kLinePoints);
  EXPECT_THAT(textOf(line), HasSubstr("\n4\nboundary uvWest C2Fix \n [0,0,0]"));
  EXPECT_EQ(diagnostics.text(), "unKnown constraint is_simple_geometry  found.\n");
}

TEST(NurbsText, GarbageFailsWithAReason) {
  const std::string huge = "p=1 n=1000000 ClampedEnd Uniform\n";
  // Each text is paired with a part of the message it must cause. Several ask for far more than
  // they hold: `huge` twice means 1000001 × 1000001 control points, but only two follow, so
  // reading has to end at the missing 'P'. The index 99999999999999999999 does not fit into 64
  // bits. Weights must be positive and neither huge nor vanishingly small.
  const std::pair<std::string, const char*> cases[] = {
      {std::string(100000, 'x'), "'p=' not present"},
      {"Begin(Constraints)\n2000000000 knot_continuity 0 0 0 0 1 0 2000000000 1", "not present"},
      {"p=1 n=1 ClampedEnd Uniform\nP", "unheahlthy vknots."},
      {huge + huge + kLinePoints, "c!= 'P'"},
      {kLineKnots + "Q 0,0", "c!= 'P' 'Q' id="},
      {kLineKnots + "P 0;0", " c!= ,"},
      {kLineKnots + "P 99999999999999999999,0 = [0,0,0] 1", " c!= ,"},
      {kLineKnots + "P 0,0 : [0,0,0] 1", " c!= ="},
      {kLineKnots + "P 0,0 = [0,0] 1", "i=0 j=0 pin="},
      {kLineKnots + "P 0,0 = [0,0,0] 0", "w=0"},
      // Beyond any model: the damage of a text, whose tessellation would take minutes.
      {kLineKnots + "P 0,0 = [1e300,0,0] 1", "pin="},
      {kLineKnots + "P 0,0 = [0,-2e9,0] 1", "pin="},
      {kLineKnots + "P 0,0 = [0,0,0] 1e300", "w=1e+300"},
      {kLineKnots + "P 0,0 = [0,0,0] -1e-300", "w=-1e-300"},
      {kLineKnots + "P 0,0 = 0 0 0 1 P 0,0 = 1 1 1 1", " inp failed"},
  };
  for (const auto& [text, reason] : cases) {
    const CapturedDiagnostics diagnostics;
    // Starts from a healthy circle, so a failed read is seen to invalidate what was there before.
    NurbsSurf surface = circle(1);
    std::istringstream in(text);
    EXPECT_FALSE(surface.readText(in)) << reason;
    EXPECT_FALSE(surface.healthy());
    EXPECT_THAT(diagnostics.text(), HasSubstr(reason));
  }
}

TEST(NurbsText, ALargeModelReadsWhole) {
  // The accepted side of the limits: 9e8 passes as a coordinate where 2e9 is refused, and the
  // weights 1e-8 and 2e8 both pass.
  const NurbsSurf line = fromText(kLineKnots + "P 0,0 = [-5e8,0,2] 1e-8 P 1,0 = [0,9e8,0] 2e8");
  ASSERT_TRUE(line.healthy());
  EXPECT_EQ(line.getCtrlPt(0).toVertex(), Point3d(-5e8, 0, 2));
  EXPECT_EQ(line.getCtrlPt(1).toVertex(), Point3d(0, 9e8, 0));
}

TEST(NurbsText, DamagedTextIsRefusedOrSafeToEvaluate) {
  const CapturedDiagnostics diagnostics;
  for (const std::string& whole : {kConstrainedLine, textOf(circle(1))}) {
    for (std::size_t at = 0; at < whole.size(); ++at) {
      // Four of these overwrite the character at this place; 'p' instead stands for cutting the
      // text off before it.
      for (const char wrong : {'9', '0', '-', ' ', 'p'}) {
        std::string text = whole;
        text[at] = wrong;
        const NurbsSurf surface = fromText(wrong == 'p' ? whole.substr(0, at) : text);
        // Whether the text was accepted is left open. A refused surface must answer with finite
        // numbers as well.
        EXPECT_TRUE(surface.pointAt(0.3).isFinite()) << text;
      }
    }
  }
}

}  // namespace
