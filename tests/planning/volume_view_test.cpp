/*
 * Brings DICOM series and pictures into a case and checks what the volume view makes of them, from
 * the import and its failures to opacity, clipping and the bone surface. The fixture is itself a
 * viewed document, so tests reach its session, views and scripted prompts directly, and work
 * through commands, dialog buttons or the objects themselves. Several tests reopen the case as a
 * second document to see what was stored. Helpers that a test lends to the document are locals, so
 * their pointers are taken back before the test ends.
 */
#include <vtkActor.h>
#include <vtkExtractVOI.h>
#include <vtkImageData.h>
#include <vtkPiecewiseFunction.h>
#include <vtkPlaneCollection.h>
#include <vtkPointData.h>
#include <vtkPolyData.h>
#include <vtkPropCollection.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>
#include <vtkVolume.h>
#include <vtkVolumeMapper.h>
#include <vtkVolumeProperty.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include "casefile/objects/textured_plane.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/dicom/dicom_dialog.h"
#include "dialogs/views/volume_view_dialog.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/import/read_dicom_data.h"
#include "planning/storage/case_storage.h"
#include "planning/views/window_level.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/picture_planes.h"
#include "planning/volume_view/volume_clipping.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "storage/new_case.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "tests/support/near.h"
#include "tests/support/python.h"
#include "tests/support/test_files.h"
#include "tests/support/thread_starts.h"
#include "volume/dicom/single_image.h"
#include "volume/vtk_threads.h"
#include "widgets/image/image_plane_widget.h"
#include "widgets/objects/mesh_display.h"

namespace {

using namespace test;
using enum oxaGuiCommand;

class VolumeViewTest : public testing::Test, public ViewedDocument {
 protected:
  // Surfaces are calculated in the background, so a test waits here before it looks at the result.
  // If the wait gives up, the ASSERT ends this helper alone and the test carries on.
  void awaitSurface() {
    ASSERT_TRUE(test::waitUntil([&] { return !rendering.surface().isCalculating(); }));
  }

  // Buttons are found by their object name. findChild returns null for a name that the dialog does
  // not have, so the names here must follow the dialog's.
  void click(const char* name) {
    rendering.getVolumeViewDialog().findChild<QAbstractButton*>(name)->click();
  }

  /// A grey photograph of 100 × 50 pixels, imported as the user imports one.
  void importPhotograph() {
    const QString path = QString::fromStdString(folder / "profile.png");
    QImage picture(100, 50, QImage::Format_Grayscale8);
    picture.fill(90);
    ASSERT_TRUE(picture.save(path));
    // A picture import returns a volume as well, a placeholder behind the picture, and the views
    // are set up for it as they are for a CT.
    const oxaVolumeData* placeholder = importPicture(doc, path);
    ASSERT_TRUE(placeholder);
    initViewsForNewVolume(doc, *placeholder);
  }

  ScratchFolder folder;
  // Base classes are built before members, so `doc` exists by the time this reference binds to its
  // rendering.
  VolumeRendering& rendering = doc.volumeRendering();
};

TEST_F(VolumeViewTest, ImportedSeriesComesBackWithItsWindowLevelAndSides) {
  // Writes both kinds of help into one list with a prefix for the kind, so the order across the
  // two is kept and the last entry can be compared.
  struct : IHelpPresenter {
    void showHelpIfEnabled(oxaGuiCommand command) override {
      shown.push_back("command " + std::to_string(static_cast<int>(command)));
    }
    void showHelpForMode(int helpId) override { shown.push_back("help " + std::to_string(helpId)); }
    std::vector<std::string> shown;
  } help;
  // The document gets a plain pointer to a local object; it is set back to null once the last help
  // has been checked.
  doc.surroundings().help = &help;
  phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder.path());
  const auto found = findDicomSeries(folder.path());
  const oxaVolumeData* ct = importVolumeFromDicomDialog(
      doc, {QString::fromStdString(folder.path()), found->series.at(0).uid});
  ASSERT_TRUE(ct) << prompts.text();
  initViewsForNewVolume(doc, *ct);
  // The last word on a fresh volume is to browse it and save, the case-creating command's help.
  ASSERT_FALSE(help.shown.empty());
  EXPECT_EQ(help.shown.back(), "command " + std::to_string(static_cast<int>(CreateCase)));
  doc.surroundings().help = nullptr;
  // Three settings are changed in three ways, by a direct call, a GUI command and a command with a
  // value. The reopened case has to show all of them.
  views.windowLevel().setWindowLevel(1234, 567);
  doc.runGuiCommand(ToggleSagittalView);
  doc.executeCommand(VRBoneLevel, 900);

  const auto later = reopen(folder.path());
  // The slices follow the arch, which a case without a stored one gets in the CT's box.
  const auto arch = later->views.arch().splineHandles();
  ASSERT_TRUE(arch);
  // The slices cross at the second handle of the arch, index 1.
  EXPECT_THAT(later->crossing().point, IsNear((*arch)[1], 1e-6));
  for (CTarveluneView* view : later->views.group().sliceViews()) {
    EXPECT_EQ(view->getImageViewer()->GetColorWindow(), 1234);
    EXPECT_EQ(view->getImageViewer()->GetColorLevel(), 567);
    // With the sagittal view toggled before, the coronal view is expected on side 1 and the other
    // slice views on side -1.
    EXPECT_EQ(view->getImageViewer()->getViewSide(), view == &later->coronal ? 1 : -1);
  }
  EXPECT_EQ(later->doc.volumeRendering().settings().boneLevel, 900);
  // Putting the stored values back into the views must not count as a change to the case.
  EXPECT_FALSE(later->session.isModified());
}

/// The autosave timer, which only the GUI thread may drive.
struct AutosaveClock : IApplicationServices {
  // Returns whether the timer was running before the call, so a second stop in a row returns
  // false.
  bool stopAutosaveTimer() override {
    // The flag is gathered with |=, so a single call from another thread stays on record whatever
    // calls follow.
    offGuiThread |= QThread::currentThread() != qApp->thread();
    return std::exchange(running, false);
  }
  void startAutosaveTimer(bool /*saveFirst*/) override {
    offGuiThread |= QThread::currentThread() != qApp->thread();
    running = true;
  }

  bool running = true;
  bool offGuiThread = false;
};

// Where the system can start no thread, the series is read on the window's thread: a sound one
// comes in, Cancel still stops the reading, and a damaged one is told of.
TEST_F(VolumeViewTest, ASeriesIsReadWhereNoThreadCanStart) {
  const auto files =
      phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder.path());
  const DicomSeries series = findDicomSeries(folder.path())->series.at(0);
  // As the program does when it starts: VTK's loops then need no thread that cannot start.
  startVtkThreads();
  {
    const test::NoThreadStarts none;
    // The refused thread start may surface as an exception inside the import; it must not get out
    // of it.
    ASSERT_NO_THROW(EXPECT_TRUE(importDicomSeries(doc, series.uid, series.files)));
    // Proves that the import did try to start a thread, so the success above came by way of the
    // fallback.
    EXPECT_GT(none.refused(), 0);
  }
  EXPECT_EQ(prompts.text(), "");
  // One series is in the case by now, so the cancelled import is measured against this count and
  // not against an empty table.
  const std::size_t objects = session.model().m_object_table.size();
  // The first guard ended with its block; this one lasts to the end of the test and covers both
  // the cancelled and the damaged reading.
  const test::NoThreadStarts none;
  // Posted, not timed: the reading's steps deliver what is posted, but may leave a timer for later.
  QMetaObject::invokeMethod(
      qApp,
      [] {
        auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(progress) << "cancelled while no series is read";
        // Emitting the dialog's signal does what a press on Cancel does, without the need to find
        // the button.
        emit progress->canceled();
      },
      Qt::QueuedConnection);
  EXPECT_FALSE(importDicomSeries(doc, series.uid, series.files));
  EXPECT_EQ(prompts.text(), "");
  EXPECT_EQ(session.model().m_object_table.size(), objects);
  // The eighth file is cut down to 2000 bytes, so the series is still listed but fails while its
  // slices are loaded.
  std::filesystem::resize_file(files[7], 2000);
  EXPECT_FALSE(importDicomSeries(doc, series.uid, series.files));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("during the load phase"));
}

// On the caller's thread, where its own could not start, a stop from an event that a step lets
// run ends the reading at that step, with no volume: the thread's interruption is not heard there.
TEST_F(VolumeViewTest, AReadingOnTheCallersThreadStopsAtTheStepOfItsStop) {
  phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder.path());
  const DicomSeries series = findDicomSeries(folder.path())->series.at(0);
  int steps = 0;
  {
    // An undisturbed reading comes first to count the steps, so that the stops below can be placed
    // by that count and not by a fixed number.
    CReadDicomData whole(series.uid, series.files);
    QObject::connect(&whole, &CReadDicomData::setProgress, [&] { ++steps; });
    // Calling read() directly keeps the work on this thread, so the count is complete when it
    // returns.
    whole.read();
    ASSERT_TRUE(whole.volume());
  }
  // With more than two steps each stop below lies at step 1 or later and before the last one. Ten
  // steps, for example, give stops at 1, 5 and 9.
  ASSERT_GT(steps, 2);
  for (const int stopAt : {1, steps / 2, steps - 1}) {
    CReadDicomData reading(series.uid, series.files);
    int taken = 0;
    QObject::connect(&reading, &CReadDicomData::setProgress, [&] {
      // The comparison holds for one value of the counter, so stop() is called once even if
      // further steps are reported.
      if (++taken == stopAt) reading.stop();
    });
    reading.read();
    EXPECT_FALSE(reading.volume()) << "stopped at step " << stopAt;
    // One more report may follow the stop: stopped at step 5, the reading may count 6 but not 7.
    EXPECT_LE(taken, stopAt + 1) << "a step or two more than asked for";
  }
}

TEST_F(VolumeViewTest, FailedOrCancelledImportAddsNothing) {
  AutosaveClock clock;
  // Lent to the document as a plain pointer to a local, and taken back at the end of the test.
  doc.surroundings().application = &clock;
  const auto files =
      phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder.path());
  const DicomSeries series = findDicomSeries(folder.path())->series.at(0);

  // A timer of zero fires as soon as events are handled, which happens inside the import. By then
  // the progress dialog is up and the autosave must already have been stopped.
  QTimer::singleShot(0, [&] {
    EXPECT_FALSE(clock.running) << "no autosave while the series is read";
    emit qobject_cast<QProgressDialog*>(QApplication::activeModalWidget())->canceled();
  });
  EXPECT_FALSE(importDicomSeries(doc, series.uid, series.files));
  EXPECT_EQ(prompts.text(), "");
  // The import stopped the timer, so it must start it again on this way out too, and likewise
  // after the damaged series below.
  EXPECT_TRUE(clock.running);

  std::filesystem::resize_file(files[7], 2000);
  EXPECT_FALSE(importDicomSeries(doc, series.uid, series.files));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("during the load phase"));
  EXPECT_TRUE(clock.running);
  EXPECT_FALSE(importPicture(doc, QString::fromStdString(folder / "absent.png")));
  // Checked once for the three failures together: the cancelled series, the damaged one and the
  // picture that does not exist.
  EXPECT_TRUE(session.model().m_object_table.empty());
  // Covers each stop and start of the timer so far, since the flag never goes back to false.
  EXPECT_FALSE(clock.offGuiThread);
  doc.surroundings().application = nullptr;
}

TEST_F(VolumeViewTest, CutShortDicomPictureIsRefusedWithItsReason) {
  const auto files =
      phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder.path());
  const QString path = QString::fromStdString(files.at(0).string());
  // Makes sure that the whole file passes as a picture of one slice, so the refusal below is due
  // to the cut alone.
  ASSERT_TRUE(isSingleSliceImage(path));
  // The last 64 bytes go, while the start of the file with its header stays as it was written.
  std::filesystem::resize_file(files[0], std::filesystem::file_size(files[0]) - 64);

  EXPECT_FALSE(importPicture(doc, path));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("fewer images than indicated"));
  EXPECT_TRUE(session.model().m_object_table.empty());
}

// An export that gave every slice of a CT a series of its own: the slice chosen opens as a
// picture, and the user learns where the rest of the scan went.
TEST_F(VolumeViewTest, ACtPartedIntoSeriesOfOneSliceSaysSoAndOpensAPicture) {
  runPython(folder.path(),
            "from dicom_series import *\n"
            "for k in range(6):\n"
            "    write_series('parted', [0.3 * k], series=f'1.2.3.{k}')\n");
  const std::string parted = (folder / "parted").string();
  const auto found = findDicomSeries(parted);
  ASSERT_EQ(found->series.size(), 6u);
  // The third of the six series is chosen, which leaves the five that the message counts.
  EXPECT_TRUE(
      importVolumeFromDicomDialog(doc, {QString::fromStdString(parted), found->series.at(2).uid}));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("holds 5 further series of one CT slice"));
  EXPECT_EQ(session.model().objectsOf<oxaTexturedPlane>(Scope::AllVersions).size(), 1u);
}

TEST_F(VolumeViewTest, PictureKeepsItsScaleInASavedCase) {
  importPhotograph();
  const auto planeOf = [](CaseSession& of) {
    return of.model().objectsOf<oxaTexturedPlane>(Scope::AllVersions).at(0);
  };
  const double width = planeOf(session)->GetBBox().Diagonal().y;
  planeOf(session)->setScale(0.4);
  // The width grows in proportion to the scale, so twice the width at 0.4 also means that the
  // import had set 0.2. The reopened document is a temporary that lives until the end of this
  // statement, long enough for the plane to be read.
  EXPECT_DOUBLE_EQ(planeOf(reopen(folder.path())->session)->GetBBox().Diagonal().y, 2 * width);
}

TEST_F(VolumeViewTest, APictureCaseShowsItsPictureFaceOnAndNoneOfTheVolumeBehindIt) {
  // Quadrants of rising grey: top left, top right, bottom left, bottom right.
  const QString path = QString::fromStdString(folder / "profile.png");
  QImage picture(80, 60, QImage::Format_Grayscale8);
  for (int row = 0; row < picture.height(); ++row) {
    for (int column = 0; column < picture.width(); ++column) {
      // Counts the quadrants by rows: row 40 and column 10 of the 60 by 80 pixels give 1 * 2 + 0 =
      // 2, the bottom left, and a grey of 170. The fourth quadrant reaches 255.
      const int quadrant = (row >= picture.height() / 2) * 2 + (column >= picture.width() / 2);
      picture.setPixel(column, row, qRgb(85 * quadrant, 85 * quadrant, 85 * quadrant));
    }
  }
  ASSERT_TRUE(picture.save(path));
  const oxaVolumeData* placeholder = importPicture(doc, path);
  ASSERT_TRUE(placeholder);
  initViewsForNewVolume(doc, *placeholder);

  const auto expectPictureAlone = [](ViewedDocument& viewed, const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(getVolumeData(viewed.session.model())->getName(), "madeupZGradient");
    vtkRenderer& renderer = *viewed.volume.getRenderer();
    vtkPropCollection* props = renderer.GetViewProps();
    // The collection keeps its own position, so the traversal has to be set to the start before
    // the first GetNextProp.
    props->InitTraversal();
    while (vtkProp* prop = props->GetNextProp()) {
      // The cast gives null for a prop that is no volume, so other props pass, and so does a
      // volume that is switched off.
      EXPECT_FALSE(vtkVolume::SafeDownCast(prop) && prop->GetVisibility()) << "a volume is drawn";
    }
    for (const CTarveluneView* slice : viewed.views.group().sliceViews()) {
      // The slices of the placeholder may stay in the scene as long as they are all but
      // transparent.
      EXPECT_LE(
          slice->getImageViewer()->GetImagePlaneWidget()->GetTexturePlaneProperty()->GetOpacity(),
          0.01);
    }

    const auto* plane =
        viewed.session.model().objectsOf<oxaTexturedPlane>(Scope::AllVersions).at(0);
    const ON_BoundingBox box = plane->GetBBox();
    const Point3d centre(box.Center().x, box.Center().y, box.Center().z);
    // The picture stands in the y-z plane. A quarter of its width and height away from the centre
    // is the middle of a quadrant, far from the edges where two greys meet.
    const double right = box.Diagonal().y / 4, up = box.Diagonal().z / 4;
    const QImage shown = viewed.volume.getRenderWidget()->capture();
    std::vector<int> greys;
    // The picture's left lies towards the patient's left, +y; seen from the right it is not
    // mirrored.
    for (const Vec3d& offset :
         {Vec3d(0, right, up), Vec3d(0, -right, up), Vec3d(0, right, -up), Vec3d(0, -right, -up)}) {
      const QPoint pixel = picturePixelOf(viewed.volume, centre + offset);
      ASSERT_TRUE(shown.rect().contains(pixel)) << "the picture is in the view";
      const QRgb colour = shown.pixel(pixel);
      EXPECT_EQ(qRed(colour), qBlue(colour)) << "grey, not the scene's blue";
      greys.push_back(qGray(colour));
    }
    // Looks for the first neighbours that do not rise: 10, 90, 90, 200 would be caught at the two
    // 90s. Equal greys therefore fail as well as a mirrored or upside-down picture.
    EXPECT_EQ(std::ranges::adjacent_find(greys, std::greater_equal<>()), greys.end())
        << testing::PrintToString(greys);
    EXPECT_GT(greys.back() - greys.front(), 100) << testing::PrintToString(greys);
    // Twice `up` is half the picture's height, so the two points are its top and bottom edges.
    // Pixel rows count downwards, which makes top minus bottom negative; hence the minus sign
    // below.
    const int height = picturePixelOf(viewed.volume, centre + Vec3d(0, 0, 2 * up)).y() -
                       picturePixelOf(viewed.volume, centre - Vec3d(0, 0, 2 * up)).y();
    EXPECT_GT(-height, shown.height() / 2) << "the picture fills the view";
  };
  expectPictureAlone(*this, "imported");
  // The same checks run on the reopened case, so the picture's place, its orientation and the
  // hidden volume must all come back from what was stored.
  expectPictureAlone(*reopen(folder.path()), "reopened");
}

TEST_F(VolumeViewTest, ThePhotographsScaleIsAskedForAndANonNumberAskedAgain) {
  PicturePlanes& pictures = rendering.pictures();
  pictures.changeScaleOf2dImage();
  EXPECT_EQ(prompts.text(), "no scaleable object found.");

  importPhotograph();
  oxaTexturedPlane* plane = session.model().objectsOf<oxaTexturedPlane>(Scope::AllVersions).at(0);
  const double width = plane->GetBBox().Diagonal().y, firstScale = plane->getScale();

  // `scale` is what the plane must have after the answers. The cases run in order on one plane, so
  // the cancel and the blank answer are expected to keep the 2.5 of the first case. The limits are
  // 0.01 and 100: 1e3 ends at 100 and 0.001 at 0.01.
  struct Case {
    std::vector<std::optional<QString>> answers;
    double scale;
  };
  const Case cases[] = {
      {{QString("2.5")}, 2.5},
      // Neither a cancel nor an empty answer reads as 0, which would clamp to 0.01.
      {{std::nullopt}, 2.5},
      {{QString("  ")}, 2.5},
      {{QString("1e3")}, 100},
      {{QString("0.001")}, 0.01},
      // A decimal comma would read as 2.
      {{QString("2,5"), QString("letters"), QString("0.2")}, 0.2},
  };
  for (const Case& c : cases) {
    // Messages and requests are counted per case, so both lists start empty each time.
    prompts.shown.clear();
    prompts.textRequests.clear();
    prompts.texts.assign(c.answers.begin(), c.answers.end());
    // Read before the call, because the question proposes the scale that the plane has at that
    // moment.
    const double before = plane->getScale();
    pictures.changeScaleOf2dImage();
    EXPECT_DOUBLE_EQ(plane->getScale(), c.scale)
        << c.answers.front().value_or("cancel").toStdString();
    ASSERT_EQ(prompts.textRequests.size(), c.answers.size());
    EXPECT_EQ(prompts.textRequests.front().proposal, QString::number(before, 'g', 6));
    // Each refused answer brings one message: the last case has three answers, two of them
    // refused. A cancel or a blank answer brings none.
    EXPECT_EQ(prompts.shown.size(), c.answers.size() - 1) << prompts.text();
  }
  EXPECT_EQ(prompts.textRequests.front().title, "FRS jpg/png scale value");
  // The last case left the scale at 0.2, and the width must follow from the first one in
  // proportion.
  EXPECT_DOUBLE_EQ(plane->GetBBox().Diagonal().y, 0.2 / firstScale * width);
}

TEST_F(VolumeViewTest, TakingAPictureOutOfTheViewLeavesItsVoxelsToTheirOwner) {
  vtkNew<vtkImageData> picture;
  picture->SetDimensions(8, 6, 1);
  picture->AllocateScalars(VTK_SHORT, 1);
  // VTK counts the references to an object, so an equal count at the end shows that the view let
  // go of each one it took.
  const int owners = picture->GetReferenceCount();
  const int props = volume.getRenderer()->GetViewProps()->GetNumberOfItems();
  rendering.pictures().add(*picture, 1, 0.5);
  // Drawn once, so that references taken while rendering are also held before the picture is
  // removed.
  volume.renderView();
  EXPECT_EQ(volume.getRenderer()->GetViewProps()->GetNumberOfItems(), props + 1);

  // Shows the pictures of the case. The one added above was never put into the case, so it has to
  // go.
  rendering.pictures().showThoseOfCase();
  EXPECT_EQ(volume.getRenderer()->GetViewProps()->GetNumberOfItems(), props);
  EXPECT_EQ(picture->GetReferenceCount(), owners);
  EXPECT_TRUE(picture->GetPointData()->GetScalars());
}

TEST_F(VolumeViewTest, DialogDrivesTheRenderingAndResetGoesBack) {
  showPhantom().setGreyRanges({-1000, 3000}, {-1000, 3000});
  const VolumeViewSettings start = rendering.settings();
  auto* level = rendering.getVolumeViewDialog().findChild<QLineEdit*>("edit_boneLevel");
  level->setText("900");
  // setText alone does not finish the editing of a line edit; the Return key does, and so hands
  // the value to the rendering.
  QTest::keyClick(level, Qt::Key_Return);
  click("toolButton_boneLevelMinus");
  // The plus comes before the minus, and the top of the ramp measured below is 0.95 and not 1.
  click("toolButton_opacityPlus");
  click("toolButton_opacityMinus");

  vtkPiecewiseFunction* opacity = volume.findVolumeProp()->GetProperty()->GetScalarOpacity();
  EXPECT_DOUBLE_EQ(opacity->GetValue(600), 0);
  // Halfway between 600 and 1000 the opacity is half of 0.95, so the ramp is a straight line
  // centred on 800.
  EXPECT_DOUBLE_EQ(opacity->GetValue(800), 0.475);
  EXPECT_DOUBLE_EQ(opacity->GetValue(1000), 0.95);

  // The empty part between the two semicolons is skipped, which leaves three colour components.
  doc.executeCommand(VRColorBackground, -1, {}, NoGuiCommand, true, "0.5;;0.25;1");
  EXPECT_THAT(rendering.getVolumeViewBackground(), IsNear({0.5, 0.25, 1}));
  click("btn_hideVolume");
  // A hidden volume may be gone from the renderer or just invisible. The count is asked first, so
  // the prop is not touched where there is none.
  EXPECT_FALSE(volume.getRenderer()->GetVolumes()->GetNumberOfItems() &&
               volume.findVolumeProp()->GetVisibility());
  click("pushButton_Reset");
  EXPECT_TRUE(volume.findVolumeProp()->GetVisibility());
  EXPECT_EQ(rendering.settings().boneLevel, start.boneLevel);
  EXPECT_EQ(rendering.settings().opacity, 100);
  EXPECT_EQ(rendering.settings().background.rgb(), start.background.rgb());
}

TEST_F(VolumeViewTest, SwitchesOfTheRenderingTakeTheirStatesAndAMeshsOpacityIsForTheViewAlone) {
  showPhantom();
  // Cleared first, since showing the phantom may have set it; the check below is about the command
  // alone.
  session.SetModifiedFlag(false);
  doc.executeCommand(VRColorBackground, -1, {}, NoGuiCommand, true, "");
  EXPECT_FALSE(session.isModified()) << "an empty colour is no command";

  // 1 and 2 both switch the option on and -1 switches it off. The -1 stands between them so that
  // the 2 has something to change.
  for (const auto& [state, on] : {std::pair(1, true), std::pair(-1, false), std::pair(2, true)}) {
    doc.executeCommand(VRMips, state);
    EXPECT_EQ(session.options().m_bVolumeViewMips, on) << state;
  }
  // The command carries a whole number in tenths: 25 sets a distance of 2.5.
  doc.executeCommand(VRAutoClippingDist, 25);
  EXPECT_DOUBLE_EQ(rendering.getVolumeViewAutoClippingDist(), 2.5);

  const auto mesh = std::make_shared<oxaPolyData>();
  vtkNew<vtkSphereSource> ball;
  ball->Update();
  mesh->setPolyData(ball->GetOutput());
  session.model().addObject(mesh);
  const MeshDisplay& display = buildPipeline(*mesh);
  session.SetModifiedFlag(false);
  // The value is a percentage, so 40 becomes an opacity of 0.4 on the faces and on the edges
  // alike.
  doc.executeCommand(SetVVOpacity, 40, mesh->ModelObjectId());
  EXPECT_DOUBLE_EQ(display.viewActor()->GetProperty()->GetOpacity(), 0.4);
  EXPECT_DOUBLE_EQ(display.edgeActor()->GetProperty()->GetOpacity(), 0.4);
  EXPECT_FALSE(session.isModified());
  // The -1 is the fallback for a missing attribute, so getting it back shows that the command
  // wrote none to the mesh.
  EXPECT_EQ(intAttributeOr(mesh.get(), "Opacity", -1), -1) << "the case keeps the mesh's own";
  // An empty id in place of a mesh's; the command just has to return.
  doc.executeCommand(SetVVOpacity, 40, ON_UUID{});
  removeWidgets(*mesh);
}

TEST_F(VolumeViewTest, ClippingKeepsTheCurrentJaw) {
  showPhantom();
  HalfCircleArch arch;
  // Points to a local arch, so the subjects are reset at the end of the test.
  views.subjects.arch = &arch;
  EXPECT_FALSE(doc.runGuiCommand(VRAutoClipping)) << "not while only viewing";
  session.setMode(kEditingMode, false, true);
  doc.runGuiCommand(VRAutoClipping);
  // A VTK mapper keeps what lies on the positive side of its clipping planes, so one negative
  // value is enough to cut the point away. The planes are fetched anew on each call, as a change
  // of jaw may replace them.
  const auto keeps = [&](Point3d point) {
    vtkPlaneCollection* planes = rendering.getVolumeMapper()->GetClippingPlanes();
    for (planes->InitTraversal(); vtkPlane* plane = planes->GetNextItem();) {
      if (plane->EvaluateFunction(point.data()) < 0) return false;
    }
    return true;
  };
  // `roots` is the sign of z towards the roots of the jaw. The box reaches 40 that way and 10 the
  // other way, so the lower jaw keeps z from -40 to 10 and the upper from -10 to 40. The probes
  // lie 1 to either side of those limits, and y = 11 is outside for both.
  for (const auto& [jaw, roots] : {std::pair(kLowerJaw, -1), std::pair(kUpperJaw, 1)}) {
    session.setCurrentJaw(jaw);
    EXPECT_TRUE(keeps({0, 0, 39 * roots}) && keeps({0, 0, -9 * roots}));
    EXPECT_FALSE(keeps({0, 0, 41 * roots}) || keeps({0, 0, -11 * roots}) || keeps({0, 11, 0}));
  }

  // A cut-out with a value of 100 comes back empty, and one with 1 gives an image.
  EXPECT_FALSE(makeVolumeCutOutForExport(doc, 100));
  const auto cutOut = makeVolumeCutOutForExport(doc, 1);
  const double* bounds = cutOut->GetOutput()->GetBounds();
  // The loop ended with the upper jaw, so the image has its z range of -10 to 40 and the same
  // limit of 10 in y.
  EXPECT_THAT(std::vector(bounds, bounds + 6), testing::ElementsAre(-60, 60, -52, 10, -10, 40));
  views.subjects = {};
}

TEST_F(VolumeViewTest, StoredSurfaceServesOnlyTheVoxelsAndTheLevelThatItWasMadeFrom) {
  oxaVolumeData& ct = showPhantom();
  session.setFilePath(QString::fromStdString(folder / "a-vol.oxa"));
  doc.executeCommand(VRReduction, 100);
  doc.executeCommand(VRBoneLevel, 2850);
  rendering.showSurface();
  awaitSurface();
  // Only the marker is so dense.
  ASSERT_TRUE(rendering.surface().getSurfacePolyData());
  EXPECT_THAT(Point3d(rendering.surface().getSurfacePolyData()->GetCenter()),
              IsNear(Point3d(phantom::truth().marker.data()), 0.5));

  // Neither the voxels nor the level has changed, so the surface is there at once, with no
  // calculation.
  rendering.setUpVolumeView();
  EXPECT_FALSE(rendering.surface().isCalculating());
  EXPECT_TRUE(rendering.surface().getSurfaceActor());

  // The level stays but the voxels are turned over, so the surface at hand no longer fits and a
  // calculation has to start.
  ct.invertZ();
  rendering.setUpVolumeView();
  EXPECT_TRUE(rendering.surface().isCalculating());
  // The level changes while that calculation is still running; what counts after the wait is the
  // result for the new level.
  doc.executeCommand(VRBoneLevel, 20000);
  awaitSurface();
  EXPECT_EQ(rendering.getViewState(), BoneView::Volume) << "there is no surface at that level";

  // The document goes while this one is being calculated: the thread must end first.
  doc.executeCommand(VRBoneLevel, 300);
  rendering.showSurface();
  EXPECT_TRUE(rendering.surface().isCalculating());
}

TEST_F(VolumeViewTest, TheStopButtonEndsTheCalculationWithoutASurfaceAndSaysSo) {
  showPhantom();
  doc.executeCommand(VRReduction, 100);
  doc.executeCommand(VRBoneLevel, 300);
  rendering.toggleVolumeViewDialog();
  ASSERT_TRUE(rendering.isDialogVisible());
  rendering.showSurface();
  // Lets the dialog catch up with the started calculation. The next check makes sure that the
  // calculation has not ended meanwhile, or there would be nothing to stop.
  QCoreApplication::processEvents();
  ASSERT_TRUE(rendering.surface().isCalculating());
  // The button that starts the calculation also stops it while one is running.
  auto* stop = rendering.getVolumeViewDialog().findChild<QAbstractButton*>("btn_calculateSurface");
  ASSERT_TRUE(stop && stop->isVisible());

  stop->click();
  awaitSurface();
  EXPECT_EQ(rendering.surface().getSurfaceActor(), nullptr);
  EXPECT_EQ(rendering.getViewState(), BoneView::Volume) << "no older surface stands in for it";
  EXPECT_THAT(prompts.text(),
              testing::HasSubstr("Surface\na: Surface calculation was canceled by the user"));
  // The button is hidden through the event loop too, so events are handled once more before it is
  // checked.
  QCoreApplication::processEvents();
  EXPECT_FALSE(stop->isVisible());
}

}  // namespace
