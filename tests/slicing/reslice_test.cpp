#include <gmock/gmock.h>

#include <random>

#include "slicing/axis_sampling.h"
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

namespace {

// The views' filter samples planes along the volume's axes by a path of its own, which keeps the
// sums along input rows for the output rows that share them; VTK's own filter gives the values.
TEST(ImageReslice, PlanesAlongTheAxesGiveVtksOwnValues) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> grey(-1000, 3000);
  const auto noise = [&](const Point3d&) { return grey(random); };
  // A single picture is a volume too: its one layer reaches half a voxel either way. Of two layers
  // only the linear planes are compared: VTK's cubic kernel gives values that change along a row of
  // equal voxels when a volume has more than one layer but fewer than its four taps.
  const vtkSmartPointer<vtkImageData> volumes[] = {
      test::volumeOf<short>({-5, -4, -3}, {0.3, 0.3, 0.4}, {37, 33, 29}, noise),
      test::volumeOf<short>({-5, -4, 1.2}, {0.3, 0.3, 0.4}, {37, 33, 1}, noise),
      test::volumeOf<short>({-5, -4, 1.0}, {0.3, 0.3, 0.4}, {37, 33, 2}, noise)};
  const struct {
    std::array<double, 9> axes;
    std::array<double, 3> origin;
    double spacing;
    std::array<int, 4> extent;
  } planes[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-7, -6, -3 + 0.4 * 11}, 0.22, {0, 63, 0, 63}},
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-7, -6, 1.13}, 0.22, {0, 63, 0, 63}},
      {{1, 0, 0, 0, 0, 1, 0, -1, 0}, {-6, 2, -5}, 0.41, {0, 31, 3, 31}},
      {{0, 1, 0, 0, 0, 1, 1, 0, 0}, {0.7, -5, -4}, 0.15, {0, 127, 0, 127}},
      {{0, -1, 0, 0, 0, 1, -1, 0, 0}, {0.1, 6, -4}, 0.3, {2, 40, 0, 35}},
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-7, -6, 1.3}, 0.22, {0, 63, 0, 63}},
  };
  for (const auto& [axes, origin, spacing, extent] : planes) {
    for (const int interpolation : {1, 2}) {
      for (const auto& volume : volumes) {
        const int layers = volume->GetDimensions()[2];
        if (interpolation == 2 && layers > 1 && layers < 4) continue;
        const auto cut = [&](vtkImageReslice& reslice) {
          reslice.SetInputData(volume);
          reslice.TransformInputSamplingOff();
          reslice.SetInterpolationMode(interpolation);
          reslice.SetResliceAxesDirectionCosines(axes.data());
          reslice.SetResliceAxesOrigin(origin.data());
          reslice.SetOutputSpacing(spacing, spacing, 1);
          reslice.SetOutputOrigin(spacing / 2, spacing / 2, 0);
          reslice.SetOutputExtent(extent[0], extent[1], extent[2], extent[3], 0, 0);
          reslice.Update();
          const auto values = static_cast<const short*>(reslice.GetOutput()->GetScalarPointer());
          return std::vector(values, values + reslice.GetOutput()->GetNumberOfPoints());
        };
        vtkNew<vtkImageReslice> vtk;
        vtkNew<oxaImageReslice> ours;
        EXPECT_EQ(cut(*ours), cut(*vtk))
            << "origin " << origin[0] << " " << origin[1] << " " << origin[2] << ", interpolation "
            << interpolation << ", layers " << layers;
      }
    }
  }
}

// VTK's cubic kernel goes wrong on a volume of two or three layers, so there the values come from
// VTK on four layers whose last ones repeat the thin volume's last: the taps that the border clamps
// to the last layer take the same voxels in both.
TEST(ImageReslice, CubicPlanesOfAThinVolumeTakeItsEdgeLayers) {
  const auto grey = [](const Point3d& p, int layer) {
    const auto i = static_cast<std::uint32_t>(std::lround(p.x() / 0.3 + 100));
    const auto j = static_cast<std::uint32_t>(std::lround(p.y() / 0.3 + 100));
    return static_cast<short>((i * 7919u + j * 104729u + layer * 15485863u) % 4001) - 1000;
  };
  for (const int layers : {2, 3}) {
    const auto layerOf = [&](const Point3d& p) {
      return std::min(static_cast<int>(std::lround((p.z() - 1) / 0.4)), layers - 1);
    };
    const auto field = [&](const Point3d& p) { return grey(p, layerOf(p)); };
    const auto thin = test::volumeOf<short>({-5, -4, 1}, {0.3, 0.3, 0.4}, {37, 33, layers}, field);
    const auto padded = test::volumeOf<short>({-5, -4, 1}, {0.3, 0.3, 0.4}, {37, 33, 4}, field);
    // From half a voxel below the first layer to half a voxel above the last.
    for (double z = 0.8; z <= 1 + 0.4 * (layers - 1) + 0.2; z += 0.07) {
      const auto cut = [&](vtkImageReslice& reslice, vtkImageData* volume) {
        reslice.SetInputData(volume);
        reslice.TransformInputSamplingOff();
        reslice.SetInterpolationModeToCubic();
        reslice.SetResliceAxesOrigin(-7, -6, z);
        reslice.SetOutputSpacing(0.22, 0.22, 1);
        reslice.SetOutputOrigin(0.11, 0.11, 0);
        reslice.SetOutputExtent(0, 63, 0, 63, 0, 0);
        reslice.Update();
        const auto values = static_cast<const short*>(reslice.GetOutput()->GetScalarPointer());
        return std::vector(values, values + reslice.GetOutput()->GetNumberOfPoints());
      };
      vtkNew<vtkImageReslice> vtk;
      vtkNew<oxaImageReslice> ours;
      EXPECT_EQ(cut(*ours, thin), cut(*vtk, padded)) << layers << " layers, z " << z;
    }
  }
}

// The border reaches half a voxel beyond the first and the last voxel of each axis.
TEST(ImageReslice, PlanesAtTheBorderGiveVtksOwnValues) {
  const auto volume = test::volumeOf<short>(
      {0, 0, 0}, {1, 1, 1}, {5, 6, 7}, [](const Point3d& p) { return 100 + p.x() + 10 * p.y(); });
  for (const double z : {-0.5, -0.5000001, -0.4999999, 6.5, 6.4999999, 6.5000001}) {
    for (const int interpolation : {1, 2}) {
      const auto cut = [&](vtkImageReslice& reslice) {
        reslice.SetInputData(volume);
        reslice.TransformInputSamplingOff();
        reslice.SetInterpolationMode(interpolation);
        reslice.SetBackgroundLevel(-77);
        reslice.SetResliceAxesOrigin(0, 0, z);
        reslice.SetOutputSpacing(0.25, 0.25, 1);
        reslice.SetOutputOrigin(-0.75, -0.75, 0);
        reslice.SetOutputExtent(0, 25, 0, 29, 0, 0);
        reslice.Update();
        const auto values = static_cast<const short*>(reslice.GetOutput()->GetScalarPointer());
        return std::vector(values, values + reslice.GetOutput()->GetNumberOfPoints());
      };
      vtkNew<vtkImageReslice> vtk;
      vtkNew<oxaImageReslice> ours;
      EXPECT_EQ(cut(*ours), cut(*vtk)) << "z " << z << ", interpolation " << interpolation;
    }
  }
}

// The processor's wider vectors give the portable path's values, voxel for voxel: along each axis,
// reversed, linear and cubic, whole and in pieces, with taps that the border clamps and samples
// beyond it, on grey values that reach both ends of the 16 bits.
TEST(AxisSampling, WideVectorsGiveThePortableValues) {
  const std::array<int, 3> size{37, 33, 29};
  std::mt19937 random(11);
  std::uniform_int_distribution<int> grey(-32768, 32767);
  std::vector<std::int16_t> volume(size[0] * size[1] * size[2]);
  for (std::int16_t& voxel : volume) voxel = static_cast<std::int16_t>(grey(random));
  const struct {
    std::array<double, 12> rows;  // Output indices to input indices, as `AxisSampling` takes them.
    std::array<int, 4> piece;
  } planes[] = {
      {{0.45, 0, 0, -1.3, 0, 0.45, 0, -0.8, 0, 0, 1, 11.37}, {0, 89, 0, 79}},
      {{0.3, 0, 0, 2.1, 0, 0, 1, 5.5, 0, 0.5, 0, -0.25}, {3, 120, 0, 60}},
      {{0, 0, 1, 17.2, -0.61, 0, 0, 32.4, 0, 0.4, 0, 0.1}, {0, 56, 2, 71}},
      {{-1, 0, 0, 36, 0, 1, 0, 0, 0, 0, 1, 28}, {0, 36, 0, 32}},
  };
  for (const auto& [rows, piece] : planes) {
    double matrix[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::ranges::copy(rows, matrix);
    const int width = piece[1] - piece[0] + 1, height = piece[3] - piece[2] + 1;
    ASSERT_TRUE(
        samplesAlongAxes(matrix, std::array{piece[0], piece[1], piece[2], piece[3], 0, 0}.data()));
    for (const bool cubic : {false, true}) {
      for (const int rowsAPiece : {height, 5}) {
        const auto sample = [&](bool wide) {
          std::vector<std::int16_t> picture(static_cast<std::size_t>(width) * height);
          for (int first = piece[2]; first <= piece[3]; first += rowsAPiece) {
            AxisSampling sampling{
                matrix,
                {piece[0], piece[1], first, std::min(first + rowsAPiece - 1, piece[3]), 0, 0},
                volume.data(),
                {0, size[0] - 1, 0, size[1] - 1, 0, size[2] - 1},
                {1, size[0], size[0] * size[1]},
                cubic,
                0.5,
                -77,
                wide};
            sampleAlongAxes(sampling, &picture[(first - piece[2]) * width], width);
          }
          return picture;
        };
        EXPECT_EQ(sample(true), sample(false))
            << testing::PrintToString(rows) << (cubic ? ", cubic" : ", linear") << ", "
            << rowsAPiece << " rows a piece";
      }
    }
  }
}

}  // namespace
