#include <vtkExtractVOI.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <regex>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "mainwindow/menus/file_commands.h"
#include "planning/case/object_kinds.h"
#include "planning/export/screenshot.h"
#include "planning/objects/case_objects.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/volume_clipping.h"
#include "planning/volume_view/volume_rendering.h"
#include "storage/case_reading.h"
#include "tests/casefile/samples.h"
#include "tests/mainwindow/menu_fixture.h"
#include "tests/support/phantom_data.h"
#include "tests/support/python.h"
#include "tools/phantom/phantom.h"
#include "views/panels/logo_panel.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_search.h"
#include "volume/volume_record.h"
#include "volume/voxels.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;

const ON_Xform kModelPlacement =
    ON_Xform::Translation({5, -3, 2}) * ON_Xform::Rotation(0.7, {0, 0, 1}, {0, 0, 0});

/// The case holds the phantom's CT, a placed model scan and a template, but no wax-up.
class VolumeExportCommands : public MenuCommands {
 protected:
  VolumeExportCommands() {
    auto volume = std::make_shared<oxaVolumeData>();
    volume->setImage(test::imageOf(ct));
    volume->setName("phantom series");
    volume->setGreyRanges({-1000, 3000}, {-200, 1800});
    oxaDocument& model = session.model();
    model.removeObject(getVolumeData(model));
    model.addObject(volume);
    scan = doc.objects().addPolyData(test::tetrahedron(20), getModelObjectName(kLowerJaw));
    setObjectUserDataXform(scan, kModelPlacement);
    stent = doc.objects().addPolyData(test::tetrahedron(12), getStentObjectName(kLowerJaw));
  }

  // What admesh says of an STL file: its facets and its box.
  struct Report {
    int facets;
    std::array<double, 6> bounds;
  };
  static Report admesh(const std::filesystem::path& file) {
    const std::string text = test::runCommand("admesh '" + file.string() + "'").output;
    Report report{};
    std::smatch found;
    EXPECT_TRUE(std::regex_search(text, found, std::regex(R"(Number of facets\s*:\s*(\d+))")))
        << text;
    report.facets = std::stoi(found[1]);
    for (int axis = 0; axis < 3; ++axis) {
      const std::string name(1, "XYZ"[axis]);
      EXPECT_TRUE(std::regex_search(
          text, found, std::regex("Min " + name + " = *(\\S+), Max " + name + " = *(\\S+)")));
      report.bounds[2 * axis] = std::stod(found[1]);
      report.bounds[2 * axis + 1] = std::stod(found[2]);
    }
    return report;
  }

  // Where the views show the object, by VTK's own transform.
  static std::array<double, 6> worldBounds(const oxaPolyData* object) {
    const ON_Xform placement = getObjectUserDataXform(object);
    double rows[16];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) rows[4 * r + c] = placement.m_xform[r][c];
    const auto transform = vtkSmartPointer<vtkTransform>::New();
    transform->SetMatrix(rows);
    const auto moved = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    moved->SetInputData(object->getMesh());
    moved->SetTransform(transform);
    moved->Update();
    std::array<double, 6> bounds;
    moved->GetOutput()->GetBounds(bounds.data());
    return bounds;
  }

  const phantom::Volume ct = phantom::makeVolume({.voxelSize = 2});
  oxaPolyData* scan = nullptr;
  oxaPolyData* stent = nullptr;
};

TEST_F(VolumeExportCommands, TheDicomHoldsTheVoxelsAndTheSurfacesLieWhereTheViewsShowThem) {
  const QString chosen = path("export");
  ASSERT_TRUE(QDir().mkpath(chosen));
  prompts.files = {{chosen}};
  prompts.texts = {"Study 17 ^ Dr. Who"};
  exportVolumeAsDICOM(*window);
  EXPECT_EQ(prompts.text(), "");
  ASSERT_EQ(prompts.textRequests.size(), 1U);
  EXPECT_EQ(prompts.textRequests[0].proposal, "Case Identification (17)");
  // It asks for something, under the entry's name.
  EXPECT_THAT(prompts.textRequests[0].question.toStdString(), testing::HasSubstr("description"));
  EXPECT_EQ(prompts.textRequests[0].title, "Export volume");

  std::string voxels(reinterpret_cast<const char*>(ct.voxels.data()), ct.voxels.size() * 2);
  test::writeBytes(folder / "voxels.raw", voxels);
  EXPECT_EQ(test::runPython(folder.path(), R"(
import numpy, pydicom
d = pydicom.dcmread("export/17/dicom/singleFileDicom.dcm")
scale = d.SharedFunctionalGroupsSequence[0].PixelValueTransformationSequence[0]
v = d.pixel_array.astype(numpy.int32) * int(scale.RescaleSlope) + int(scale.RescaleIntercept)
ct = numpy.fromfile("voxels.raw", dtype="<i2").reshape(v.shape)
print(d.PatientName, v.shape[::-1], bool((v == ct).all()))
)"),
            "Study 17 ^ Dr. Who (" + std::to_string(ct.size[0]) + ", " +
                std::to_string(ct.size[1]) + ", " + std::to_string(ct.size[2]) + ") True\n");

  const std::filesystem::path stl = folder / "export/17/stl";
  EXPECT_FALSE(std::filesystem::exists(stl / "waxup.stl"));
  for (const auto& [name, object] : {std::pair{"model.stl", scan}, {"stent.stl", stent}}) {
    SCOPED_TRACE(name);
    const Report report = admesh(stl / name);
    EXPECT_EQ(report.facets, object->getMesh()->GetNumberOfPolys());
    const std::array<double, 6> expected = worldBounds(object);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(report.bounds[i], expected[i], 1e-4) << i;
  }
}

class DicomExportConformance : public VolumeExportCommands {};

// The demo's case: the phantom's series as the import reads it. Its export is a new series that
// dicom3tools' validator passes, of the phantom's patient, in its study and frame of reference.
TEST_F(DicomExportConformance, TheDemosExportIsValidAndFilesWithThePhantomsStudy) {
  phantom::writeDicomSeries(ct, folder / "phantom");
  const DicomSeries series = findDicomSeries(folder / "phantom")->series.at(0);
  oxaVolumeData* volume = getVolumeData(session.model());
  ASSERT_TRUE(volume->importDicomSeries(series.uid, series.files, {}, {}));

  const QString chosen = path("export");
  ASSERT_TRUE(QDir().mkpath(chosen));
  prompts.files = {{chosen}};
  prompts.texts = {"Planning of 17"};
  exportVolumeAsDICOM(*window);
  EXPECT_EQ(prompts.text(), "");
  const std::filesystem::path exported = folder / "export/17";
  const std::string dicom = (exported / "dicom/singleFileDicom.dcm").string();
  EXPECT_EQ(test::runCommand("dciodvfy '" + dicom + "' 2>&1 | grep '^Error' || true").output, "");
  EXPECT_EQ(test::runPython(folder.path(), "exported = '" + dicom + "'\n" + R"(
import glob, pydicom
s, e = pydicom.dcmread(sorted(glob.glob("phantom/*"))[0]), pydicom.dcmread(exported)
for key in ("PatientName", "PatientID", "PatientBirthDate", "PatientSex", "StudyInstanceUID",
            "StudyDate", "FrameOfReferenceUID"):
    print(key, s.get(key) == e.get(key))
print(e.SeriesDescription, e.SeriesInstanceUID != s.SeriesInstanceUID)
)"),
            "PatientName True\nPatientID True\nPatientBirthDate True\nPatientSex True\n"
            "StudyInstanceUID True\nStudyDate True\nFrameOfReferenceUID True\n"
            "Planning of 17 True\n");
  test::keepOutput(exported, "volume-export");
}

// Before its first save a case has no name: the proposal leaves it out and the answer names the
// folder.
TEST_F(DicomExportConformance, AnUnsavedCasesExportIsNamedByItsIdentification) {
  application.caseName.clear();
  const QString chosen = path("export");
  ASSERT_TRUE(QDir().mkpath(chosen));
  prompts.files = {{chosen}};
  prompts.texts = {" Jane's plan "};
  exportVolumeAsDICOM(*window);
  EXPECT_EQ(prompts.text(), "");
  ASSERT_EQ(prompts.textRequests.size(), 1U);
  EXPECT_EQ(prompts.textRequests[0].proposal, "Case Identification");
  EXPECT_EQ(QDir(chosen).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Jane's plan"});
  EXPECT_TRUE(std::filesystem::exists(folder / "export/Jane's plan/dicom/singleFileDicom.dcm"));
}

TEST_F(VolumeExportCommands, CancellingEitherQuestionWritesNothing) {
  const QString chosen = path("export");
  ASSERT_TRUE(QDir().mkpath(chosen));
  for (const bool folderChosen : {false, true}) {
    prompts.files = {folderChosen ? QStringList{chosen} : QStringList{}};
    prompts.texts = {std::nullopt};
    if (!folderChosen) prompts.texts.clear();
    exportVolumeAsDICOM(*window);
    EXPECT_TRUE(QDir(chosen).isEmpty()) << folderChosen;
    EXPECT_EQ(prompts.texts.size(), 0U);
  }
}

// An MR's grey values are no densities, and the export would call them Hounsfield units: the user
// learns so before choosing a folder, and nothing is written.
TEST_F(VolumeExportCommands, AnMrIsRefusedBeforeAFolderIsChosen) {
  test::runPython(folder.path(), R"(
from dicom_series import *
write_series("mr", steps(5), Modality="MR", SOPClassUID=uid.MRImageStorage)
)");
  const DicomSeries series = findDicomSeries(folder / "mr")->series.at(0);
  ASSERT_TRUE(getVolumeData(session.model())->importDicomSeries(series.uid, series.files, {}, {}));
  const QString chosen = path("export");
  ASSERT_TRUE(QDir().mkpath(chosen));
  prompts.files = {{chosen}};
  prompts.texts = {"Planning of 17"};
  exportVolumeAsDICOM(*window);
  EXPECT_THAT(prompts.text(), AllOf(HasSubstr("could not be written as DICOM"),
                                    HasSubstr("(modality MR)"), HasSubstr("Hounsfield units")));
  EXPECT_TRUE(prompts.fileRequests.empty());
  EXPECT_TRUE(prompts.textRequests.empty());
  EXPECT_TRUE(QDir(chosen).isEmpty());
}

TEST_F(VolumeExportCommands, TheMobileViewersFileReopensWithTheVolumesNameAndGreyRanges) {
  const QString file = path("phone.oxa");
  prompts.files = {{file}};
  iPhoneExportSlot(*window);
  EXPECT_EQ(prompts.text(), "");

  oxaDocument reopened;
  QString error;
  ASSERT_TRUE(readVolumeFile(reopened, file, {}, prompts, error)) << error.toStdString();
  const oxaVolumeData* volume = getVolumeData(reopened);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->getName(), "phantom series");
  EXPECT_EQ(volume->getFullRange(), Interval(-1000, 3000));
  EXPECT_EQ(volume->getSignificantRange(), Interval(-200, 1800));
  // Far below the limit, it goes whole.
  EXPECT_EQ(gridOf(*volume->getImageData()).size, ct.size);

  // Without a remembered folder the proposal is beside the case, or in the home folder before the
  // case is saved: never at the root of the disk, nor in the program's working folder.
  doc.window().settings().lastOpenMeshDir.clear();
  prompts.files = {{}};
  iPhoneExportSlot(*window);
  const QString caseFile = doc.session().getFilePath();
  EXPECT_EQ(QFileInfo(prompts.fileRequests.back().start).absolutePath(),
            caseFile.isEmpty() ? QDir::homePath() : QFileInfo(caseFile).absolutePath());
}

// Judged from the CT's own voxel centres: those from 60 mm below the arch's back end to the
// clipping distance above it and up to 10 mm behind it, every second or third one where the limit
// asks for it, each in its place and with its value. The lower face lies inside the CT, at 10.5
// voxels, when it starts 81 mm down.
TEST_F(VolumeExportCommands, TheMobileViewersCutOutHoldsTheJawsVoxelsInTheirPlaces) {
  vtkImageData& image = *getVolumeData(session.model())->getImageData();
  const Point3d back = doc.sliceViews().arch().splineHandles()->front();
  const double above = doc.volumeRendering().getVolumeViewAutoClippingDist();
  const std::array<double, 3> low{-1e9, -1e9, back.z() - 60},
      high{1e9, back.y() + 10, back.z() + above};
  for (const double bottom : {-50.0, -81.0}) {
    image.SetOrigin(-60, -52, bottom);
    const VoxelGrid whole = gridOf(image);
    for (const auto& [limit, rate] : {std::pair{0.3, 1}, {0.1, 2}, {0.01, 3}}) {
      SCOPED_TRACE(testing::Message() << bottom << " " << limit);
      const auto cutOut = makeVolumeCutOutForExport(doc, limit);
      ASSERT_TRUE(cutOut);
      vtkImageData& out = *cutOut->GetOutput();
      const VoxelGrid cut = gridOf(out);
      std::array<int, 3> first{};
      for (int axis = 0; axis < 3; ++axis) {
        std::vector<double> centres;
        for (int n = 0; n < whole.size[axis]; ++n) {
          const double centre = whole.origin[axis] + n * whole.spacing[axis];
          if (centre < low[axis] || centre > high[axis]) continue;
          if (centres.empty()) first[axis] = n;
          if ((n - first[axis]) % rate == 0) centres.push_back(centre);
        }
        ASSERT_EQ(cut.size[axis], static_cast<int>(centres.size())) << axis;
        EXPECT_NEAR(cut.origin[axis], centres.front(), 1e-9) << axis;
        EXPECT_NEAR(cut.spacing[axis], whole.spacing[axis] * rate, 1e-9) << axis;
      }
      int differing = 0;
      for (int k = 0; k < cut.size[2]; ++k)
        for (int j = 0; j < cut.size[1]; ++j)
          for (int i = 0; i < cut.size[0]; ++i) {
            const int* start = out.GetExtent();
            differing +=
                out.GetScalarComponentAsDouble(start[0] + i, start[2] + j, start[4] + k, 0) !=
                image.GetScalarComponentAsDouble(first[0] + rate * i, first[1] + rate * j,
                                                 first[2] + rate * k, 0);
          }
      EXPECT_EQ(differing, 0);
    }
  }
}

// The logo is twice the panel's size, and so is scaled to fill it; nothing else has its colour.
TEST_F(VolumeExportCommands,
       TheSavedScreenshotShowsTheLogoAtTheViewsLowerLeftAndTheWindowNoneAfter) {
  const QColor logoColor(17, 230, 201);
  application.logo = QPixmap(400, 60);
  application.logo.fill(logoColor);
  application.grab = [this] { return window->grab().toImage(); };
  window->resize(1100, 760);
  settle();
  prompts.files = {{}};
  doc.executeCommand(oxaGuiCommand::PrintScreen);

  // The copy beside the case.
  const QFileInfoList saved =
      QFileInfo(session.getFilePath()).dir().entryInfoList({"*.png"}, QDir::Files);
  ASSERT_EQ(saved.size(), 1);
  const QImage picture(saved.front().filePath());
  ASSERT_EQ(picture.size(), window->size());
  QRect logo;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixelColor(x, y) == logoColor) logo |= QRect(x, y, 1, 1);
    }
  }
  // In the lower left corner of the 3-D view's frame: 36 px in, its top 35 px above the bottom.
  const QWidget& frame = doc.sliceViews().getVolumeView()->frame();
  const QPoint origin = frame.mapTo(window.get(), QPoint(0, 0));
  EXPECT_EQ(logo, QRect(origin + QPoint(36, frame.height() - 35), QSize(200, 30)));
  for (const DlgLogo* logo : window->findChildren<DlgLogo*>()) EXPECT_FALSE(logo->isVisible());
}

}  // namespace
