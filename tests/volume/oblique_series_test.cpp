// The phantom's series, turned and shifted as a whole by pydicom: its files keep their pixels and
// get turned orientations and positions. The imported volume must hold the patient where the
// turned coordinates put him, however the slices lie.

#include <vtkImageData.h>
#include <vtkImageInterpolator.h>
#include <vtkNew.h>

#include <sstream>

#include "tests/support/python.h"
#include "tests/support/qt_printers.h"
#include "tests/volume/volumes.h"
#include "tools/phantom/phantom.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_search.h"

namespace {

namespace fs = std::filesystem;
using namespace test;
using namespace testing;

/// Writes a copy of the series in `from` into `to`, every slice moved by `pose`.
void writeMovedSeries(const fs::path& folder, const std::string& from, const std::string& to,
                      const phantom::Pose& pose) {
  std::ostringstream numbers;
  numbers.precision(17);
  for (const phantom::Point& row : pose.rotation)
    numbers << row[0] << ',' << row[1] << ',' << row[2] << ',';
  numbers << pose.translation[0] << ',' << pose.translation[1] << ',' << pose.translation[2];
  runPython(folder, "pose = [" + numbers.str() + "]\nsource, to = '" + from + "', '" + to + "'\n" +
                        R"(
import glob, os, numpy, pydicom
from pydicom.uid import generate_uid
rotation, shift = numpy.array(pose[:9]).reshape(3, 3), numpy.array(pose[9:])
series = generate_uid()
os.makedirs(to)
for name in glob.glob(f"{source}/*.dcm"):
    d = pydicom.dcmread(name)
    axes = numpy.array(d.ImageOrientationPatient, float).reshape(2, 3) @ rotation.T
    d.ImageOrientationPatient = [f"{v:.6f}" for v in axes.flatten()]
    position = rotation @ numpy.array(d.ImagePositionPatient, float) + shift
    d.ImagePositionPatient = [f"{v:.4f}" for v in position]
    d.SeriesInstanceUID = series
    d.SOPInstanceUID = generate_uid()
    d.save_as(os.path.join(to, os.path.basename(name)))
)");
}

class ObliqueSeries : public Test {
 protected:
  static void SetUpTestSuite() {
    folder = new ScratchFolder;
    phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), *folder / "straight");
  }
  static void TearDownTestSuite() { delete folder; }

  struct Imported {
    ImagePointer image;
    std::string messages;
  };

  static Imported import(const char* name) {
    Imported result;
    DicomImportListener listener;
    listener.message = [&](const QString& text) { result.messages += text.toStdString() + '\n'; };
    const DicomSeries series = findDicomSeries(*folder / name)->series.at(0);
    oxaVolumeData volume;
    if (volume.importDicomSeries(series.uid, series.files, {}, listener)) {
      result.image = volume.getImageData();
    }
    return result;
  }

  /// Each voxel of the moved volume against the straight one, sampled where the inverse of
  /// `pose` puts it: the largest difference and how many were compared. Both sample the same
  /// pixels at the same places in the patient.
  struct Comparison {
    double largestDifference = 0;
    std::size_t compared = 0;
    /// The straight volume's voxel centres that fall outside the moved volume.
    std::size_t lost = 0;
  };
  static Comparison compare(vtkImageData& straight, vtkImageData& moved,
                            const phantom::Pose& pose) {
    const auto indexIn = [](const VoxelGrid& grid, const phantom::Point& point) {
      std::array<double, 3> index;
      for (int axis = 0; axis < 3; ++axis) {
        index[axis] = (point[axis] - grid.origin[axis]) / grid.spacing[axis];
      }
      return index;
    };
    const auto inside = [](const VoxelGrid& grid, const std::array<double, 3>& index) {
      for (int axis = 0; axis < 3; ++axis) {
        if (index[axis] < -1e-6 || index[axis] > grid.size[axis] - 1 + 1e-6) return false;
      }
      return true;
    };
    const auto centre = [](const VoxelGrid& grid, int i, int j, int k) {
      return phantom::Point{grid.origin[0] + i * grid.spacing[0],
                            grid.origin[1] + j * grid.spacing[1],
                            grid.origin[2] + k * grid.spacing[2]};
    };

    vtkNew<vtkImageInterpolator> interpolator;
    interpolator->SetInterpolationModeToLinear();
    interpolator->Initialize(&straight);
    const VoxelGrid from = gridOf(straight), to = gridOf(moved);
    const phantom::Pose back = pose.inverse();
    Comparison comparison;
    for (int k = 0; k < to.size[2]; ++k)
      for (int j = 0; j < to.size[1]; ++j)
        for (int i = 0; i < to.size[0]; ++i) {
          const phantom::Point p = back.apply(centre(to, i, j, k));
          if (!inside(from, indexIn(from, p))) continue;
          double value = 0;
          interpolator->Interpolate(p.data(), &value);
          ++comparison.compared;
          comparison.largestDifference =
              std::max(comparison.largestDifference,
                       std::abs(value - moved.GetScalarComponentAsDouble(i, j, k, 0)));
        }
    for (int k = 0; k < from.size[2]; ++k)
      for (int j = 0; j < from.size[1]; ++j)
        for (int i = 0; i < from.size[0]; ++i) {
          comparison.lost += !inside(to, indexIn(to, pose.apply(centre(from, i, j, k))));
        }
    return comparison;
  }

  static ScratchFolder* folder;
};

ScratchFolder* ObliqueSeries::folder = nullptr;

// Laid straight, exchanged axes and shifts move voxels whole: every one keeps its value. A turned
// stack is sampled anew, so that the volume, sampled back at the straight voxels' places, gives
// their values within the rounding of the two samplings. The message names the turn.
TEST_F(ObliqueSeries, EveryVoxelKeepsItsPlaceInThePatient) {
  const Imported straight = import("straight");
  ASSERT_TRUE(straight.image);
  EXPECT_EQ(straight.messages, "");
  const struct {
    const char* name;
    phantom::Pose pose;
    double largestDifference;
    const char* notice;
  } cases[] = {
      {"shifted", phantom::Pose::fromAxisAngle({0, 0, 1}, 0, {12.5, -7.25, 30}), 0, ""},
      {"turned 90", phantom::Pose::fromAxisAngle({0, 0, 1}, 90, {3, 4, 5}), 0, ""},
      {"upside down", phantom::Pose::fromAxisAngle({1, 1, 0}, 180, {}), 0, ""},
      {"turned 3", phantom::Pose::fromAxisAngle({0, 0, 1}, 3, {}), 1, "turned by 3.0 degrees"},
      {"turned 15", phantom::Pose::fromAxisAngle({0, 0, 1}, 15, {-20, 8, 0}), 1,
       "turned by 15.0 degrees"},
      {"tipped 15", phantom::Pose::fromAxisAngle({1, -2, 0.5}, 15, {}), 1,
       "turned by 15.0 degrees"},
  };
  for (const auto& [name, pose, largestDifference, notice] : cases) {
    SCOPED_TRACE(name);
    writeMovedSeries(folder->path(), "straight", name, pose);
    const Imported moved = import(name);
    ASSERT_TRUE(moved.image) << moved.messages;
    if (*notice) {
      EXPECT_THAT(moved.messages, HasSubstr(notice));
      EXPECT_THAT(moved.messages, HasSubstr("keep the patient's coordinates"));
    } else {
      EXPECT_EQ(moved.messages, "");
      EXPECT_EQ(gridOf(*moved.image).voxels(), gridOf(*straight.image).voxels());
    }
    const Comparison comparison = compare(*straight.image, *moved.image, pose);
    EXPECT_GT(comparison.compared, gridOf(*straight.image).voxels() * 9 / 10);
    EXPECT_EQ(comparison.lost, 0u);
    EXPECT_LE(comparison.largestDifference, largestDifference);
  }
}

// The anatomy that a plan is made on: the bone below each implant site of the straight series lies
// below the moved site in the turned one, within what sampling twice blurs.
TEST_F(ObliqueSeries, TheImplantSitesLieOnTheSameAnatomy) {
  const phantom::Pose pose = phantom::Pose::fromAxisAngle({0.2, 0.1, 1}, 15, {4, -6, 10});
  writeMovedSeries(folder->path(), "straight", "sites", pose);
  const Imported straight = import("straight"), turned = import("sites");
  ASSERT_TRUE(straight.image && turned.image);
  vtkNew<vtkImageInterpolator> inStraight, inTurned;
  inStraight->Initialize(straight.image);
  inTurned->Initialize(turned.image);
  for (const phantom::ImplantSite& site : phantom::truth().implantSites) {
    for (const double depth : {3.0, 6.0, 9.0}) {
      phantom::Point p;
      for (int axis = 0; axis < 3; ++axis) p[axis] = site.crest[axis] - depth * site.axis[axis];
      const phantom::Point q = pose.apply(p);
      double expected = 0, found = 0;
      inStraight->Interpolate(p.data(), &expected);
      inTurned->Interpolate(q.data(), &found);
      EXPECT_GT(expected, 200) << site.fdi << " at " << depth << " mm lies in the bone";
      EXPECT_NEAR(found, expected, 150) << site.fdi << " at " << depth << " mm";
    }
  }
}

// A turn that moves no voxel by more than a tenth of a millimetre is taken as straight, about the
// volume's middle, and the user is told by how much.
TEST_F(ObliqueSeries, ATurnFarBelowAVoxelIsTakenAsStraightWithANotice) {
  const phantom::Pose pose = phantom::Pose::fromAxisAngle({0, 1, 0}, 0.02, {});
  writeMovedSeries(folder->path(), "straight", "nearly", pose);
  const Imported straight = import("straight"), nearly = import("nearly");
  ASSERT_TRUE(nearly.image);
  EXPECT_THAT(nearly.messages, HasSubstr("turned by 0.020 degrees"));
  EXPECT_THAT(nearly.messages, HasSubstr("taken as straight: no point of it lies more than 0.0"));
  EXPECT_EQ(gridOf(*nearly.image).size, gridOf(*straight.image).size);
  EXPECT_TRUE(std::ranges::equal(voxelsOf(*nearly.image), voxelsOf(*straight.image)));
  const auto middle = [](vtkImageData& image) { return volumeOf(&image).GetBBox().Center(); };
  const ON_3dPoint straightMiddle = middle(*straight.image);
  const phantom::Point expected =
      pose.apply({straightMiddle.x, straightMiddle.y, straightMiddle.z});
  EXPECT_LT((middle(*nearly.image) - ON_3dPoint(expected.data())).Length(), 1e-3);
}

}  // namespace
