// The phantom's series, turned and shifted as a whole by pydicom: its files keep their pixels and
// get turned orientations and positions. The imported volume must hold the patient where the
// turned coordinates put him, however the slices lie.

#include <vtkImageData.h>
#include <vtkImageInterpolator.h>
#include <vtkNew.h>

#include <cmath>
#include <numbers>

#include "tests/support/phantom_data.h"
#include "tests/support/python.h"
#include "tests/support/qt_printers.h"
#include "tests/volume/vector_bodies.h"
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
  runPython(folder, "from dicom_series import *\nmove_series('" + from + "', '" + to + "', " +
                        poseList(pose) + ")\n");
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
    const auto inside = [](const VoxelGrid& grid, const std::array<double, 3>& index,
                           double slack = 1e-6) {
      for (int axis = 0; axis < 3; ++axis) {
        if (index[axis] < -slack || index[axis] > grid.size[axis] - 1 + slack) return false;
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
          // The files hold the slices' places to 0.1 µm and their directions to six decimals,
          // which move the far corners by some 0.1 µm.
          comparison.lost +=
              !inside(to, indexIn(to, pose.apply(centre(from, i, j, k))), 1e-4 / to.spacing[0]);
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
  constexpr double kDegree = std::numbers::pi / 180;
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
      // Its grid's layers each cross every slice: it is walked in bands across the slices.
      {"slanted 90", phantom::Pose::fromAxisAngle({1, -2, 0.5}, 90, {}), 1,
       "turned by 90.0 degrees"},
      // Half a turn about an axis in the slices' plane: the normal points to the feet, and the
      // slices' columns run back along the grid's rows, which are then walked from the last.
      {"feet first, turned 15",
       phantom::Pose::fromAxisAngle({std::cos(kDegree * 7.5), std::sin(kDegree * 7.5), 0}, 180, {}),
       1, "and by 15.0 degrees against the nearest"},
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

// The notice bounds how far a voxel lies from its place: the farthest corner moves by
// 2 sin(angle / 2) times its distance from the middle across the axis of the turn. The printed
// bound is never less; at 0.0189 degrees that is 0.0249 mm, which read as 0.02.
TEST_F(ObliqueSeries, TheStraightenedTurnsBoundIsNeverPrintedBelowTheFarthestMove) {
  const Imported straight = import("straight");
  const VoxelGrid grid = gridOf(*straight.image);
  const double across = std::hypot((grid.size[0] - 1) * grid.spacing[0] / 2,
                                   (grid.size[2] - 1) * grid.spacing[2] / 2);
  for (const double degrees : {0.02, 0.0189}) {
    SCOPED_TRACE(degrees);
    const std::string name = "turned-" + std::to_string(degrees);
    writeMovedSeries(folder->path(), "straight", name.c_str(),
                     phantom::Pose::fromAxisAngle({0, 1, 0}, degrees, {}));
    const Imported nearly = import(name.c_str());
    const std::string said = "no point of it lies more than ";
    const auto at = nearly.messages.find(said);
    ASSERT_NE(at, std::string::npos) << nearly.messages;
    const double bound = std::stod(nearly.messages.substr(at + said.size()));
    const double farthest = 2 * std::sin(degrees * std::numbers::pi / 360) * across;
    EXPECT_GE(bound, farthest - 1e-4) << nearly.messages;
    EXPECT_LT(bound, farthest + 0.01) << nearly.messages;
  }
}

// A turned series whose grey value at the patient's (x, y, z) is 10 x + 100 y + 1000 z, which
// trilinear sampling keeps exactly: imported, exported as DICOM and read back, every voxel that the
// series covers holds the value of its place in the patient, and the export is in the series'
// frame of reference.
TEST_F(ObliqueSeries, TheExportedVolumeHoldsThePatientWhereTheSeriesHadHim) {
  runPython(folder->path(), R"(
from dicom_series import *
import math
c, s = math.cos(math.radians(15)), math.sin(math.radians(15))
write_series("field", steps(30), size=(40, 30), axes=(c, s, 0, -s, c, 0),
             FrameOfReferenceUID="1.2.826.0.1.3680043.9.7.2")
)");
  const DicomSeries series = findDicomSeries(*folder / "field")->series.at(0);
  oxaVolumeData volume;
  ASSERT_TRUE(volume.importDicomSeries(series.uid, series.files, {}, {}));
  QString error;
  ASSERT_TRUE(volume.exportDicom((*folder / "field-export").c_str(), "turned", &error))
      << error.toStdString();
  const std::string exported = (*folder / "field-export/singleFileDicom.dcm").string();
  EXPECT_EQ(runPython(folder->path(), "import pydicom\nprint(pydicom.dcmread('" + exported +
                                          "').FrameOfReferenceUID)"),
            "1.2.826.0.1.3680043.9.7.2\n");
  const auto back = readDicomSeries(readDicomFiles(std::array{exported}));
  ASSERT_TRUE(back);

  // Where a point lies in the turned slices, whose first pixel is at (-1, 2, -3).
  const double cosine = std::cos(15 * std::numbers::pi / 180),
               sine = std::sin(15 * std::numbers::pi / 180);
  const auto alongRow = [&](const double* p) { return (p[0] + 1) * cosine + (p[1] - 2) * sine; };
  const auto alongColumn = [&](const double* p) {
    return -(p[0] + 1) * sine + (p[1] - 2) * cosine;
  };
  vtkImageData& image = *back->image;
  std::size_t covered = 0, inPlace = 0;
  for (vtkIdType id = 0; const int value : voxelsOf(image)) {
    const double* p = image.GetPoint(id++);
    // The slices span 7.8 mm along their rows and 11.6 mm along their columns.
    const double u = alongRow(p), v = alongColumn(p);
    if (u < 0.01 || u > 7.79 || v < 0.01 || v > 11.59 || p[2] < -3 || p[2] > -3 + 29 * 0.3) {
      continue;
    }
    ++covered;
    inPlace += std::abs(10 * p[0] + 100 * p[1] + 1000 * p[2] - value) <= 1;
  }
  EXPECT_GT(covered, 20'000u);
  EXPECT_EQ(inPlace, covered);
}

// The grid is filled from the slices that its rows take. A stack tipped about its rows takes a
// different run of slices in each layer, up or down the layer's rows as it is tipped one way or the
// other: every voxel that the slices cover holds the value of its place in the patient, none left
// as air for want of a slice. Its rows are long enough for whole groups of the widest vectors, and
// each vector body fills the grid.
TEST_F(ObliqueSeries, ATippedStackOfManySlicesGivesEveryLayerItsSlices) {
  for (const int degrees : {15, -15}) {
    const std::string name = "tipped" + std::to_string(degrees);
    runPython(folder->path(), R"(
from dicom_series import *
import math
c, s = math.cos(math.radians()" + std::to_string(degrees) +
                                  R"()), math.sin(math.radians()" + std::to_string(degrees) + R"())
write_series(")" + name + R"(", steps(90), size=(40, 16), axes=(1, 0, 0, 0, c, s))
)");
    const DicomSeries series = findDicomSeries(*folder / name)->series.at(0);
    test::inEachVectorBody([&](const std::string& body) {
      SCOPED_TRACE(body);
      oxaVolumeData volume;
      ASSERT_TRUE(volume.importDicomSeries(series.uid, series.files, {}, {}));
      vtkImageData& image = *volume.getImageData();
      ASSERT_GT(gridOf(image).size[2], 80);

      // Where a point lies in the tipped slices, whose first pixel is at (-1, 2, -3).
      const double cosine = std::cos(degrees * std::numbers::pi / 180),
                   sine = std::sin(degrees * std::numbers::pi / 180);
      std::size_t covered = 0, inPlace = 0;
      for (vtkIdType id = 0; const int value : voxelsOf(image)) {
        const double* p = image.GetPoint(id++);
        const double u = p[0] + 1, v = (p[1] - 2) * cosine + (p[2] + 3) * sine,
                     w = -(p[1] - 2) * sine + (p[2] + 3) * cosine;
        // The slices span 7.8 mm along their rows, 6 mm along their columns and 26.7 mm across.
        if (u < 0.01 || u > 7.79 || v < 0.01 || v > 5.99 || w < 0.01 || w > 26.69) continue;
        ++covered;
        inPlace += std::abs(10 * p[0] + 100 * p[1] + 1000 * p[2] - value) <= 1;
      }
      EXPECT_GT(covered, 40'000u) << degrees << " degrees";
      EXPECT_EQ(inPlace, covered) << degrees << " degrees";
    });
  }
}

}  // namespace
