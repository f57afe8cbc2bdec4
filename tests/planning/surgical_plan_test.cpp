#include "planning/export/surgical_plan.h"

#include <gmock/gmock.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <vector>

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/protected_text.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/resource_catalogues.h"
#include "export/report/report_blocks.h"
#include "guide/design/design_picking.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/implant_lookups.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/export/exports.h"
#include "planning/export/kept_views.h"
#include "planning/export/x1_plan_case.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/remote_xform.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/step_approval.h"
#include "planning/workflow/workflow.h"
#include "slicing/image_reslice.h"
#include "storage/case_environment.h"
#include "storage/case_reading.h"
#include "storage/new_case.h"
#include "support/dental/object_names.h"
#include "support/files/platform.h"
#include "tests/casefile/samples.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/planning/implant_step.h"
#include "tests/planning/plan_export.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/case_store.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "tests/support/phantom_data.h"
#include "tests/support/render_requests.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"
#include "tools/phantom/arch.h"
#include "tools/phantom/phantom.h"
#include "views/render_widget.h"
#include "views/view.h"
#include "volume/volume_data.h"
#include "widgets/image/image_viewer.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;

TEST(SurgicalPlanPictures, TheSliceViewsFrameATiltedImplantWhole) {
  // Tilted by 30 degrees about x: the box of 2T by 2T by 2R (R = L + 7.5) turns in the y-z plane,
  // and its shadow on y is T cos + R sin wide on either side, on z R cos + T sin.
  const double t = 1.5, length = 10, reach = length + 7.5, angle = std::numbers::pi / 6;
  const ON_Xform placement =
      ON_Xform::Translation({4, -20, 3}) * ON_Xform::Rotation(angle, {1, 0, 0}, {0, 0, 0});
  const Box3d bounds = implantViewBounds(placement, t, length);
  const double y = t * std::cos(angle) + reach * std::sin(angle);
  const double z = reach * std::cos(angle) + t * std::sin(angle);
  EXPECT_NEAR(bounds.min[0], 4 - t, 1e-9);
  EXPECT_NEAR(bounds.max[0], 4 + t, 1e-9);
  EXPECT_NEAR(bounds.min[1], -20 - y, 1e-9);
  EXPECT_NEAR(bounds.max[1], -20 + y, 1e-9);
  EXPECT_NEAR(bounds.min[2], 3 - z, 1e-9);
  EXPECT_NEAR(bounds.max[2], 3 + z, 1e-9);
  // Two corners alone would have cut the apex and the sleeve's side away.
  const ON_3dPoint a = placement * ON_3dPoint(-t, -t, -reach);
  const ON_3dPoint b = placement * ON_3dPoint(t, t, reach);
  EXPECT_LT(std::abs(a.y - b.y) / 2, y - 1);
}

TEST(SurgicalPlanOfAnUnsavedCase, IsRefusedWithItsReasonBeforeAnythingIsWrittenOrMarked) {
  ScriptedPrompts prompts;
  CTarveluneDoc doc{prompts};
  const QString folder = getTempFolder() + "/_pdf/";
  QFile::remove(folder + "SurgicalPlan.html");
  EXPECT_FALSE(doc.exports().exportSurgicalPlan());
  EXPECT_THAT(prompts.text(), HasSubstr("cannot be printed before the case is saved"));
  EXPECT_EQ(doc.exports().exportAttempted(), 0);  // told already
  EXPECT_EQ(doc.exports().getExportCount(), 0);
  EXPECT_FALSE(QFile::exists(folder + "SurgicalPlan.html"));
  if (const ON_Layer* version = doc.session().model().getCurrentVersionLayer()) {
    EXPECT_TRUE(attributeText(version, "export").isEmpty());
    EXPECT_TRUE(attributeText(version, "surgicalexportdate").isEmpty());
  }
}

/// The window as the report grabs it: the four views as they stand.
struct GrabbedViews : IApplicationServices {
  explicit GrabbedViews(ViewedDocument& viewed) : viewed(viewed) {}
  QImage grabMainWindowImage(int width, bool) override {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    underBusyCursor.push_back(cursor && cursor->shape() == Qt::WaitCursor);
    const CTLQVTKWidget* widgets[] = {
        viewed.volume.getRenderWidget(), viewed.coronal.getRenderWidget(),
        viewed.axial.getRenderWidget(), viewed.sagittal.getRenderWidget()};
    const QSize size = widgets[0]->size();
    QImage window(2 * size.width(), 2 * size.height(), QImage::Format_RGB32);
    window.fill(Qt::white);
    QPainter painter(&window);
    for (int k = 0; k < 4; ++k) {
      painter.drawImage(QPoint(k % 2 * size.width(), k / 2 * size.height()),
                        const_cast<CTLQVTKWidget*>(widgets[k])->capture());
    }
    return window.scaledToWidth(width);
  }
  ViewedDocument& viewed;
  /// For each grab, whether the busy cursor was up.
  std::vector<bool> underBusyCursor;
};

/// The phantom's lower jaw with implants at 35 and 36 on their sites, saved as case 4711 of the
/// patient "O'Neil <b>%2".
class SurgicalPlanExport : public PlanExportTest {
 protected:
  SurgicalPlanExport() {
    doc.surroundings().application = &application;
    oxaVolumeData& ct = viewed.showPhantom();
    setAttribute(&ct, "20240105", "DicomDate");
    saveNewCase();
    EXPECT_EQ(session.getCaseID(), "4711");
    session.model().setAliasName("O'Neil <b>%2");
    // The owner's description is a case text of its own, never the patient's printed name.
    session.model().setOwnersDescription("Described Case UJ");
    session.model().setBirthday("19750412");
    session.setMode(kEditingMode, false, false);
    for (const int tooth : {35, 36}) placeAtSite(tooth);
  }

  /// In place of the tooth, along its axis, its shoulder at the tooth's neck.
  void placeAtTooth(int fdi) {
    const phantom::Truth& truth = phantom::truth();
    const auto tooth = std::ranges::find(truth.teeth, fdi, &phantom::Tooth::fdi);
    ASSERT_NE(tooth, truth.teeth.end());
    oxaImplant* implant = doc.implants().insertImplantFromDescription(
        fdi / 10, fdi % 10, kSampleImplant, ImplantPlanner::Standing::ByCaller);
    ASSERT_NE(implant, nullptr);
    const ON_3dPoint neck(tooth->neck[0], tooth->neck[1], tooth->neck[2]);
    const ON_3dPoint apex(tooth->apex[0], tooth->apex[1], tooth->apex[2]);
    const ON_Xform pose = ON_Xform::Translation(neck - ON_3dPoint()) *
                          ON_Xform::Rotation(ON_3dVector(0, 0, 1), neck - apex);
    ASSERT_TRUE(setObjectUserDataXform(&implant->mesh, pose));
    sendRemoteXForm(doc, implant->ModelObjectId(), pose, ViewType::Axial, 0, true);
    implants.push_back(implant);
  }

  /// At the phantom's implant site of that tooth, along its axis, its shoulder at the crest.
  void placeAtSite(int fdi) {
    const phantom::Truth& truth = phantom::truth();
    const auto site = std::ranges::find(truth.implantSites, fdi, &phantom::ImplantSite::fdi);
    ASSERT_NE(site, truth.implantSites.end());
    const bool short8 = fdi == 35;
    oxaImplant* implant = doc.implants().insertImplantFromDescription(
        fdi / 10, fdi % 10,
        {.company = kSample,
         .series = "Straight",
         .diameter = "4.0",
         .length = short8 ? "8.0" : "10.0",
         .orderCode = short8 ? "SMP-ST-40-080" : "SMP-ST-40-100"},
        ImplantPlanner::Standing::ByCaller);
    ASSERT_NE(implant, nullptr);
    const ON_3dVector out(site->axis[0], site->axis[1], site->axis[2]);
    const ON_3dPoint crest(site->crest[0], site->crest[1], site->crest[2]);
    const ON_Xform pose =
        ON_Xform::Translation(crest - ON_3dPoint()) * ON_Xform::Rotation(ON_3dVector(0, 0, 1), out);
    ASSERT_TRUE(setObjectUserDataXform(&implant->mesh, pose));
    sendRemoteXForm(doc, implant->ModelObjectId(), pose, ViewType::Axial, 0, true);
    implants.push_back(implant);
  }

  /// Runs the command as the Export step's entry does, until the PDF is printed.
  bool printPlan() {
    viewed.prompts.answers.push_back(QMessageBox::Yes);  // go on with unapproved steps
    return prints.run([this] { doc.executeCommand(ExportSurgicalPlan); }).value_or(false);
  }

  GrabbedViews application{viewed};
  std::vector<oxaImplant*> implants;
};

QString number(double value) { return QString::number(value, 'g', 6); }

// Below the case's data, and the names of the three implants that stand in the CT's teeth, the
// first sheet holds one row of the table: each page that the footers count is one sheet.
/// How often a printed plan says that it was made with the sample catalogue.
std::ptrdiff_t sampleNotices(const std::string& text) {
  static const std::regex notice(
      "Planned with the sample catalogue, which is made up: its implants, "
      "sleeves and drills do not exist\\. Not for surgery\\.");
  return std::distance(std::sregex_iterator(text.begin(), text.end(), notice),
                       std::sregex_iterator());
}

TEST_F(SurgicalPlanExport, EachCountedPageIsOneSheetWithFiveImplants) {
  for (const int fdi : {31, 32, 41}) placeAtTooth(fdi);
  ASSERT_EQ(implants.size(), 5u);
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const QString pdf =
      QFileInfo(doc.storage().getGeometryFilePath()).absolutePath() + "/SurgicalPlan.pdf";
  EXPECT_EQ(printedPages(pdf), 7);
  for (int sheet = 1; sheet <= 7; ++sheet) {
    const std::string text =
        squeezed(runCommand("pdftotext -raw -f " + std::to_string(sheet) + " -l " +
                            std::to_string(sheet) + " '" + pdf.toStdString() + "' -")
                     .output);
    EXPECT_THAT(text, HasSubstr("Page: " + std::to_string(sheet) + "/7")) << text;
  }
}

TEST_F(SurgicalPlanExport, ThePrintedPlanHoldsEveryImplantAsPlannedWithItsPictures) {
  ASSERT_EQ(implants.size(), 2u);
  const QString workingFolder = QDir::currentPath();
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  // The pictures block the window while they render the views: the busy cursor says so, and is
  // gone once the plan is printed.
  EXPECT_EQ(application.underBusyCursor, std::vector<bool>(implants.size(), true));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // File choosers start there: it must not become the temporary folder that goes at the exit.
  EXPECT_EQ(QDir::currentPath(), workingFolder);

  const QString caseFolder = QFileInfo(doc.storage().getGeometryFilePath()).absolutePath();
  const QString pdf = caseFolder + "/SurgicalPlan.pdf";
  ASSERT_TRUE(QFileInfo(pdf).size() > 0) << pdf.toStdString();
  EXPECT_EQ(doc.storage().m_surgicalPlanFile, pdf);
  expectPlanFilesWhole(pdf, reportFolder() + "SurgicalPlan.html", "SurgicalPlan");
  ASSERT_EQ(shown.size(), 1u);
  const std::string text = printedText(pdf);
  EXPECT_THAT(text, HasSubstr("O'Neil <b>%2")) << text;
  // The form's patient field holds the case ID and the alias name; the footers the alias alone.
  EXPECT_THAT(text, HasSubstr("(4711) O'Neil <b>%2 NAME OF PATIENT")) << text;
  EXPECT_THAT(text, HasSubstr("Name: O'Neil <b>%2")) << text;
  EXPECT_THAT(text, testing::Not(HasSubstr("Described Case")));
  EXPECT_THAT(text, HasSubstr("Page: 3/3"));
  // One sheet to each page that the footers count: this window's pictures are nearly square.
  EXPECT_EQ(printedPages(pdf), 3);
  // Made with the sample catalogue, the plan says so on its first page and on each implant's.
  EXPECT_EQ(sampleNotices(text), 1 + std::ssize(implants)) << text;
  for (std::size_t k = 0; k < implants.size(); ++k) {
    const oxaImplant* implant = implants[k];
    // What the case stores, and what the kit's rules make of it, as the surgeon must see it.
    const std::string tooth = std::to_string(implant->getFdiNumber());
    SCOPED_TRACE(tooth);
    const std::string diameter = implant->getDiameterText();
    const std::string length = implant->getLengthText();
    EXPECT_THAT(text, HasSubstr("| POSITION " + tooth + " Manufacturer " + kSample +
                                " Implant Straight Length " + length + " Diameter " + diameter +
                                " Implant order code " + implant->getOrderCode()));
    const size_t page = text.find("| Implant Position " + tooth);
    ASSERT_NE(page, std::string::npos) << text;
    const std::string detail = text.substr(page, text.find("Page:", page) - page);
    EXPECT_THAT(detail, HasSubstr("LENGTH " + length + " DIAMETER " + diameter));
    EXPECT_THAT(detail,
                HasSubstr("SLEEVE POSITION " + number(implant->getDistSleeve()).toStdString()));
    EXPECT_THAT(detail,
                HasSubstr("DRILL LENGTH " + number(implant->getDrillLength()).toStdString()));
    EXPECT_THAT(detail, HasSubstr("H " + number(implant->getDistSleeve()).toStdString()));
    EXPECT_THAT(detail, HasSubstr("CYLINDER " + number(implant->getLengthSleeve()).toStdString()));
    EXPECT_THAT(detail, HasSubstr("IMPLANT " + length));

    // The pictures beside the page, and in it.
    const QString pictures = getTempFolder() + "/_pdf/";
    for (const QString& name :
         {QString("bigshot%1.png").arg(k + 1), QString("detail%1.png").arg(k + 1)}) {
      const QImage picture(pictures + name);
      EXPECT_FALSE(picture.isNull()) << name.toStdString();
    }
  }

  // The version is marked and locked, and the case counts the export once.
  const ON_Layer* version = session.model().getCurrentVersionLayer();
  EXPECT_EQ(attributeText(version, "export"), "true");
  EXPECT_FALSE(attributeText(version, "surgicalexportdate").isEmpty());
  EXPECT_TRUE(session.isVersionLocked());
  EXPECT_EQ(doc.exports().getExportCount(), 1);

  // Each implant's screenshot and sketch are in the printed pages, beside the logo.
  const std::string images = runCommand("pdfimages -list '" + pdf.toStdString() + "'").output;
  EXPECT_GE(std::ranges::count(images, '\n') - 2, 2 * std::ssize(implants)) << images;

  // For a look: the first detail page.
  runCommand("pdftoppm -r 60 -png -f 2 -l 2 '" + pdf.toStdString() + "' '" +
             (folder / "page").string() + "'");
  EXPECT_FALSE(QImage(qPath(folder / "page-2.png")).isNull());
  if (const char* keep = std::getenv("TL_KEEP_REPORT")) {
    QFile::copy(pdf, QString(keep) + "/SurgicalPlan.pdf");
    QFile::copy(qPath(folder / "page-2.png"), QString(keep) + "/page-2.png");
  }
}

// A picture that cannot be saved stops the plan before anything is written or marked, and the
// user learns which picture it was, where it was to go, and why it could not.
TEST_F(SurgicalPlanExport, APictureThatCannotBeSavedIsNamedWithItsPlaceAndReason) {
  IApplicationServices noWindow;  // grabs no picture
  const QString screenshot = QDir::toNativeSeparators(reportFolder() + screenshotFileName(1));
  const QString sketch = reportFolder() + sketchFileName(1);
  const struct {
    const char* picture;
    IApplicationServices* application;
    QString path;
    const char* reason;
  } failures[] = {
      {"The picture of the views at implant 36", &noWindow, screenshot, "There is no picture."},
      // Where the sketch's file would go lies a folder, which the folder's cleaning leaves.
      {"The sketch of implant 36", &application, QDir::toNativeSeparators(sketch), ""},
  };
  for (const auto& [picture, services, path, reason] : failures) {
    SCOPED_TRACE(picture);
    doc.surroundings().application = services;
    if (services == &application) {
      ASSERT_TRUE(QDir().mkpath(sketch));
    }
    viewed.prompts.shown.clear();
    viewed.prompts.answers = {QMessageBox::Yes};  // go on with unapproved steps
    doc.executeCommand(ExportSurgicalPlan);

    const auto told =
        std::ranges::find(viewed.prompts.shown,
                          QStringLiteral("The surgical plan could not be written."), &Prompt::text);
    ASSERT_NE(told, viewed.prompts.shown.end()) << viewed.prompts.text();
    const std::string why = told->informativeText.toStdString();
    const std::string lead =
        std::string(picture) + " could not be saved as " + path.toStdString() + ": ";
    const std::size_t at = why.find(lead);
    ASSERT_NE(at, std::string::npos) << why;
    // The system's reason follows.
    EXPECT_THAT(why.substr(at + lead.size()), testing::StartsWith(reason));
    EXPECT_GT(why.size(), at + lead.size()) << why;
    EXPECT_FALSE(QFile::exists(reportFolder() + "SurgicalPlan.html"));
    EXPECT_EQ(doc.exports().getExportCount(), 0);
    EXPECT_TRUE(attributeText(session.model().getCurrentVersionLayer(), "export").isEmpty());
    EXPECT_FALSE(session.isVersionLocked());
  }
  QDir(sketch).removeRecursively();
}

class PlanPatientName : public SurgicalPlanExport {};

// The public name of the case hides the patient; the plan in the surgeon's hand must not.
TEST_F(PlanPatientName, IsTheCTsPatientWithTheCaseId) {
  setDicomPatientName(getVolumeData(session.model()), "Quandt-Ålesund^Zoë^Maria");
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const std::string text = printedText(
      QFileInfo(doc.storage().getGeometryFilePath()).absolutePath() + "/SurgicalPlan.pdf");
  EXPECT_THAT(text, HasSubstr("(4711) Quandt-Ålesund Zoë Maria NAME OF PATIENT")) << text;
  EXPECT_THAT(text, HasSubstr("Name: Quandt-Ålesund Zoë Maria")) << text;
  EXPECT_THAT(text, testing::Not(HasSubstr("O'Neil")));
}

TEST_F(SurgicalPlanExport, ALockedVersionPrintsTheDayOfItsLastSaveAndAFirstExportItsOwnTime) {
  const auto lockedText = [&](const std::string& text) {
    const std::regex locked("(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d) CASE LOCKED");
    std::smatch match;
    return std::regex_search(text, match, locked) ? match[1].str() : std::string();
  };
  const auto planText = [&] {
    return printedText(QFileInfo(doc.storage().getGeometryFilePath()).absolutePath() +
                       "/SurgicalPlan.pdf");
  };
  ASSERT_TRUE(printPlan());
  const ON_Layer* version = session.model().getCurrentVersionLayer();
  // The first export locks the version: the plan gives the time of the export, to the second.
  const QString exported = attributeText(version, "surgicalexportdate");
  EXPECT_EQ(lockedText(planText()), exported.left(19).toStdString());

  // A second export of the locked version gives its last save before the lock, in local time.
  const QString saved = attributeText(version, "lastSaveDate");
  ASSERT_FALSE(saved.isEmpty());
  QDateTime stamp = QDateTime::fromString(saved.left(19), "yyyy-MM-dd hh:mm:ss");
  stamp.setTimeSpec(Qt::UTC);
  // A later export, told apart from the first to the second.
  const QDateTime later = QDateTime::currentDateTime().addSecs(90);
  doc.exports().clock = [later] { return later; };
  ASSERT_TRUE(printPlan());
  EXPECT_EQ(lockedText(planText()),
            stamp.toLocalTime().toString("yyyy-MM-dd hh:mm:ss").toStdString());
  EXPECT_NE(attributeText(version, "surgicalexportdate"), exported);
}

/// The share of a picture's pixels that are lighter than black: bone, teeth and soft tissue.
double shareLit(const QImage& picture) {
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  qint64 lit = 0;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) lit += row[x] > 40;
  }
  return grey.isNull() ? 0 : double(lit) / (double(grey.width()) * grey.height());
}

/// The share of pixels that differ between two pictures of one size; all for another size.
double shareChanged(const QImage& one, const QImage& other) {
  if (one.size() != other.size() || one.isNull()) return 1;
  const QImage a = one.convertToFormat(QImage::Format_RGB32);
  const QImage b = other.convertToFormat(QImage::Format_RGB32);
  qint64 changed = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) changed += a.pixel(x, y) != b.pixel(x, y);
  }
  return double(changed) / (double(a.width()) * a.height());
}

// The pictures zoomed the panorama with the patient's coordinates, which lie beside its unrolled
// image: black for the patient's right, and black on the screen after the printing.
class PlanPictures : public SurgicalPlanExport {};

TEST_F(PlanPictures, ShowTheJawInThePanoramaOnBothSidesAndLeaveItAsItWas) {
  PhantomArch arch;
  viewed.views.subjects.arch = &arch;
  // Where the arch puts them, on the panorama's layer: the pictures turn the slices to each
  // implant, and do not turn them back.
  for (const int fdi : {46, 47}) {
    implants.push_back(doc.implants().insertImplantFromDescription(
        fdi / 10, fdi % 10, kSampleImplant, ImplantPlanner::Standing::ByCaller));
    ASSERT_NE(implants.back(), nullptr);
  }
  doc.workflow().setStepState(Occlusion, kStepApproved);
  ASSERT_TRUE(doc.runGuiCommand(SetOPGView));
  CTarveluneView* panorama = viewed.views.getPanoramaView();
  ASSERT_NE(panorama, nullptr);
  panorama->renderView(true);
  const QImage before = panorama->getRenderWidget()->capture();
  EXPECT_GT(shareLit(before), 0.2);

  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  // The same picture and camera; only the lines of the other slices may have moved over it.
  EXPECT_LT(shareChanged(before, panorama->getRenderWidget()->capture()), 0.01)
      << "the panorama after printing";

  // Read back from the PDF by a program of its own: each implant's screenshot, whose top right
  // quarter is the panorama.
  const QString pdf =
      QFileInfo(doc.storage().getGeometryFilePath()).absolutePath() + "/SurgicalPlan.pdf";
  const std::filesystem::path pictures = folder / "pictures";
  std::filesystem::create_directories(pictures);
  runCommand("pdfimages -png '" + pdf.toStdString() + "' '" + (pictures / "p").string() + "'");
  int screenshots = 0;
  for (const auto& file : std::filesystem::directory_iterator(pictures)) {
    const QImage picture(qPath(file.path()));
    if (picture.width() < 700) continue;  // the logo, the sketches and the colour marks
    ++screenshots;
    const QImage quarter =
        picture.copy(picture.width() / 2 + 5, 0, picture.width() / 2 - 5, picture.height() / 2 - 5);
    EXPECT_GT(shareLit(quarter), 0.2) << file.path();
  }
  EXPECT_EQ(screenshots, std::ssize(implants));
  viewed.views.subjects.arch = nullptr;
}

/// The four views as they are drawn now: the 3-D view, the coronal view or the panorama, the axial
/// view and the cross-section.
std::vector<QImage> viewPictures(ViewedDocument& viewed) {
  viewed.views.planesMoved();
  awaitDelivery(viewed.doc.ui());
  std::vector<QImage> pictures;
  for (CTarveluneView* view : std::vector<CTarveluneView*>{&viewed.volume, &viewed.coronal,
                                                           &viewed.axial, &viewed.sagittal}) {
    view->renderView(true);
    pictures.push_back(view->getRenderWidget()->capture());
  }
  return pictures;
}

// The pictures turn the slices to each implant in turn and choose it: afterwards the user finds
// every view, the slices, their mode and the chosen object as they were, with the panorama open,
// the slices along the volume or along an implant.
TEST_F(PlanPictures, LeaveEveryViewTheSlicesAndTheChoiceAsTheUserLeftThem) {
  PhantomArch arch;
  viewed.views.subjects.arch = &arch;
  doc.workflow().setStepState(Occlusion, kStepApproved);
  const struct {
    const char* name;
    bool panorama;
    SliceMode mode;
  } cases[] = {{"panorama", true, kAlongSpline},
               {"along the volume", false, kAlongVolumeAxes},
               {"along 35", false, kAlongObject}};
  for (const auto& [name, panorama, mode] : cases) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(doc.runGuiCommand(SetOPGView, panorama ? kCommandOn : kCommandOff));
    ASSERT_EQ(viewed.views.getPanoramaView() != nullptr, panorama);
    // The user looked at 35 last; along it, it stays chosen, else the slices cross away from it.
    Selection& selection = doc.selection();
    selection.activateImplant(implants[0], true, false);
    if (mode != kAlongObject) selection.deactivate();
    if (!panorama) doc.sliceViews().setSliceViewMode(mode);
    if (mode != kAlongObject) {
      doc.sliceViews().moveSlicesThroughPoint(ViewedDocument::kPhantomCentre, ViewType::Axial,
                                              true);
    }
    ASSERT_EQ(session.options().m_nSliceViewMode, mode);
    // The panorama at a layer toward the cheek, which the pictures pass through the implants.
    CTarveluneView* const shown = viewed.views.getPanoramaView();
    const int layer = oxaImageReslice::kSliceOnCurve - 40;
    if (shown) shown->setSliceNumber(layer);
    oxaPolyData* const chosen = selection.getExplicitlyActiveObject();
    const std::vector<QImage> before = viewPictures(viewed);

    ASSERT_TRUE(printPlan()) << viewed.prompts.text();
    if (shown) {
      EXPECT_EQ(shown->getImageViewer()->getCurrentSlice(), layer);
    }
    EXPECT_EQ(session.options().m_nSliceViewMode, mode);
    EXPECT_EQ(selection.getExplicitlyActiveObject(), chosen);
    EXPECT_EQ(selection.getActiveImplant(), implants[0]);
    const std::vector<QImage> after = viewPictures(viewed);
    for (std::size_t k = 0; k < before.size(); ++k) {
      EXPECT_LT(shareChanged(before[k], after[k]), 0.01) << "view " << k;
    }
  }
  viewed.views.subjects.arch = nullptr;
}

TEST_F(SurgicalPlanExport, TheTravexPlanSettlesAKitsSleeveLengthBeforeItPrintsAndLocks) {
  doc.account().edition = Edition(2);
  setIntAttribute(implants[0], oxaSurgicalKit::Straumann_Kit, "SurgicalKitEnum");
  implants[0]->setLengthSleeve(6);
  session.model().setCaseAttribute("O'Neil <b>%2", "PatientID", true);
  ASSERT_TRUE(doc.sliceViews().setSliceViewMode(kAlongVolumeAxes));
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  // The pictures turned the slices along each implant; the user finds them as they were left.
  EXPECT_EQ(session.options().m_nSliceViewMode, kAlongVolumeAxes);
  const std::string messages = viewed.prompts.text();
  const std::regex told("Length of sleeve not equal to the required value 5");
  EXPECT_EQ(std::distance(std::sregex_iterator(messages.begin(), messages.end(), told),
                          std::sregex_iterator()),
            1)
      << messages;
  EXPECT_EQ(implants[0]->getLengthSleeve(), 5);

  const QString pdf = doc.storage().m_surgicalPlanFile;
  EXPECT_THAT(runCommand("pdfinfo '" + pdf.toStdString() + "'").output,
              testing::ContainsRegex("Pages: +3\n"));
  const std::string text = printedText(pdf);
  EXPECT_THAT(text, HasSubstr("(4711) O'Neil <b>%2")) << text;
  // The summary and the detail page of the implant at 35, the second, say the same.
  EXPECT_THAT(text, HasSubstr("2 | POSITION 35")) << text;
  EXPECT_THAT(text, testing::Not(HasSubstr("length 6"))) << text;
  EXPECT_THAT(text, HasSubstr("Sleeve length 5 Sleeve diameter")) << text;
  EXPECT_THAT(text, HasSubstr("SLEEVE length 5 SLEEVE diameter")) << text;
  EXPECT_TRUE(session.isVersionLocked());
  const QString pictures = reportFolder();
  for (const char* name : {"bigshot1.png", "bigshot2.png", "detail1.png", "detail2.png"})
    EXPECT_FALSE(QImage(pictures + name).isNull()) << name;
  EXPECT_EQ(doc.exports().getExportCount(), 1);

  // The case as saved holds the settled length.
  oxaDocument saved;
  QString error;
  ASSERT_TRUE(loadGeometryFile(saved, doc.storage().getGeometryFilePath(),
                               {viewed.prompts, &catalogue}, error))
      << error.toStdString();
  const auto savedImplants = getImplants(saved, Scope::CurrentVersion);
  const auto at35 = std::ranges::find_if(
      savedImplants, [](const oxaImplant* implant) { return implant->getFdiNumber() == 35; });
  ASSERT_NE(at35, savedImplants.end());
  EXPECT_EQ((*at35)->getLengthSleeve(), 5);
}

// The surgeon drills by the printed plan and the lab makes the template from the CAD data
// exported after it, in the version the plan locked: both must hold the kit's sleeve length.
TEST_F(SurgicalPlanExport, ThePrintedPlanAndTheLaterCadDataHoldTheKitsSleeveLength) {
  oxaImplant* implant = implants[0];
  setIntAttribute(implant, oxaSurgicalKit::Straumann_Kit, "SurgicalKitEnum");
  implant->setLengthSleeve(6);
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const auto toldOfTheLength = [this] {
    return std::ranges::count_if(viewed.prompts.shown, [](const auto& shown) {
      return shown.text.contains("required value 5 of Straumann");
    });
  };
  EXPECT_EQ(toldOfTheLength(), 1) << viewed.prompts.text();
  ASSERT_TRUE(session.isVersionLocked());
  const std::string text = printedText(doc.storage().m_surgicalPlanFile);

  viewed.prompts.files = {{qPath(folder / "cad")}};
  ASSERT_TRUE(QDir().mkpath(qPath(folder / "cad")));
  ASSERT_TRUE(doc.exports().exportStentStl(false)) << viewed.prompts.text();
  EXPECT_EQ(toldOfTheLength(), 1) << "the CAD export found another length to set";
  EXPECT_EQ(implant->getLengthSleeve(), 5);

  const std::string tooth = std::to_string(implant->getFdiNumber());
  const size_t page = text.find("| Implant Position " + tooth);
  ASSERT_NE(page, std::string::npos) << text;
  const std::string detail = text.substr(page, text.find("Page:", page) - page);
  const std::string sleeve = number(implant->getLengthSleeve()).toStdString();
  const std::string position = number(implant->getDistSleeve()).toStdString();
  EXPECT_THAT(detail, HasSubstr("SLEEVE HEIGHT " + sleeve)) << detail;
  EXPECT_THAT(detail, HasSubstr("SLEEVE POSITION " + position)) << detail;
  // The check adds implant, sleeve position, sleeve and handle up to the drill's length.
  EXPECT_THAT(detail, HasSubstr(" + " + position + " + " + sleeve + " + ")) << detail;
  EXPECT_THAT(detail, HasSubstr("DRILL LENGTH " + number(implant->getDrillLength()).toStdString()));
  EXPECT_FALSE(session.isModified());
}

TEST_F(SurgicalPlanExport, AScanWithoutADatePrintsNoBlankScanDate) {
  setAttribute(getVolumeData(session.model()), "", "DicomDate");
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const std::string text = printedText(doc.storage().m_surgicalPlanFile);
  EXPECT_THAT(text, testing::Not(HasSubstr("Scandate:"))) << text;
  EXPECT_THAT(text, HasSubstr("Version: " + std::to_string(session.getActiveVersionIndex())))
      << text;
  // Its field says so, where an empty one would wait to be filled in.
  EXPECT_THAT(text, HasSubstr("unknown")) << text;
}

TEST_F(SurgicalPlanExport, TheTravexPlansPagesFollowItsLayout) {
  doc.account().edition = Edition(2);
  const auto pages = [&] {
    EXPECT_TRUE(printPlan()) << viewed.prompts.text();
    // Open the version again for the next plan's implants.
    doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
    return printedPages(doc.storage().m_surgicalPlanFile);
  };
  // Two implants on the first summary page, a third on a second: two summaries and three details.
  placeAtTooth(46);
  EXPECT_EQ(pages(), 5);
  // Made with the sample catalogue, it says so on its first page and on each implant's.
  const std::string text = printedText(doc.storage().m_surgicalPlanFile);
  EXPECT_EQ(sampleNotices(text), 1 + std::ssize(implants)) << text;
  // All on the Tandel kit; 47 and 44 stand in the CT's teeth and are named above the first summary
  // page's list, which holds fewer, the rest on a second.
  placeAtTooth(47);
  placeAtTooth(44);
  for (oxaImplant* implant : implants)
    setIntAttribute(implant, oxaSurgicalKit::Travex_Tandel, "SurgicalKitEnum");
  EXPECT_EQ(pages(), 7);
  // Without implants, the summary alone.
  for (const oxaImplant* implant : implants)
    ASSERT_TRUE(doc.implants().deleteImplantAtPosition(implant->quadrant, implant->position));
  implants.clear();
  EXPECT_EQ(pages(), 1);
}

TEST_F(SurgicalPlanExport, TheTravexPlanNamesEachImplantsKitAndSleeveByItsTable) {
  addImplant("Pif", "Fixation Pin", "PIF-FP-20-100", 2.0, 10.0);
  sql("UPDATE implant SET is_fixation_pin = 1 WHERE order_code = 'PIF-FP-20-100'");
  open();
  doc.account().edition = Edition(2);
  placeAtTooth(46);
  placeAtTooth(44);
  // Where the phantom's 47 stands: the tables alone are looked at.
  oxaImplant* pin = doc.implants().insertImplantFromDescription(4, 7,
                                                                {.company = "Pif",
                                                                 .series = "Fixation Pin",
                                                                 .diameter = "2.0",
                                                                 .length = "10.0",
                                                                 .orderCode = "PIF-FP-20-100"},
                                                                ImplantPlanner::Standing::ByCaller);
  ASSERT_NE(pin, nullptr);
  ASSERT_TRUE(pin->isPifFixationPin());
  const struct {
    const char* series;
    int kit;
    double sleeveLength;
  } cases[] = {
      {"FENWA 4.1", 20, 4.4996},  // rounds to 4.5 mm
      {"CCS 4.1", 20, 7.5},
      {"Fenwa 4.1", 54, 4.4994},  // neither the maker's spelling nor a length of the kit
      {"CCN 3.5", 54, 4.5},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    implants[k]->setSeries(cases[k].series);
    setIntAttribute(implants[k], cases[k].kit, "SurgicalKitEnum");
    implants[k]->setLengthSleeve(cases[k].sleeveLength);
  }
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const std::string text = printedText(doc.storage().m_surgicalPlanFile);
  // An implant's list item on the summary pages, from its heading to the next one.
  std::string upper = text;
  std::ranges::transform(upper, upper.begin(), [](unsigned char c) { return std::toupper(c); });
  const auto item = [&](const std::string& heading) {
    const size_t from = upper.find("| " + heading + " ");
    if (from == std::string::npos) return std::string();
    return text.substr(from, upper.find(" | ", from + heading.size()) - from);
  };
  EXPECT_THAT(item("POSITION 35"), HasSubstr("Kit order code TX-P101")) << text;
  EXPECT_THAT(item("POSITION 35"), HasSubstr("Sleeve order code TX-H441")) << text;
  EXPECT_THAT(item("POSITION 36"), HasSubstr("Kit order code TX-P104")) << text;
  EXPECT_THAT(item("POSITION 36"), HasSubstr("Sleeve order code TX-H471")) << text;
  const std::string neither = item("POSITION 46");
  ASSERT_THAT(neither, HasSubstr("Fenwa 4.1")) << text;
  EXPECT_THAT(neither, testing::Not(HasSubstr("Kit name"))) << text;
  EXPECT_THAT(neither, testing::Not(HasSubstr("Sleeve name"))) << text;
  EXPECT_THAT(item("POSITION 44"), HasSubstr("Kit order code TX-P105")) << text;
  EXPECT_THAT(item("POSITION 44"), HasSubstr("Sleeve order code TX-H340")) << text;
  // pdftotext reads the printed "fi" as one letter.
  EXPECT_THAT(item("FIXATION PIN"), HasSubstr("Sleeve order code TX-H120")) << text;
}

// The printed pictures as pdfimages lists them: on which page, and how wide and high on the sheet
// in millimetres, each by its size in pixels.
struct PrintedPicture {
  int page = 0, width = 0, height = 0;
  double widthMm = 0, heightMm = 0;
};

std::vector<PrintedPicture> printedPictures(const QString& pdf) {
  const std::string list = runCommand("pdfimages -list '" + pdf.toStdString() + "'").output;
  std::vector<PrintedPicture> pictures;
  const std::regex row("^ *(\\d+) +\\d+ +image +(\\d+) +(\\d+) +(?:\\S+ +){7}(\\d+) +(\\d+)");
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (!std::regex_search(line, found, row)) continue;
    PrintedPicture picture{std::stoi(found[1]), std::stoi(found[2]), std::stoi(found[3])};
    picture.widthMm = picture.width * 25.4 / std::stod(found[4]);
    picture.heightMm = picture.height * 25.4 / std::stod(found[5]);
    pictures.push_back(picture);
  }
  return pictures;
}

// The narrow-sleeve kit's note wraps within its cell, so that its implant's page keeps the sketch
// beside the table and the views' picture nearly at the size of the other implant's: only the
// note's lines are taken from it.
class PlanPages : public SurgicalPlanExport {};

TEST_F(PlanPages, TheTravexNarrowSleeveNoteWrapsAndLeavesThePicturesTheirSize) {
  doc.account().edition = Edition(2);
  setIntAttribute(implants[0], 54, "SurgicalKitEnum");
  setIntAttribute(implants[1], 20, "SurgicalKitEnum");
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const QString pdf = doc.storage().m_surgicalPlanFile;
  keepOutput(pdf.toStdString(), "plans/travex-narrow-sleeve.pdf");
  // pdftotext reads the printed "fi" as one letter.
  ASSERT_THAT(printedText(pdf), testing::ContainsRegex("Note Narrow sleeve kit does not include a "
                                                       "ratchet and .+xation pins"));
  const std::string layout = runCommand("pdftotext -layout '" + pdf.toStdString() + "' -").output;
  const size_t note = layout.find("Narrow sleeve kit");
  ASSERT_NE(note, std::string::npos);
  const size_t pageStart = layout.rfind('\f', note) + 1;
  const std::string noteLine = layout.substr(note, layout.find('\n', note) - note);
  EXPECT_THAT(noteLine, testing::Not(HasSubstr("pins"))) << layout;
  // The sketch's caption stands beside the table, above the note.
  const std::regex sketchCaption("Screenshot(?!s)");
  std::smatch caption;
  const std::string beforeNote = layout.substr(pageStart, note - pageStart);
  EXPECT_TRUE(std::regex_search(beforeNote, caption, sketchCaption)) << layout;

  // Each implant's picture of the views and its sketch, known by their pixels.
  const QString folder = reportFolder();
  const std::vector<PrintedPicture> printed = printedPictures(pdf);
  const std::string list = runCommand("pdfimages -list '" + pdf.toStdString() + "'").output;
  std::map<std::string, std::vector<PrintedPicture>> found;
  for (const char* kind : {"bigshot", "detail"}) {
    for (const int ordinal : {1, 2}) {
      const QImage picture(folder + kind + QString::number(ordinal) + ".png");
      ASSERT_FALSE(picture.isNull());
      auto& ofKind = found[kind];
      const auto at = std::ranges::find_if(printed, [&](const PrintedPicture& p) {
        return p.width == picture.width() && p.height == picture.height() &&
               std::ranges::none_of(ofKind,
                                    [&](const PrintedPicture& f) { return f.page == p.page; });
      });
      ASSERT_NE(at, printed.end()) << kind << ordinal << '\n' << list;
      ofKind.push_back(*at);
    }
  }
  // The narrow-sleeve implant is the second by its tooth: on the last page.
  const auto& [views, narrowViews] = std::pair{found["bigshot"][0], found["bigshot"][1]};
  const auto& [sketch, narrowSketch] = std::pair{found["detail"][0], found["detail"][1]};
  ASSERT_EQ(narrowViews.page, 3) << list;
  EXPECT_EQ(narrowSketch.page, 3) << list;
  EXPECT_NEAR(narrowSketch.widthMm, sketch.widthMm, 0.5) << list;
  EXPECT_NEAR(narrowSketch.heightMm, sketch.heightMm, 0.5) << list;
  EXPECT_GT(narrowViews.heightMm, 0.9 * views.heightMm) << list;
  EXPECT_GT(narrowViews.widthMm, 0.9 * views.widthMm) << list;
}

TEST_F(SurgicalPlanExport, TheTandelPlanPrintsEachImplantsDrillTableAsTheCatalogueListsIt) {
  // A made-up sequence: the maker's drill codes are not ours to give.
  ResourceCatalogues lists;
  lists.loadLookupTable(R"([{"id": "SMP-ST-40-100-TEST-MUA", "drill": "TEST-D1;;TEST-D2;"}])", "id",
                        "drill");
  lists.loadLookupTable(R"([{"id": "TEST-MUA", "Description": "Test abutment <straight>"},
                            {"id": "TEST-D1", "Description": "Test pilot drill"},
                            {"id": "TEST-D2", "Description": "Test twist drill"}])",
                        "id", "Description");
  environment.resourceCatalogues = &lists;
  doc.account().edition = Edition(2);
  for (oxaImplant* implant : implants) {
    setIntAttribute(implant, oxaSurgicalKit::Travex_Tandel, "SurgicalKitEnum");
    implant->setOrderCodeAbutment("TEST-MUA");
  }
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const std::string text = printedText(doc.storage().m_surgicalPlanFile);
  const size_t page = text.find("| Implant Position 36");
  ASSERT_NE(page, std::string::npos) << text;
  // The implant, its abutment, then the drills in the list's order, each with its box.
  EXPECT_THAT(
      text.substr(page),
      testing::ContainsRegex("implant SMP-ST-40-100 SMP-ST-40-100 Multi-Unit Abutment "
                             "TEST-MUA Test abutment <straight> \\S+ TEST-D1 Test pilot drill "
                             "\\S+ TEST-D2 Test twist drill"))
      << text;
  // The 8 mm implant at 35 has no sequence in the catalogue, and no table.
  const size_t other = text.find("| Implant Position 35");
  ASSERT_NE(other, std::string::npos) << text;
  EXPECT_THAT(text.substr(other, text.find("Page:", other) - other),
              testing::Not(HasSubstr("Multi-Unit Abutment")));
}

// The phantom's left canal drawn with nine of its points, and the implant at 36 moved to reach
// into it. Wherever the surgeon is asked or the plan is printed, the implant, the canal and how
// far it reaches in are named; a plan clear of the canals says nothing of them.
class PlanNerveWarnings : public SurgicalPlanExport {
 protected:
  PlanNerveWarnings() {
    const phantom::Truth& truth = phantom::truth();
    oxaNerve* nerve = doc.nerves().getNerve(0);
    for (std::size_t i = 0; i < truth.leftCanal.size(); i += 1 + truth.leftCanal.size() / 8)
      nerve->addMarkerPoint(point(truth.leftCanal[i]), true, false);
    const auto site = std::ranges::find(truth.implantSites, 36, &phantom::ImplantSite::fdi);
    axis = (point(site->axis) - Point3d()).normalized();
    const Point3d crest = point(site->crest);
    const auto offAxis = [&](const phantom::Point& p) {
      return (point(p) - crest - dot(point(p) - crest, axis) * axis).length();
    };
    const auto nearest = std::ranges::min_element(truth.leftCanal, {}, offAxis);
    onCanal = point(*nearest);
    across = cross(axis, point(nearest[1]) - point(nearest[-1])).normalized();
  }

  static Point3d point(const phantom::Point& p) { return {p[0], p[1], p[2]}; }

  oxaImplant& at36() const { return *implants[1]; }

  void moveShoulderTo(const Point3d& shoulder) {
    const ON_Xform pose = ON_Xform::Translation({shoulder.x(), shoulder.y(), shoulder.z()}) *
                          ON_Xform::Rotation({0, 0, 1}, {axis.x(), axis.y(), axis.z()}, {0, 0, 0});
    ASSERT_TRUE(setObjectUserDataXform(&at36().mesh, pose));
    sendRemoteXForm(doc, at36().ModelObjectId(), pose, ViewType::Axial, 0, false);
  }

  /// How far the phantom's own canal, as wide as the drawn tube, reaches into the solid cylinder
  /// about the implant's axis from `from` down to `depth`: sampled along its centre line.
  double reachInto(const Point3d& top, double depth, double radius) const {
    double nearest = 1e9;
    const auto& line = phantom::truth().leftCanal;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      for (int k = 0; k < 100; ++k) {
        const Point3d p = point(line[i]) + (point(line[i + 1]) - point(line[i])) * (k / 100.0);
        const double down = dot(top - p, axis);
        const double side = (p - top + down * axis).length();
        const double outside = std::hypot(down < 0 ? -down : std::max(0.0, down - depth),
                                          std::max(0.0, side - radius));
        nearest = std::min(nearest, outside);
      }
    }
    return oxaNerve::kTubeRadius - nearest;
  }

  /// The millimetres that the sentence naming implant 36 and the left nerve gives, or none. Where
  /// the zone takes in the canal's middle, the sentence says so and gives the least reach.
  static std::optional<double> namedReach(const std::string& text, const std::string& way,
                                          bool middle = false) {
    const std::regex sentence(
        "Implant 36: its " + way +
        (middle
             ? " reaches the middle of the canal of the left nerve, ([0-9.]+) mm or more into it\\."
             : " reaches ([0-9.]+) mm into the canal of the left nerve\\."));
    std::smatch match;
    if (!std::regex_search(text, match, sentence)) return std::nullopt;
    return std::stod(match[1]);
  }

  const Prompt* promptContaining(const char* words) const {
    for (const Prompt& prompt : viewed.prompts.shown)
      if (prompt.text.contains(words)) return &prompt;
    return nullptr;
  }

  Vec3d axis, across;
  Point3d onCanal;
};

TEST_F(PlanNerveWarnings, TheApprovalThePrintQuestionAndThePlanNameTheImplantTheCanalAndHowFar) {
  const double radius = at36().getDiameter() / 2 + at36().getThickSafetyCylinder();
  const double depth = at36().getLength() + at36().getThickSafetyCylinder();
  const struct {
    const char* way;
    double sleeveDistance;
    Point3d shoulder;
    Point3d top;
    double depth;
    bool middle;  ///< The canal's centre line runs through the zone.
  } cases[] = {
      // Beside the implant's middle, its wall 0.6 mm inside the safety cylinder.
      {"safety cylinder", 2, onCanal + 5 * axis + (radius + oxaNerve::kTubeRadius - 0.6) * across,
       onCanal + 5 * axis + (radius + oxaNerve::kTubeRadius - 0.6) * across, depth, false},
      // The implant 2 mm below the canal's wall, the sleeve 8 mm over its shoulder: the drill
      // passes through the canal on its way down.
      {"drill path", 8, onCanal - (oxaNerve::kTubeRadius + 2) * axis,
       onCanal - (oxaNerve::kTubeRadius + 2) * axis + 8 * axis, 8, true},
      // The implant itself through the canal: no depth in millimetres may make it look shallow.
      {"safety cylinder", 2, onCanal + 3 * axis, onCanal + 3 * axis, depth, true},
  };
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    if (round++ > 0) {
      doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
      doc.workflow().setStepState(Implants, kStepOpen);
      viewed.prompts.shown.clear();
    }
    at36().setDistSleeve(c.sleeveDistance);
    moveShoulderTo(c.shoulder);
    const double expected = reachInto(c.top, c.depth, radius);
    ASSERT_GT(expected, 0.3);

    // Leaving the implant step: the question says what approving would lock in, and No is its
    // default.
    viewed.prompts.answers.push_back(QMessageBox::No);
    EXPECT_FALSE(askStepApproval(doc, Implants, true));
    const Prompt* approval = promptContaining("'Implants' approved?");
    ASSERT_TRUE(approval) << viewed.prompts.text();
    const auto approvalReach = namedReach(approval->text.toStdString(), c.way, c.middle);
    ASSERT_TRUE(approvalReach) << approval->text.toStdString();
    EXPECT_NEAR(*approvalReach, expected, 0.15);
    EXPECT_EQ(approval->defaultButton, QMessageBox::No);
    EXPECT_FALSE(namedReach(approval->text.toStdString(), "safety cylinder") &&
                 namedReach(approval->text.toStdString(), "drill path"));

    // Printing: the question before it, and the plan's first page and the implant's own.
    ASSERT_TRUE(printPlan()) << viewed.prompts.text();
    const Prompt* print = promptContaining("proceed anyway?");
    ASSERT_TRUE(print) << viewed.prompts.text();
    EXPECT_TRUE(namedReach(print->text.toStdString(), c.way, c.middle))
        << print->text.toStdString();
    EXPECT_EQ(print->defaultButton, QMessageBox::No);
    const std::string text = printedText(doc.storage().m_surgicalPlanFile);
    // The warning takes room from the picture, not a sheet of its own for the footer.
    EXPECT_EQ(printedPages(doc.storage().m_surgicalPlanFile), 3);
    if (const char* keep = std::getenv("TL_KEEP_REPORT")) {
      QFile::copy(doc.storage().m_surgicalPlanFile,
                  QString("%1/SurgicalPlan-nerve-%2.pdf").arg(keep).arg(round));
    }
    const std::regex sentence("Implant 36: its " + std::string(c.way) + " reaches");
    EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), sentence),
                            std::sregex_iterator()),
              2)
        << text;
    const size_t page = text.find("| Implant Position 36");
    ASSERT_NE(page, std::string::npos) << text;
    const auto printedReach = namedReach(text.substr(page), c.way, c.middle);
    ASSERT_TRUE(printedReach) << text;
    EXPECT_NEAR(*printedReach, expected, 0.15);
    const size_t other = text.find("| Implant Position 35");
    ASSERT_NE(other, std::string::npos);
    EXPECT_THAT(text.substr(other, text.find("Page:", other) - other),
                testing::Not(HasSubstr("canal")));
  }
}

// The drilling plan of the six-legged device takes the same sentences for its first page and for
// the sleeve of the implant that reaches in, and none for the others.
TEST_F(PlanNerveWarnings, TheDrillingPlanNamesTheImplantThatReachesIntoTheCanal) {
  at36().setDistSleeve(8);
  moveShoulderTo(onCanal - (oxaNerve::kTubeRadius + 2) * axis);
  const X1PlanCase plan = gatherX1PlanCase(doc);
  EXPECT_THAT(plan.warnings.join(' ').toStdString(),
              HasSubstr("Implant 36: its drill path reaches"));
  ASSERT_EQ(plan.implants.size(), implants.size());
  for (const X1PlanObject& implant : plan.implants) {
    SCOPED_TRACE(implant.number);
    const std::string said = implant.warnings.join(' ').toStdString();
    if (implant.implant == &at36()) {
      EXPECT_THAT(said, HasSubstr("Implant 36: its drill path reaches"));
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

TEST_F(PlanNerveWarnings, APlanClearOfTheCanalsSaysNothingOfThem) {
  ASSERT_TRUE(doc.nerves().contactsNow().empty());
  viewed.prompts.answers.push_back(QMessageBox::Yes);
  EXPECT_TRUE(askStepApproval(doc, Implants, true));
  EXPECT_THAT(viewed.prompts.text(), testing::Not(HasSubstr("canal")));
  EXPECT_EQ(viewed.prompts.shown.back().defaultButton, QMessageBox::NoButton);
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  EXPECT_THAT(viewed.prompts.text(), testing::Not(HasSubstr("canal")));
  const std::string text = printedText(doc.storage().m_surgicalPlanFile);
  EXPECT_THAT(text, testing::Not(testing::ContainsRegex("[Nn]erve|canal"))) << text;
  EXPECT_THAT(text, HasSubstr("Page: 3/3"));
}

// Where the tracking could not follow a canal, the stretch stays with the nerve: the plan's first
// page lists it, and the case read back still has it.
TEST_F(PlanNerveWarnings, ThePlanListsTheStretchesWhereACanalsCourseIsAGuess) {
  oxaNerve* nerve = doc.nerves().getNerve(0);
  const std::vector<Point3d> markers = nerve->markerPositions();
  ASSERT_GT(markers.size(), 3u);
  nerve->setUncertainStretches({{markers[1], markers[2], 7.25}});
  ASSERT_TRUE(doc.storage().saveCase(true, false, false)) << viewed.prompts.text();
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const QString pdf = doc.storage().m_surgicalPlanFile;
  const std::string text = printedText(pdf);
  const std::string first = text.substr(0, text.find("Page:"));
  EXPECT_THAT(first, testing::ContainsRegex("Left nerve: over 7.3 mm from \\([-0-9., ]+\\) to "
                                            "\\([-0-9., ]+\\) the canal could not be told"))
      << text;
  EXPECT_THAT(first, HasSubstr("its course there is a guess.")) << text;
  keepOutput(pdf.toStdString(), "SurgicalPlan-uncertain-canal.pdf");

  CTarveluneDoc reopened(viewed.prompts);
  ASSERT_TRUE(reopened.storage().openCase(session.getFilePath())) << viewed.prompts.text();
  const oxaNerve* read = reopened.nerves().findNerve(0);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->uncertainStretches().size(), 1u);
  EXPECT_LT(distanceBetween(read->uncertainStretches()[0].from, markers[1]), 1e-9);
  EXPECT_EQ(read->uncertainStretches()[0].length, 7.25);
  EXPECT_EQ(reopened.nerves().uncertainCanalTexts().size(), 1);
}

// Every plan that measures the implants against the canals says where a canal's course is a guess,
// in the same words: the surgical plan of each edition, the FQ plans and the drilling plan. Here
// the whole canal is a guess, and the implant at 36 is told that it comes nearest there.
TEST_F(PlanNerveWarnings, EveryPlanSaysWhereACanalsCourseIsAGuess) {
  oxaNerve* nerve = doc.nerves().getNerve(0);
  const std::vector<Point3d> markers = nerve->markerPositions();
  nerve->setUncertainStretches({{markers.front(), markers.back(), 60}});
  // What the FQ plans and the drilling plan need besides the implants: the bite spline, and the
  // lower jaw's brick of each.
  ASSERT_TRUE(doc.anatomy().applyRemoteBiteSpline("LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 "));
  for (const char* name : {kFaltrumReferenceName, kReferenceBrickNames.lower}) {
    oxaPolyData* brick = addMesh(session.model(), name, tetrahedron(3));
    setObjectUserDataXform(brick, ON_Xform::Translation({0, -30, -12}));
  }
  ASSERT_TRUE(doc.storage().saveCase(true, false, false)) << viewed.prompts.text();
  const Edition standard = doc.account().edition;
  const struct {
    const char* plan;
    Edition edition;
    std::function<bool()> print;
    QString CaseStorage::*pdf;
  } plans[] = {
      {"surgical plan", standard, [&] { return printPlan(); }, &CaseStorage::m_surgicalPlanFile},
      {"Travex plan", Edition(2), [&] { return printPlan(); }, &CaseStorage::m_surgicalPlanFile},
      {"FQ surgical plan", Edition(8),
       [&] {
         return prints.run([&] { EXPECT_TRUE(doc.exports().exportFqPlan(true)); }).value_or(false);
       },
       &CaseStorage::m_surgicalPlanFile},
      {"FQ milling coordinates", Edition(8),
       [&] {
         viewed.prompts.answers.push_back(QMessageBox::Yes);  // the brick's position is right
         return prints.run([&] { EXPECT_TRUE(doc.exports().exportFqPlan(false)); }).value_or(false);
       },
       &CaseStorage::m_x1PlanFile},
      {"drilling plan", standard,
       [&] {
         viewed.prompts.answers.push_back(QMessageBox::Yes);  // the brick's position is right
         return prints.run([&] { EXPECT_TRUE(doc.exports().exportX1DrillingPlan({0})); })
             .value_or(false);
       },
       &CaseStorage::m_x1PlanFile},
  };
  for (const auto& plan : plans) {
    SCOPED_TRACE(plan.plan);
    doc.account().edition = plan.edition;
    doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
    doc.objects().setJawBrickLocked(false, kLowerJaw);
    doc.storage().*plan.pdf = QString();
    ASSERT_TRUE(plan.print()) << viewed.prompts.text();
    const QString pdf = doc.storage().*plan.pdf;
    const std::string text = printedText(pdf);
    std::string name = plan.plan;
    std::ranges::replace(name, ' ', '-');
    keepOutput(pdf.toStdString(), "plans/guessed-canal/" + name + ".pdf");
    EXPECT_THAT(text, testing::ContainsRegex("Left nerve: over 60.0 mm from \\([-0-9., ]+\\) to "
                                             "\\([-0-9., ]+\\) the canal could not be told from "
                                             "the bone; its course there is a guess\\."))
        << text;
    EXPECT_THAT(text, HasSubstr("Implant 36: the canal of the left nerve comes nearest to it "
                                "where its course is a guess, not found in the CT; it may run "
                                "nearer than"))
        << text;
  }
}

// A canal whose every stretch is a guess comes nearest to the implant beside it on that guess:
// its approval and its page in the plan say that the canal may run nearer than it seems.
TEST_F(PlanNerveWarnings, AnImplantBesideAGuessedCourseIsToldOfIt) {
  oxaNerve* nerve = doc.nerves().getNerve(0);
  const std::vector<Point3d> markers = nerve->markerPositions();
  nerve->setUncertainStretches({{markers.front(), markers.back(), 60}});
  viewed.prompts.answers.push_back(QMessageBox::Yes);
  EXPECT_TRUE(askStepApproval(doc, Implants, true));
  EXPECT_THAT(viewed.prompts.text(), HasSubstr("Implant 36: the canal of the left nerve comes "
                                               "nearest to it where its course is a guess"));
  EXPECT_EQ(viewed.prompts.shown.back().defaultButton, QMessageBox::No);
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const std::string text = printedText(doc.storage().m_surgicalPlanFile);
  EXPECT_THAT(text,
              testing::ContainsRegex("Implant 36: the canal of the left nerve comes[[:space:]]+"
                                     "nearest to it where its course is a guess"))
      << text;
}

TEST_F(PlanNerveWarnings, APlanWithoutImplantsIsAskedForBeforeItLocksTheVersion) {
  for (const oxaImplant* implant : implants)
    ASSERT_TRUE(doc.implants().deleteImplantAtPosition(implant->quadrant, implant->position));
  implants.clear();
  const QString folder = reportFolder();
  QFile::remove(folder + "SurgicalPlan.html");
  // Declined: nothing is written, marked or locked.
  viewed.prompts.answers.push_back(QMessageBox::No);
  doc.executeCommand(ExportSurgicalPlan);
  const Prompt* asked = promptContaining("This version has no implants");
  ASSERT_TRUE(asked) << viewed.prompts.text();
  EXPECT_EQ(asked->defaultButton, QMessageBox::No);
  EXPECT_FALSE(QFile::exists(folder + "SurgicalPlan.html"));
  EXPECT_FALSE(session.isVersionLocked());
  EXPECT_EQ(doc.exports().getExportCount(), 0);
  // Wanted all the same: the plan of no implants, one page.
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  EXPECT_EQ(printedPages(doc.storage().m_surgicalPlanFile), 1);
  EXPECT_TRUE(session.isVersionLocked());
}

// The template computed for implants at 46 and 36 with wires from 47 to 34: the support of 36
// hangs on nothing and is left out. The plan must not state a sleeve that the printed template
// lacks, nor a drill length counted from it.
class PlanOfATemplateWithoutASleeve : public SurgicalPlanExport {
 protected:
  PlanOfATemplateWithoutASleeve() {
    doc.account().settings.cf602Flag = true;
    EXPECT_TRUE(doc.implants().deleteImplantAtPosition(3, 5));
    implants.erase(implants.begin());
    placeAtSite(46);
    phantom::ScanOptions options;
    options.scanToVolume = phantom::Pose{};
    options.triangles = 20'000;
    scan = meshOf(phantom::makeScan(options));
    doc.objects().addPolyData(meshToPolyData(&scan), getModelObjectName(session.currentJaw()));
  }

  /// Clicks on the scan from the cheek (1) or the tongue (-1) at the tooth; over the gap of 46 the
  /// wire passes through the wall of its sleeve support, beside the sleeve's middle.
  void click(int fdi, int side) {
    double along = 0;
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (tooth.fdi == fdi) along = phantom::toArch(tooth.neck[0], tooth.neck[1]).along;
    }
    const auto outward = phantom::archFrame(along).outward;
    const Vec3d normal{side * outward.x(), side * outward.y(), side * outward.z()};
    if (fdi == 46) {
      const oxaImplant& implant = *implants.back();
      const ON_3dPoint middle = implant.getPlacement() * ON_3dPoint(0, 0, 8.5);
      const Point3d beside = Point3d(middle.x, middle.y, middle.z) + 3.5 * normal;
      EXPECT_EQ(
          doc.templateWorkflow().placePick({ON_nil_uuid, beside, normal, beside, normal}, false),
          PickOutcome::Added);
      return;
    }
    const auto start = phantom::fromArch({along, 14.0 * side}, -3.5);
    const Vec3f direction(float(-normal.x()), float(-normal.y()), float(-normal.z()));
    const auto hit = findNearestForwardHit(
        scan, Point3f(float(start.x()), float(start.y()), float(start.z())), direction);
    ASSERT_TRUE(hit) << fdi;
    EXPECT_EQ(
        doc.templateWorkflow().picked(Point3d((*hit)[0], (*hit)[1], (*hit)[2]), normal, false),
        PickOutcome::Added);
  }

  void computeTemplate() {
    doc.runGuiCommand(StentDesign, kCommandOn);
    for (const auto& [wire, side] : {std::pair{StentBuccalWire, 1}, {StentLingualWire, -1}}) {
      doc.runGuiCommand(wire, kCommandOn);
      for (const int fdi : {47, 46, 45, 44, 43, 42, 32, 33, 34}) click(fdi, side);
    }
    doc.runGuiCommand(StentLingualWire, kCommandOff);
    ASSERT_TRUE(doc.runGuiCommand(StentFinish));
    EXPECT_TRUE(test::waitUntil([&] { return !doc.templateWorkflow().isComputing(); }));
    ASSERT_NE(doc.objects().getStentSurface(), nullptr) << viewed.prompts.text();
  }

  CFlatMesh scan;
};

TEST_F(PlanOfATemplateWithoutASleeve, NamesTheImplantOnItsPageAndBeforeThePrintAndTheExport) {
  computeTemplate();
  ASSERT_THAT(viewed.prompts.text(),
              HasSubstr("Nothing of the design reaches the sleeve support of tooth 36"));
  ASSERT_THAT(viewed.prompts.text(), testing::Not(HasSubstr("support of tooth 46")));
  const std::string sentence =
      "Implant 36: the template has no sleeve for it: its sleeve support was left out when the "
      "template was calculated. Its sleeve position and drill length count from a sleeve that "
      "the template does not hold.";

  // Nor is the template exported unasked.
  viewed.prompts.shown.clear();
  viewed.prompts.answers.push_back(QMessageBox::No);
  doc.runGuiCommand(ExportStent, kCommandOn);
  ASSERT_FALSE(viewed.prompts.shown.empty());
  EXPECT_THAT(viewed.prompts.shown.front().text.toStdString(),
              testing::AllOf(HasSubstr(sentence),
                             HasSubstr("Export the template without these sleeves anyway?")));
  EXPECT_EQ(viewed.prompts.shown.front().defaultButton, QMessageBox::No);
  EXPECT_TRUE(viewed.prompts.fileRequests.empty()) << "no file is asked for";

  viewed.prompts.shown.clear();
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const Prompt* print = nullptr;
  for (const Prompt& prompt : viewed.prompts.shown)
    if (prompt.text.contains("proceed anyway?")) print = &prompt;
  ASSERT_TRUE(print) << viewed.prompts.text();
  EXPECT_THAT(print->text.toStdString(), HasSubstr(sentence));
  EXPECT_EQ(print->defaultButton, QMessageBox::No);
  EXPECT_THAT(print->text.toStdString(), testing::Not(HasSubstr("Implant 46:")));

  const QString pdf = doc.storage().m_surgicalPlanFile;
  const std::string text = printedText(pdf);
  EXPECT_EQ(printedPages(pdf), 3);
  const size_t page = text.find("| Implant Position 36");
  ASSERT_NE(page, std::string::npos) << text;
  EXPECT_THAT(text.substr(0, text.find("Page:")), HasSubstr(sentence)) << text;
  const std::string detail = text.substr(page, text.find("Page:", page) - page);
  EXPECT_THAT(detail, HasSubstr(sentence)) << text;
  EXPECT_THAT(detail, HasSubstr("DRILL LENGTH"));
  const size_t other = text.find("| Implant Position 46");
  ASSERT_NE(other, std::string::npos);
  EXPECT_THAT(text.substr(other, text.find("Page:", other) - other),
              testing::Not(HasSubstr("no sleeve")));
  if (const char* keep = std::getenv("TL_KEEP_OUTPUTS")) {
    QFile::copy(pdf, QString(keep) + "/SurgicalPlan-sleeve-left-out.pdf");
  }

  // The partner edition's plan says it in the same places.
  doc.account().edition = Edition(2);
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const std::string partner = printedText(doc.storage().m_surgicalPlanFile);
  const size_t partnerPage = partner.find("| Implant Position 36");
  ASSERT_NE(partnerPage, std::string::npos) << partner;
  EXPECT_THAT(partner.substr(0, partner.find("Page:")), HasSubstr(sentence)) << partner;
  EXPECT_THAT(partner.substr(partnerPage, partner.find("Page:", partnerPage) - partnerPage),
              HasSubstr(sentence))
      << partner;
  const size_t partnerOther = partner.find("| Implant Position 46");
  ASSERT_NE(partnerOther, std::string::npos);
  EXPECT_THAT(partner.substr(partnerOther, partner.find("Page:", partnerOther) - partnerOther),
              testing::Not(HasSubstr("no sleeve")));
  if (const char* keep = std::getenv("TL_KEEP_OUTPUTS")) {
    QFile::copy(doc.storage().m_surgicalPlanFile,
                QString(keep) + "/PartnerPlan-sleeve-left-out.pdf");
  }

  // The case read back still knows it of its template.
  CTarveluneDoc reopened(viewed.prompts);
  ASSERT_TRUE(reopened.storage().openCase(session.getFilePath())) << viewed.prompts.text();
  EXPECT_EQ(reopened.templateWorkflow().sleevesLeftOut(), std::vector<int>{36});
}

// A template calculated before an implant moved does not fit it: the plan printed after says so on
// its first page, as the template's export does, and asks before it prints.
using StalePlan = PlanOfATemplateWithoutASleeve;

// The template step is approved only once the user was told that its template no longer fits the
// implants, or that it guides no drill at all.
TEST_F(StalePlan, TheTemplateStepNamesWhatItsTemplateNoLongerGuidesBeforeItIsApproved) {
  computeTemplate();
  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
  oxaImplant& moved = *implants.back();
  ASSERT_EQ(moved.getFdiNumber(), 46);
  setObjectUserDataXform(&moved.mesh, ON_Xform::Translation({0, 24.75, 0}) * moved.getPlacement());
  const struct {
    const char* said;
    std::function<void()> change;
  } cases[] = {
      {"The implant at 46 was moved by 24.75 mm.", [] {}},
      {"This version has no implants",
       [&] {
         for (const oxaImplant* implant : doc.implants().getImplants()) {
           const int fdi = implant->getFdiNumber();
           EXPECT_TRUE(doc.implants().deleteImplantAtPosition(fdi / 10, fdi % 10));
         }
       }},
  };
  for (const auto& [said, change] : cases) {
    SCOPED_TRACE(said);
    change();
    viewed.prompts.shown.clear();
    viewed.prompts.answers = {QMessageBox::No};
    EXPECT_FALSE(askStepApproval(doc, oxaGuiCommand::StentDesign, false, true));
    ASSERT_EQ(viewed.prompts.shown.size(), 1u) << viewed.prompts.text();
    const Prompt& asked = viewed.prompts.shown.front();
    EXPECT_THAT(asked.text.toStdString(), HasSubstr("approved?"));
    EXPECT_THAT(asked.text.toStdString(), HasSubstr(said));
    EXPECT_EQ(asked.icon, QMessageBox::Warning);
    EXPECT_EQ(asked.defaultButton, QMessageBox::No);
    EXPECT_FALSE(doc.workflow().isApproved(oxaGuiCommand::StentDesign));
  }
}

TEST_F(StalePlan, APlanPrintedAfterTheImplantsMovedSaysTheTemplateNoLongerFitsThem) {
  computeTemplate();
  ASSERT_TRUE(printPlan()) << viewed.prompts.text();
  const std::string fitting = printedText(doc.storage().m_surgicalPlanFile);
  EXPECT_THAT(fitting, testing::Not(HasSubstr("was moved by")));

  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
  oxaImplant& moved = *implants.back();
  ASSERT_EQ(moved.getFdiNumber(), 46);
  setObjectUserDataXform(&moved.mesh, ON_Xform::Translation({0, 24.75, 0}) * moved.getPlacement());
  const std::string sentence = "The implant at 46 was moved by 24.75 mm.";
  for (const int edition : {0, 2}) {
    SCOPED_TRACE(edition);
    doc.account().edition = Edition(edition);
    viewed.prompts.shown.clear();
    ASSERT_TRUE(printPlan()) << viewed.prompts.text();
    EXPECT_THAT(viewed.prompts.text(), HasSubstr(sentence));
    const std::string text = printedText(doc.storage().m_surgicalPlanFile);
    const std::string firstPage = text.substr(0, text.find("Page:"));
    EXPECT_THAT(firstPage, HasSubstr("The template was calculated before these changes to the "
                                     "planning and does not show them"))
        << text;
    EXPECT_THAT(firstPage, HasSubstr(sentence)) << text;
    keepOutput(doc.storage().m_surgicalPlanFile.toStdString(),
               edition ? "PartnerPlan-template-stale.pdf" : "SurgicalPlan-template-stale.pdf");
  }
}

}  // namespace
