#include "mainwindow/other_jaw_cut.h"

#include <gmock/gmock.h>
#include <vtkMapper.h>
#include <vtkMassProperties.h>
#include <vtkPolyData.h>
#include <vtkPolyDataConnectivityFilter.h>
#include <vtkTriangleFilter.h>

#include "kernel/base/height_field.h"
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
  pieces->SetInputData(cutFaceOf(surface, *ct, kLevel));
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

}  // namespace
