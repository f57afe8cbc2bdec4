/*
 * Writes faces as text, reads them back and compares the two, then damages the text to see what
 * the reader refuses. Reading takes the raw text with its object names, while comparisons use a
 * text with the names masked, because a copy gets names of its own. The cases cover settings,
 * loops, free curves, bridged gaps and a locale with a decimal comma.
 */
#include <gmock/gmock.h>

#include <regex>
#include <sstream>

#include "kernel/nurbs/faces/face.h"
#include "tests/nurbs/face_cases.h"
#include "tests/support/comma_locale.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;

std::string rawTextOf(const CFace& face) {
  std::ostringstream out;
  EXPECT_TRUE(face.writeText(out));
  return out.str();
}

/// Objects are named by a global counter, which is no part of the face.
std::string textOf(const CFace& face) {
  // Turns a name such as 6HOID=42 into OID, so that two faces with equal content give equal texts.
  return std::regex_replace(rawTextOf(face), std::regex("[0-9]+HOID=[0-9]+"), "OID");
}

// The face is returned even when the read fails, so a caller that ignores the result still sees
// which settings were taken.
std::unique_ptr<CFace> readBack(const std::string& text, bool* read = nullptr) {
  auto face = std::make_unique<CFace>();
  std::istringstream in(text);
  const bool ok = readFace(*face, in);
  if (read) *read = ok;
  return face;
}

TEST(FaceText, AFaceReadsBackToTheSameTextSenseAndArea) {
  const auto face = test::squareWithHole(10, 2.5);
  face->addCurveOnSurface(makeNurbsLineFromVertices({1, 1, 0}, {9, 2, 0}));
  face->flipSense();
  face->meshType = kMeshByCurvature;
  face->meshDistance = 2.5;
  face->meshArcTol = 0.005;
  const std::string text = textOf(*face);
  // The mesh type appears in the text as a number, so changing the value of the constant would
  // change the format.
  EXPECT_THAT(text,
              HasSubstr("SenseData=reverse\nMeshType=17\nMeshDistance=2.5\nMeshArcTol=0.005"));
  EXPECT_THAT(text, HasSubstr("\nListOfCONS 1\n"));

  bool read = false;
  const auto copy = readBack(rawTextOf(*face), &read);
  ASSERT_TRUE(read);
  EXPECT_TRUE(copy->senseReversed);
  // The outer boundary and the hole: the face got the former without being given a loop for it.
  EXPECT_EQ(copy->loops().count(), 2);
  EXPECT_EQ(copy->freeCurves().count(), 1);
  EXPECT_EQ(textOf(*copy), text);
  // The area depends on the curves and the surface, so digits lost in the text would show here.
  EXPECT_DOUBLE_EQ(copy->getArea(), face->getArea());
}

TEST(FaceText, ABridgeIsWrittenWithoutACurveInSpaceAndReadSo) {
  const auto plane = test::planePatch(10, 10);
  CFace face(std::make_unique<iTorv::NurbsSurf>(*plane));
  auto loop = test::polygonLoop({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, face.baseSurface());
  loop->curves.erase(loop->curves.begin() + 1);  // a gap from (10, 0) to (10, 10)
  ASSERT_TRUE(face.setOuterLoop(std::move(loop), 0.05));
  // Two sides are left of the triangle, and closing the loop adds a third curve across the gap.
  ASSERT_EQ(face.loops()[0]->curves.count(), 3);
  const std::string text = textOf(face);
  EXPECT_THAT(text, EndsWith("ListOfCONS 0\n"));

  bool read = false;
  const auto copy = readBack(rawTextOf(face), &read);
  ASSERT_TRUE(read);
  const auto& curves = copy->loops()[0]->curves;
  ASSERT_EQ(curves.count(), 3);
  // The bridge has an edge but no curve in space, and it must still be told apart in this way
  // after reading.
  EXPECT_EQ(std::ranges::count_if(
                curves, [](const auto& curve) { return curve->edge() && !curve->edge()->curve3d; }),
            1);
}

TEST(FaceText, SettingsAreReadWithoutTheLocaleAndOnlyInTheirPlaces) {
  // Has to be in force for both writing and reading, which must use the decimal point regardless.
  const CommaLocale comma;
  CFace face(test::planePatch(1, 1));
  face.meshDistance = 0.25;
  face.meshArcTol = 0.125;
  const std::string text = rawTextOf(face);
  EXPECT_THAT(text, HasSubstr("MeshDistance=0.25\nMeshArcTol=0.125\n"));
  const auto copy = readBack(text);
  EXPECT_EQ(copy->meshDistance, 0.25);
  EXPECT_EQ(copy->meshArcTol, 0.125);

  std::string swapped = text;
  // Exchanges the two lines and changes nothing else. Neither value is then taken, and the face
  // ends up with 10 and 1.
  swapped.replace(swapped.find("MeshDistance=0.25\nMeshArcTol=0.125"),
                  std::string("MeshDistance=0.25\nMeshArcTol=0.125").size(),
                  "MeshArcTol=0.125\nMeshDistance=0.25");
  const auto unrecognised = readBack(swapped);
  EXPECT_EQ(unrecognised->meshDistance, 10);
  EXPECT_EQ(unrecognised->meshArcTol, 1);
}

TEST(FaceText, ABadSurfaceFailsTheRead) {
  const std::string text = rawTextOf(CFace(test::planePatch(1, 1)));
  // In turn: cut off before the last control point, cut off just after the face's heading, a count
  // that does not fit the points that follow, and an absurd coordinate.
  for (const std::string& damaged :
       {text.substr(0, text.find("P 1,1")), text.substr(0, text.find("Face=") + 6),
        std::regex_replace(text, std::regex("p=1 n=1"), "p=1 n=7",
                           std::regex_constants::format_first_only),
        // A coordinate that no model has, whose boundary took minutes to triangulate.
        std::regex_replace(text, std::regex("P 1,1 = \\[ +[0-9.]+"), "P 1,1 = [ 1e300")}) {
    // Starts as true, so the expected false has to come from the reader.
    bool read = true;
    readBack(damaged, &read);
    EXPECT_FALSE(read) << damaged;
  }
  auto curveFace = std::make_unique<CFace>();
  // The record is well formed throughout, but its base geometry is a curve where a surface is
  // needed.
  std::istringstream in("Face=\nSenseData=forward\nMeshType=0\nMeshDistance=10\nMeshArcTol=1\n" +
                        [] {
                          std::ostringstream curve;
                          makeNurbsLineFromVertices({0, 0, 0}, {1, 0, 0})->write(curve);
                          return curve.str();
                        }() +
                        "\n0\nListOfCONS 0\n");
  EXPECT_FALSE(readFace(*curveFace, in));
}

}  // namespace
