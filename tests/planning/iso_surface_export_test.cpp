/*
 * Exports the phantom's bone surface as STL and reads the file back to compare it with the surface
 * on screen and with the phantom's known geometry. The fixture shows the phantom at a fixed bone
 * level. A test then switches to the surface, waits for its calculation and exports, with the
 * answers to message boxes and file dialogs queued in prompts beforehand. The export count is
 * compared with its value before the export, in memory and, for a locked version, in a second
 * document opened from the saved case.
 */
#include <gmock/gmock.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>

#include "planning/case/case_options.h"
#include "planning/case/case_session.h"
#include "planning/export/exports.h"
#include "planning/storage/case_versions.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "tests/casefile/samples.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/event_waits.h"
#include "tests/support/near.h"
#include "tests/support/test_files.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;

class IsoSurfaceExport : public testing::Test, public ViewedDocument {
 protected:
  IsoSurfaceExport() {
    showPhantom();
    // At this level only the marker ball in the cheek is dense enough.
    doc.executeCommand(VRBoneLevel, 2850);
  }

  // A failed ASSERT leaves only this helper, not the test that called it, so after a timeout the
  // test runs on and its later checks may fail as well.
  void awaitSurface() {
    ASSERT_TRUE(test::waitUntil([&] { return !rendering.surface().isCalculating(); }));
  }

  ScratchFolder folder;
  // Both references are bound before the constructor's body runs, and they refer into the document
  // of the ViewedDocument base, which is built first and destroyed last.
  VolumeRendering& rendering = doc.volumeRendering();
  Exports& exports = doc.exports();
};

TEST_F(IsoSurfaceExport, WithoutASurfaceItOffersOneAndThenWritesItWhereTheCaseHasIt) {
  ASSERT_EQ(rendering.getViewState(), BoneView::Volume);
  prompts.answers = {QMessageBox::Yes};
  // Accepting the offer still returns false: this call only switches to the surface and opens its
  // dialog, and no file is asked for. The export has to be called again.
  EXPECT_FALSE(exports.exportIsoSurfaceStl());
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].title, "No ISO Surface Availabe");
  EXPECT_TRUE(prompts.fileRequests.empty());
  EXPECT_EQ(rendering.getViewState(), BoneView::Surface);
  EXPECT_EQ(session.options().m_nVolumeViewReduction, 30);
  EXPECT_TRUE(rendering.isDialogVisible());
  // So coarse a surface misses the small ball: the user asks for the finest.
  doc.executeCommand(VRReduction, 100);
  awaitSurface();

  const QString path = qPath(folder / "bone.stl");
  // Each inner list answers one file dialog, and an empty inner list stands for a cancelled one.
  prompts.files = {{path}};
  const int exported = exports.getExportCount();
  ASSERT_TRUE(exports.exportIsoSurfaceStl()) << prompts.text();
  EXPECT_EQ(exports.getExportCount(), exported + 1);

  auto reader = vtkSmartPointer<vtkSTLReader>::New();
  reader->SetFileName(path.toUtf8().constData());
  reader->Update();
  vtkPolyData* written = reader->GetOutput();
  // STL holds nothing but triangles, so one cell is read for each polygon of the surface if none
  // was lost or split.
  EXPECT_EQ(written->GetNumberOfCells(),
            rendering.surface().getSurfacePolyData()->GetNumberOfPolys());
  // The ball of the phantom where the phantom has it: in the case's coordinates, unmoved.
  const phantom::Truth& truth = phantom::truth();
  // VTK's centre is the middle of the bounding box, not a centroid, so uneven triangle density
  // does not shift it.
  EXPECT_THAT(Point3d(written->GetCenter()), IsNear(Point3d(truth.marker.data()), 0.5));
  double bounds[6];
  written->GetBounds(bounds);
  // Half the extent in x is the radius of the written ball.
  EXPECT_LT((bounds[1] - bounds[0]) / 2, truth.markerRadius) << "a level so high cuts inside it";
}

TEST_F(IsoSurfaceExport, ThePlanningTakesTheBoneSurfaceInTheCasesFrameOnlyWhileItIsShown) {
  rendering.showSurface();
  awaitSurface();
  // Returns the path of the surface's own part, not of the file asked for: "shown" writes
  // shown-all.stl and yields "Components of shown-all.stl/IsoSurface-shown.stl". The checks inside
  // are EXPECT because ASSERT cannot be used in a function that returns a value.
  const auto write = [&](const char* name) {
    ON_Xform frame;
    QString error;
    const QString path = qPath(folder / (std::string(name) + "-all.stl"));
    EXPECT_TRUE(exports.writePlanningStl(path, name, false, false, frame, error))
        << error.toStdString();
    return qPath(folder / ("Components of " + std::string(name) + "-all.stl") /
                 ("IsoSurface-" + std::string(name) + ".stl"));
  };
  const QString part = write("shown");
  auto reader = vtkSmartPointer<vtkSTLReader>::New();
  reader->SetFileName(part.toUtf8().constData());
  reader->Update();
  vtkPolyData* written = reader->GetOutput();
  EXPECT_EQ(written->GetNumberOfCells(),
            rendering.surface().getSurfacePolyData()->GetNumberOfPolys());
  // Without a scan or a brick the case's frame: the ball where the phantom has it.
  EXPECT_THAT(Point3d(written->GetCenter()), IsNear(Point3d(phantom::truth().marker.data()), 0.5));

  rendering.showVolume();
  // The new name keeps the part written above from being found here. The export itself must still
  // succeed, just without the surface.
  EXPECT_FALSE(QFile::exists(write("hidden")));
}

TEST_F(IsoSurfaceExport, ATargetThatCannotBeWrittenIsReportedAndNotCounted) {
  rendering.showSurface();
  awaitSurface();
  const int exported = exports.getExportCount();

  prompts.files = {{}};
  EXPECT_FALSE(exports.exportIsoSurfaceStl());
  EXPECT_TRUE(prompts.shown.empty()) << "a cancelled choice is no failure";

  // Tests run as root, who may write almost anywhere but into /proc.
  prompts.files = {{"/proc/bone.stl"}};
  EXPECT_FALSE(exports.exportIsoSurfaceStl());
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_THAT(prompts.text(), HasSubstr("could not be exported"));
  EXPECT_FALSE(prompts.shown[0].informativeText.isEmpty()) << "with its reason";
  EXPECT_EQ(exports.getExportCount(), exported);
}

// Closing a locked version asks nothing: the export that it made is counted on disk at once, not
// left to the autosave.
TEST_F(IsoSurfaceExport, AnExportOfALockedVersionIsCountedOnDisk) {
  ASSERT_TRUE(saveThroughShell(folder.path()));
  ASSERT_TRUE(
      doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), true, true, false));
  ASSERT_TRUE(session.isVersionLocked());
  rendering.showSurface();
  awaitSurface();
  const int exported = exports.getExportCount();
  prompts.files = {{qPath(folder / "bone.stl")}};
  ASSERT_TRUE(exports.exportIsoSurfaceStl()) << prompts.text();
  // The count has gone up, yet nothing is left to save.
  EXPECT_FALSE(session.isModified());

  ViewedDocument later;
  ASSERT_TRUE(later.doc.storage().openCase(session.getFilePath()));
  EXPECT_EQ(later.doc.exports().getExportCount(), exported + 1);
}

}  // namespace
