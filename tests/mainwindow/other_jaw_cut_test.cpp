#include "mainwindow/other_jaw_cut.h"

#include <gmock/gmock.h>
#include <vtkImageResample.h>
#include <vtkMapper.h>
#include <vtkMarchingCubes.h>
#include <vtkMassProperties.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkPolyDataMapper.h>
#include <vtkTriangleFilter.h>

#include "kernel/base/height_field.h"
#include "tests/support/event_waits.h"
#include "tests/support/thread_starts.h"
#include "volume/voxels.h"

namespace {

// A crown cut through 2 mm below its top, as the CT's noise and a crown of metal's streaks leave
// it: a voxel below the level inside it, and one above the level in the air beside it. The bone
// surface, made from the voxels smoothed, shows neither; the face that closes the cut shows the
// crown's section whole and nothing else.
TEST(OtherJawCut, TheCutFaceShowsNoGrainsOfAVoxel) {
  constexpr double kStep = 0.5, kLevel = 500;
  const VoxelGrid grid{{40, 40, 12}, {kStep, kStep, kStep}, {0, 0, 0}};
  const ImagePointer ct = makeImage(grid, [](int i, int j, int k) -> std::int16_t {
    if (k > 9) return 0;
    if (i == 20 && j == 20) return 0;    // inside the crown
    if (i == 34 && j == 6) return 1000;  // in the air beside it
    return i >= 10 && i < 30 && j >= 10 && j < 30 ? 1000 : 0;
  });
  HeightField surface{0, 0, kStep, 40, 40, std::vector<double>(40 * 40, 3.0)};
  vtkNew<vtkPolyDataConnectivityFilter> pieces;
  pieces->SetInputData(cutFaceOf(surface, VoxelBlock(*ct, {0, 0, 0}, {20, 20, 6}), kLevel));
  pieces->SetExtractionModeToAllRegions();
  pieces->Update();
  EXPECT_EQ(pieces->GetNumberOfExtractedRegions(), 1);
  vtkNew<vtkTriangleFilter> triangles;
  triangles->SetInputConnection(pieces->GetOutputPort());
  vtkNew<vtkMassProperties> area;
  area->SetInputConnection(triangles->GetOutputPort());
  area->Update();
  // The crown's 10 x 10 mm section, its edge half a voxel beyond its voxels' centres.
  EXPECT_NEAR(area->GetSurfaceArea(), 100, 10);
}

// A jaw with a crown that reaches 1.5 mm past a flat cut, and facing it the other jaw, whose
// incisor hangs 1.5 mm past the cut beside that crown, clear of the jaw below: the cut leaves the
// incisor's tip floating, and is moved past it there, not at the crown.
TEST(OtherJawCut, APieceOfTheOtherRowLeftFloatingIsCutAwayWithItsRow) {
  constexpr double kStep = 0.5, kLevel = 500, kCut = 6, kTop = 14.5;
  for (const bool upperCase : {false, true}) {
    SCOPED_TRACE(upperCase ? "upper case" : "lower case");
    // Heights as seen from the case's jaw, which lies below them.
    const auto height = [&](double z) { return upperCase ? kTop - z : z; };
    const VoxelGrid grid{{40, 30, 30}, {kStep, kStep, kStep}, {0, 0, 0}};
    const ImagePointer ct = makeImage(grid, [&](int i, int j, int k) -> std::int16_t {
      const double x = i * kStep, y = j * kStep, z = height(k * kStep);
      if (x < 1 || x > 18.5 || y < 1 || y > 13.5) return 0;
      const bool jaw = z >= 1 && z <= 4, otherJaw = z >= 10 && z <= 13;
      const bool column = y >= 4 && y <= 10;
      const bool crown = column && x >= 3 && x <= 8 && z <= 7.5;
      const bool incisor = column && x >= 11 && x <= 15 && z >= 5 && z <= 10;
      return jaw || otherJaw || crown || incisor ? 1000 : 0;
    });
    vtkNew<vtkMarchingCubes> bone;
    bone->SetInputData(ct);
    bone->SetValue(0, kLevel);
    bone->Update();
    HeightField surface{0, 0, kStep, 40, 30, std::vector<double>(40 * 30, height(kCut))};
    const doFitMesh::OtherJaw other{{0, 0, height(kCut)}, {0, 0, upperCase ? -1.0 : 1.0}, surface};
    // What is kept at the incisor's place, above the jaw, and at the crown's, past the jaw.
    const auto keptAt = [&](vtkPolyData& kept, double fromX, double toX) {
      int count = 0;
      for (vtkIdType id = 0; id < kept.GetNumberOfPoints(); ++id) {
        double p[3];
        kept.GetPoint(id, p);
        count += p[0] > fromX && p[0] < toX && height(p[2]) > 4.5;
      }
      return count;
    };
    const vtkSmartPointer<vtkPolyData> before = keptSideOf(*bone->GetOutput(), other);
    ASSERT_GT(keptAt(*before, 10, 16), 0) << "the incisor's tip floats";
    const int crownBefore = keptAt(*before, 2, 9);
    HeightField moved = surface;
    EXPECT_TRUE(pastFloatingPieces(moved, *before, other));
    doFitMesh::OtherJaw movedOther = other;
    movedOther.surface = moved;
    const vtkSmartPointer<vtkPolyData> after = keptSideOf(*bone->GetOutput(), movedOther);
    EXPECT_EQ(keptAt(*after, 10, 16), 0);
    EXPECT_EQ(keptAt(*after, 2, 9), crownBefore);
    EXPECT_EQ(moved.at(5.5, 7), height(kCut)) << "over the crown";
    EXPECT_FALSE(pastFloatingPieces(moved, *after, movedOther)) << "once is enough";
  }
}

// The view's resolution is changed while a cut is being made: the stage that reduces the CT for
// the view, whose output the bone surface and its cut are made from, makes its voxels anew. The
// cut comes out as it would have undisturbed, from the voxels as they were when it began.
TEST(OtherJawCut, ACutReadsTheVoxelsAsTheyWereWhenItBegan) {
  constexpr double kStep = 0.25, kLevel = 500, kCut = 6;
  // Rows of crowns across the jaw, each reaching past the cut in turn from one jaw and the other.
  const VoxelGrid grid{{160, 80, 60}, {kStep, kStep, kStep}, {0, 0, 0}};
  const ImagePointer ct = makeImage(grid, [&](int i, int j, int k) -> std::int16_t {
    const double x = i * kStep, y = j * kStep, z = k * kStep;
    if (x < 1 || x > 38.5 || y < 1 || y > 18.5) return 0;
    const bool jaw = z >= 1 && z <= 4, otherJaw = z >= 10 && z <= 13;
    const int tooth = static_cast<int>(x / 4);
    const bool crown = std::fmod(x, 4) < 3 && y >= 4 && y <= 15 &&
                       (tooth % 2 ? z >= 5.5 && z <= 10 : z >= 4 && z <= 7.25);
    return jaw || otherJaw || crown ? 1000 : 0;
  });
  vtkNew<vtkImageResample> reduced;
  reduced->SetInputData(ct);
  vtkNew<vtkMarchingCubes> bone;
  bone->SetInputConnection(reduced->GetOutputPort());
  bone->SetValue(0, kLevel);
  const HeightField surface{0, 0, kStep, 160, 80, std::vector<double>(160 * 80, kCut)};
  const doFitMesh::OtherJaw other{{0, 0, kCut}, {0, 0, 1}, surface};

  const auto cut = [&](bool changeResolution) {
    reduced->SetMagnificationFactors(1, 1, 1);
    bone->Update();
    vtkNew<vtkPolyData> shown;
    shown->DeepCopy(bone->GetOutput());
    vtkNew<vtkPolyDataMapper> mapper;
    mapper->SetInputData(shown);
    bool done = false;
    OtherJawCut cutter(other, [&] { done = true; });
    cutter.apply(*mapper, *reduced->GetOutput(), kLevel);
    EXPECT_TRUE(cutter.isCutting());
    if (changeResolution) {
      reduced->SetMagnificationFactors(0.5, 0.5, 0.5);
      reduced->Update();
    }
    EXPECT_TRUE(test::waitUntil([&] { return !cutter.isCutting(); }));
    EXPECT_TRUE(done);
    vtkNew<vtkPolyData> made;
    made->DeepCopy(mapper->GetInputDataObject(0, 0));
    return vtkSmartPointer<vtkPolyData>(made);
  };
  const vtkSmartPointer<vtkPolyData> undisturbed = cut(false), disturbed = cut(true);
  ASSERT_GT(undisturbed->GetNumberOfPolys(), 0);
  EXPECT_EQ(disturbed->GetNumberOfPoints(), undisturbed->GetNumberOfPoints());
  EXPECT_EQ(disturbed->GetNumberOfPolys(), undisturbed->GetNumberOfPolys());
  const auto area = [](vtkPolyData& made) {
    vtkNew<vtkTriangleFilter> triangles;
    triangles->SetInputData(&made);
    vtkNew<vtkMassProperties> properties;
    properties->SetInputConnection(triangles->GetOutputPort());
    properties->Update();
    return properties->GetSurfaceArea();
  };
  EXPECT_DOUBLE_EQ(area(*disturbed), area(*undisturbed));
}

// Where the system can start no thread, nothing is cut away, and the surface is shown whole. The
// cut that failed is not asked for again until what it is to cut changes: the level or the surface.
TEST(OtherJawCut, WhereNoThreadCanStartTheSurfaceStaysWhole) {
  const VoxelGrid grid{{20, 20, 20}, {1, 1, 1}, {0, 0, 0}};
  const ImagePointer ct =
      makeImage(grid, [](int, int, int k) -> std::int16_t { return k < 5 || k > 14 ? 1000 : 0; });
  vtkNew<vtkMarchingCubes> bone;
  bone->SetInputData(ct);
  bone->SetValue(0, 500);
  bone->Update();
  vtkNew<vtkPolyData> shown;
  shown->DeepCopy(bone->GetOutput());
  ASSERT_GT(shown->GetNumberOfPolys(), 0);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputData(shown);
  const HeightField surface{0, 0, 1, 20, 20, std::vector<double>(20 * 20, 10)};
  OtherJawCut cutter({{0, 0, 10}, {0, 0, 1}, surface});
  {
    const test::NoThreadStarts none;
    ASSERT_NO_THROW(cutter.apply(*mapper, *ct, 500));
    const int asked = none.refused();
    EXPECT_GT(asked, 0);
    cutter.apply(*mapper, *ct, 500);
    EXPECT_EQ(none.refused(), asked);
    cutter.apply(*mapper, *ct, 600);
    EXPECT_GT(none.refused(), asked);
  }
  EXPECT_FALSE(cutter.isCutting());
  // Nor are picks kept to the case's side of a cut that is not shown.
  EXPECT_FALSE(cutter.isApplied());
  EXPECT_EQ(mapper->GetInputDataObject(0, 0), shown.Get());

  // With threads to be had again, the same cut still is not tried; the surface changed is cut.
  cutter.apply(*mapper, *ct, 600);
  EXPECT_FALSE(cutter.isCutting());
  shown->Modified();
  cutter.apply(*mapper, *ct, 600);
  EXPECT_TRUE(cutter.isCutting());
  EXPECT_TRUE(test::waitUntil([&] { return !cutter.isCutting(); }));
  EXPECT_TRUE(cutter.isApplied());
  EXPECT_NE(mapper->GetInputDataObject(0, 0), shown.Get());
}

}  // namespace
