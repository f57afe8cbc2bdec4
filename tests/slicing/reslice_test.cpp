#include <gmock/gmock.h>

#include "slicing/image_reslice.h"
#include "tests/support/slice_scenes.h"

namespace {

TEST(NearestNeighborSuffices, WhenEverySampleFallsOnAWholeIndex) {
  using Rows = std::array<double, 12>;
  const struct {
    Rows rows;
    std::array<int, 6> extent;
    int expected;
  } cases[] = {
      {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 9, 0, 9, 0, 9}, 1},
      {{1, 0, 0, 0, 0, 1, 0, 0.5, 0, 0, 1, 0}, {0, 9, 0, 9, 0, 9}, 0},
      {{2, 0, 0, 3, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 9, 0, 9, 0, 9}, 1},
      {{0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 9, 0, 9, 0, 9}, 0},
      {{0, 0, 0.5, 0.5, 1, 0, 0, 0, 0, 1, 0, 0}, {0, 9, 0, 9, 3, 3}, 1},
      {{0, 0, 0.5, 0.5, 1, 0, 0, 0, 0, 1, 0, 0}, {0, 9, 0, 9, 2, 2}, 0},
      {{0, 0, 0.5, 0.5, 1, 0, 0, 0, 0, 1, 0, 0}, {0, 9, 0, 9, 3, 4}, 0},
      {{1, 0, 0, NAN, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 9, 0, 9, 0, 9}, 0},
      {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {0, 9, 0, 9, 0, 9}, 0},
  };
  for (const auto& [rows, extent, expected] : cases) {
    double matrix[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::ranges::copy(rows, matrix);
    EXPECT_EQ(nearestNeighborSuffices(matrix, extent.data()), expected)
        << testing::PrintToString(rows);
  }
}

// Across y, half-way between two layers of voxels; the picture's rows run along z.
TEST(ImageReslice, APictureThatStartsBeyondIndexZeroIsInterpolatedAsAsked) {
  const auto volume = test::volumeOf({0, 0, 0}, {1, 0.4, 1}, {20, 20, 20},
                                     [](const Point3d& p) { return 10 * p.y() + p.z(); });
  vtkNew<oxaImageReslice> reslice;
  reslice->SetInputData(volume);
  reslice->TransformInputSamplingOff();
  reslice->SetResliceAxesDirectionCosines(1, 0, 0, 0, 0, 1, 0, 1, 0);
  reslice->SetOutputSpacing(1, 1, 1);
  reslice->SetOutputOrigin(0, 0, 0.4 * 5.5);
  for (const int interpolation : {1, 2}) {
    reslice->SetInterpolationMode(interpolation);
    for (const int firstRow : {0, 2, 3}) {
      reslice->SetOutputExtent(0, 9, firstRow, 9, 0, 0);
      reslice->Update();
      for (int row = firstRow; row <= 9; ++row) {
        EXPECT_NEAR(reslice->GetOutput()->GetScalarComponentAsDouble(4, row, 0, 0), 22 + row, 1e-4)
            << "from row " << firstRow << ", interpolation " << interpolation;
      }
    }
  }
}

}  // namespace
