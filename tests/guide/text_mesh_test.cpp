/*
 * Builds meshes from short texts and from a flat square, then measures them as solids. The text
 * tests go through one helper with a fixed size and depth, and judge closedness, volume, parts,
 * holes and bounds. Holes are probed by lines along z, the direction of extrusion. The last test
 * extrudes a single polygon directly, without any text.
 */
#include "guide/label/text_mesh.h"

#include "kernel/mesh/flat_mesh.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

std::unique_ptr<CFlatMesh> letters(const std::u16string& text) {
  std::string failure;
  auto mesh = textToMesh(text, 4, 0.4, std::nullopt, &failure);
  // EXPECT records a failure but does not stop, so the mesh returned can still be null.
  EXPECT_TRUE(mesh) << failure;
  return mesh;
}

bool lineMisses(const CFlatMesh& mesh, double x, double y) {
  return mesh.findLineHits({float(x), float(y), 0}, {0, 0, 1}).empty();
}

// The primary face draws its outer rings one way, the fallback face the other; both give holes.
TEST(TextToMesh, GlyphsAreClosedSolidsWithTheirHoles) {
  for (const std::u16string text : {u"O", u"\u04E8", u"\u738B", u"Dr. Zoë Müller"}) {
    const auto mesh = letters(text);
    ASSERT_TRUE(mesh);
    const Verdict verdict = judgeWithVtk(*mesh);
    EXPECT_TRUE(verdict.isSolid()) << verdict;
    EXPECT_GT(verdict.volume, 0);
    EXPECT_THAT(*mesh, IsClosedSolidNear(verdict.volume, 1e-3 * verdict.volume));
  }
  const Box3f o = letters(u"O")->getBoundingBox();
  EXPECT_TRUE(lineMisses(*letters(u"O"), o.centre().x(), o.centre().y()));
  const Box3f fita = letters(u"\u04E8")->getBoundingBox();
  // The bar fills the middle of this glyph, so the hole is probed at 78% of its height; the centre
  // must hit material.
  EXPECT_TRUE(lineMisses(*letters(u"\u04E8"), fita.centre().x(),
                         fita.min.y() + 0.78 * (fita.max.y() - fita.min.y())));
  EXPECT_FALSE(lineMisses(*letters(u"\u04E8"), fita.centre().x(), fita.centre().y()));
}

TEST(TextToMesh, PartsBlanksAndTheSlab) {
  EXPECT_EQ(judgeWithVtk(*letters(u"i")).parts, 2);
  // Blank text succeeds with an empty mesh, not a null one.
  EXPECT_EQ(letters(u"")->getNumberOfPolygons(), 0);
  EXPECT_EQ(letters(u"   ")->getNumberOfPolygons(), 0);
  const Box3f joined = letters(u"ab")->getBoundingBox(), apart = letters(u"a b")->getBoundingBox();
  EXPECT_GT(apart.max.x() - joined.max.x(), 0.5);
  EXPECT_NEAR(joined.min.z(), -0.4, 1e-6);
  EXPECT_NEAR(joined.max.z(), 0.4, 1e-6);
  // The optional depth moves the back alone: z starts at -1.0 instead of mirroring the front's
  // 0.4.
  const auto deep = textToMesh(u"ab", 4, 0.4, 1.0);
  EXPECT_NEAR(deep->getBoundingBox().min.z(), -1.0, 1e-6);
  // Missing from both faces: the fallback's missing glyph stands in.
  EXPECT_GT(letters(u"\u0D9A")->getNumberOfPolygons(), 0);
}

TEST(ExtrudeFlatMesh, WallsHaveRowsOfAtMostTheStep) {
  // Two caps plus four walls: 10 polygons with two rows per wall, 6 with one.
  for (const auto& [thickness, polygons] : {std::pair{0.5, 1 + 4 * 2 + 1}, {0.4, 1 + 4 + 1}}) {
    CFlatMesh square;
    square.addQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    extrudeFlatMesh({0, 0, 1}, -thickness / 2, thickness / 2, square, 0.2);
    EXPECT_EQ(square.getNumberOfPolygons(), polygons);
    // The square has unit area, so the volume equals the thickness.
    EXPECT_THAT(square, IsClosedSolidOfVolume(thickness, 1e-5));
  }
}

}  // namespace
