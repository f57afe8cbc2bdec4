// Every entry of the menu bar answers a new user on a planned case: a case of the phantom's CT with
// its scan imported, matched and locked and two implants placed, as the road leaves it before the
// template; and once more at the road's end, with the template calculated and exported and the
// plan printed. An entry answers when a dialog, a message or a list comes up, or when the window
// shows something else than before: a view drawn anew, an object gone or shown, a plan handed to
// the viewer. The tables of the answers are written to build/menu-answers/answers-*.txt, and the
// pictures of some to build/menu-answers/steps.
#include <gmock/gmock.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <array>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

#include <vtkTextActor.h>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "controls/tool_button.h"
#include "guide/design/design_picking.h"
#include "guide/design/design_points.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/search/forward_hit.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/export/exports.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "tests/journey/phantom_road.h"
#include "tests/journey/phantom_window.h"
#include "tests/journey/window_driver.h"
#include "tools/phantom/phantom.h"
#include "views/matching/mesh_view.h"
#include "views/view.h"
#include "widgets/guide/stent_display.h"
#include "widgets/guide/volume_poly_data.h"

namespace {

namespace fs = std::filesystem;
using namespace journey;
using enum oxaGuiCommand;

// A change narrower or lower than a few words, such as the undo button that turns on, goes
// unseen.
bool isSeen(const QRect& change) { return change.width() >= 100 && change.height() >= 10; }

class MenuAnswers : public PhantomWindow {
 protected:
  explicit MenuAnswers(const std::string& folder = "menu-answers") : PhantomWindow(folder) {}

  void SetUp() override {
    PhantomWindow::SetUp();
    phantom::writeStl(phantom::makeScan(kScan), output / "phantom/scan.stl");
    phantom::writeTruth(kScan.scanToVolume, output / "phantom/truth.json");
  }

  /// Its file where the CT has it, so that the picks of the matching are the phantom's own
  /// places on both; the import still sets it in the middle of the CT, as it does any scan.
  inline static const phantom::ScanOptions kScan{.triangles = 60'000, .scanToVolume = {}};

  /// As a click from the cheek at the tooth or its gap gives it in the 3-D view while a wire is
  /// laid: where a ray from beside the arch, below the cusps, first meets the scan or the sleeve
  /// support of an implant in the gap, which the wire then passes through. Over a gap without an
  /// implant the ray would pass over the gum to the teeth across the mouth: nothing is clicked.
  PickOutcome pickOnCheekSide(const CFlatMesh& scan, const PhantomTruth& truth, int fdi) {
    const oxaImplant* implant = nullptr;
    for (const oxaImplant* candidate : doc().implants().getImplants()) {
      if (candidate->getFdiNumber() == fdi) implant = candidate;
    }
    constexpr double kHeight = -3.5;
    const PhantomArch arch{truth.json["arch"]};
    Point3d aim = flat(arch.at(arch.along(truth.neck(fdi))));
    if (implant) {
      const ON_Xform pose = implant->getPlacement();
      const ON_3dPoint top = pose * ON_3dPoint(0, 0, 0);
      const ON_3dVector axis = pose * ON_3dVector(0, 0, 1);
      const double along = (kHeight - top.z) / axis.z;
      aim = Point3d(top.x + along * axis.x, top.y + along * axis.y, 0);
    } else if (!truth.tooth(fdi)["present"].get<bool>()) {
      return PickOutcome::Nothing;
    }
    const double along = arch.along(aim);
    const Vec3d distal = arch.at(along + 1) - arch.at(along - 1);
    Vec3d outward = Vec3d(-distal[1], distal[0], 0).normalized();
    if (dot(outward, flat(arch.at(along)) - Point3d()) < 0) outward = -outward;
    Point3d start = aim + 14.0 * outward;
    start[2] = kHeight;
    const Point3f from{float(start[0]), float(start[1]), float(start[2])};
    const Vec3f towards{float(-outward[0]), float(-outward[1]), float(-outward[2])};
    const auto onScan = findNearestForwardHit(scan, from, towards);
    std::optional<Point3f> onSupport;
    if (implant) {
      const oxaVolumePolyData* support = doc().templateWorkflow().display().findElementByType(
          QString("SleeveSupport-%1").arg(fdi));
      const auto mesh = support && support->polyData() ? polyDataToFlatMesh(support->polyData())
                                                       : std::unique_ptr<CFlatMesh>();
      if (mesh) onSupport = findNearestForwardHit(*mesh, from, towards);
    }
    const auto nearer = [&](const std::optional<Point3f>& a, const std::optional<Point3f>& b) {
      return a && (!b || (Point3d(*a) - start).length() < (Point3d(*b) - start).length());
    };
    if (nearer(onSupport, onScan)) {
      return doc().templateWorkflow().placePick(
          makeDesignPoint(implant, Point3d(*onSupport), outward), false);
    }
    if (!onScan) return PickOutcome::Nothing;
    return doc().templateWorkflow().picked(Point3d(*onScan), outward, false);
  }

  /// The road up to the template: the case saved, the arch's step done, the scan imported, matched
  /// unless told not to, and its step approved, two implants placed and their step approved.
  void planTheCase(bool matchScan = true) {
    expectTheSeries();
    startNewCase();
    // The viewer of printed plans is another program: it only takes note of them here.
    doc().exports().showReport = [this](const QString& path) {
      reports.push_back(path.toStdString());
      return true;
    };
    saveNewCase();
    click(named("Occlusion"));
    oxaSplineWidgetOcclusion* spline = doc().anatomy().getAxialOcclusionSplineWidget();
    ASSERT_TRUE(spline);
    const PhantomTruth truth = PhantomTruth::read(output / "phantom/truth.json");
    dragArchOntoTeeth(*spline, *doc().sliceViews().getAxialView(), truth);
    const auto archApproved = dialogs.expectMessage("arch", "'Occlusion' approved?", "Yes");
    click(named("Occlusion"));
    ASSERT_TRUE(waitUntil([&] { return *archApproved; }));
    click(named("step model (common)"));
    const auto scanChosen = dialogs.expect(
        "scan-import",
        [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
        [this](QWidget& dialog) {
          chooseInFileDialog(static_cast<QFileDialog&>(dialog), qPath(output / "phantom/scan.stl"));
        });
    click(entry(PRCommonImport));
    ASSERT_TRUE(waitUntil([&] { return *scanChosen && doc().objects().getModel(); }));
    if (matchScan) {
      ASSERT_NO_FATAL_FAILURE(matchTheScan(truth));
    }
    // Each step on the way to the implants asks whether it is done.
    for (const char* step : {"Model", "Digital Waxup", "Right Nerve", "Left Nerve", "Nerve"})
      dialogs.expectMessage(step, QString("'%1' approved?").arg(step), "Yes");
    click(named("Implants"));
    // The chart's 35 lies over the crown of 34 on an arch laid by its handles alone.
    dialogs.expectMessage("implant-not-inserted", "At tooth 35 the arch runs", "OK");
    ASSERT_TRUE(markImplantTeeth({35, 36, 46}));
    ASSERT_TRUE(insertImplantsOnMarkedTeeth(2));
    const auto implantsApproved = dialogs.expectMessage("implants", "'Implants' approved?", "Yes");
    click(named("Stent"));
    ASSERT_TRUE(waitUntil([&] { return *implantsApproved; }));
    settle();
    dialogs.takeUnexpected();
  }

  /// As a user matches the scan before planning on it: four cusps picked on it and the same on
  /// the CT, then the fine fit accepted. It must end on the phantom's crowns.
  void matchTheScan(const PhantomTruth& truth) {
    const auto farthestOff = [&] {
      const ON_Xform placed = getObjectUserDataXform(doc().objects().getModel());
      Vec3d farthest(0, 0, 0);
      for (const auto& tooth : truth.json["teeth"]) {
        if (!tooth["present"].get<bool>()) continue;
        const Point3d cusp = point(tooth["cusp"]);
        if ((point(placed * on(cusp)) - cusp).length() > farthest.length())
          farthest = point(placed * on(cusp)) - cusp;
      }
      return farthest;
    };
    const Vec3d imported = farthestOff();
    std::cerr << "imported: " << imported.length() << " mm off at the farthest cusp ("
              << imported[0] << ", " << imported[1] << ", " << imported[2] << ")\n";
    TLVTKView* scanView = startMatching();
    ASSERT_TRUE(scanView);
    const std::array pairs{47, 44, 32, 37};
    for (const int fdi : pairs)
      clickAt(*scanView->renderer(), *scanView->renderWidget(), truth.cusp(fdi));
    ASSERT_TRUE(awaitBoneSurface());
    for (const int fdi : pairs) clickAt(*doc().sliceViews().getVolumeView(), truth.cusp(fdi));
    ASSERT_TRUE(scanView->matchButton()->isEnabled());
    ASSERT_TRUE(matchAndAcceptTheFit(*scanView));
    EXPECT_LT(farthestOff().length(), 0.3) << "mm between the matched scan and the phantom's";
  }

  /// On to the road's end: the template calculated from the sleeve supports that come by
  /// themselves, the surgical plan printed and the template exported as a printable mesh.
  void finishTheCase() {
    // A wire along the cheek's side from molar to molar, through its entry as a user lays it,
    // holds both sleeve supports: it passes through them in the gaps.
    const oxaPolyData* model = doc().objects().getModel();
    ASSERT_TRUE(model && model->getMesh());
    const std::unique_ptr<CFlatMesh> scan =
        polyDataToFlatMesh(model->getMesh(), getObjectUserDataXform(model));
    ASSERT_TRUE(scan);
    const PhantomTruth truth = PhantomTruth::read(output / "phantom/truth.json");
    click(entry(StentBuccalWire));
    for (const int fdi : {47, 46, 45, 44, 43, 42, 41, 31, 32, 33, 34, 36, 37})
      EXPECT_EQ(pickOnCheekSide(*scan, truth, fdi), PickOutcome::Added) << fdi;
    click(entry(StentBuccalWire));
    const auto calculated = expectTemplateCalculated();
    click(entry(StentFinish));
    ASSERT_TRUE(waitUntil([&] { return !doc().templateWorkflow().isComputing() && *calculated; }));
    const auto goneOn = dialogs.expectMessage("plan-unapproved-steps", "proceed anyway?", "Yes");
    click(named("Export"));
    // The views as the plan's pictures leave them: as they were.
    picture("before-the-plan");
    click(entry(ExportSurgicalPlan));
    ASSERT_TRUE(waitUntil([&] { return !reports.empty(); })) << "the plan never came";
    picture("plan-printed");
    const fs::path stl = output / "template.stl";
    const auto saved = dialogs.expect(
        "template-save",
        [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
        [&](QWidget& dialog) {
          chooseInFileDialog(static_cast<QFileDialog&>(dialog), qPath(stl));
        });
    click(entry(ExportStent));
    ASSERT_TRUE(waitUntil([&] { return *saved && fs::exists(stl); }))
        << "the template was not saved";
    settle();
    dialogs.takeUnexpected();
  }

  QImage look() {
    settle();
    return window().grab().toImage();
  }

  /// Where two pictures of the window differ.
  static QRect changedArea(const QImage& before, const QImage& after) {
    if (before.size() != after.size()) return after.rect();
    QRect area;
    for (int y = 0; y < before.height(); ++y) {
      const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
      const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
      for (int x = 0; x < before.width(); ++x) {
        if (a[x] != b[x]) area |= QRect(x, y, 1, 1);
      }
    }
    return area;
  }

  /// What the 3-D view's status line says.
  QString statusLine() {
    auto* status =
        vtkTextActor::SafeDownCast(doc().sliceViews().getVolumeView()->getStatusTextActor());
    return status && status->GetInput() ? QString::fromUtf8(status->GetInput()) : QString();
  }

  std::size_t objectCount() { return doc().session().model().m_object_table.size(); }

  /// The plans handed to the viewer.
  std::vector<std::string> reports;

  /// Chooses every entry of the menu bar once and writes what each answered to
  /// answers-`stage`.txt in `output`; `quiet` gets those that gave no visible answer.
  void walkTheMenus(const std::string& stage, std::vector<std::string>& quiet) {
    std::vector<std::pair<QString, QString>> all;
    for (const QAction* title : window().menuBar()->actions()) {
      for (const QAction* action : title->menu()->actions()) {
        if (!action->isSeparator()) all.emplace_back(title->text(), action->text());
      }
    }
    // Every dialog is pictured on the screen, with the window behind it, and cancelled.
    QString current;
    std::shared_ptr<bool> pictured;
    const auto pictureTheScreen = [&](const QString& name) {
      QGuiApplication::primaryScreen()->grabWindow(0).save(
          qPath(output / "steps") + "/" + QString::fromStdString(stage) + "-" +
          QString(name).remove('&').replace('/', '-') + ".png");
    };
    const auto armPicture = [&] {
      pictured = dialogs.expect(
          "answer",
          [](QWidget& widget) {
            auto* dialog = qobject_cast<QDialog*>(&widget);
            return dialog && !qobject_cast<QProgressDialog*>(dialog);
          },
          [&](QWidget& dialog) {
            pictureTheScreen(current);
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
              QAbstractButton* button = box->escapeButton();
              if (!button) button = box->defaultButton();
              if (!button && !box->buttons().isEmpty()) button = box->buttons().front();
              if (button) return click(*button);
            }
            static_cast<QDialog&>(dialog).reject();
          });
    };

    // A list that an entry offers is looked at and left without a choice.
    QTimer popupCloser;
    int popups = 0;
    QString popupPlace;
    QObject::connect(&popupCloser, &QTimer::timeout, [&] {
      QWidget* popup = QApplication::activePopupWidget();
      // The menu that the entry is chosen from.
      if (popup && popup->parent() == window().menuBar()) return;
      if (popup) {
        ++popups;
        pictureTheScreen(current);
        const QPoint at = window().mapFromGlobal(popup->mapToGlobal(QPoint()));
        popupPlace = QString("a list at (%1, %2)").arg(at.x()).arg(at.y());
        popup->close();
      }
    });
    popupCloser.start(50);

    // The jaw stays, and the volume's export asks what to call it.
    dialogs.expectMessage("toggle-jaw", "Plan this case for the", "No");
    dialogs.expect(
        "volume-export-folder",
        [](QWidget& dialog) {
          auto* chooser = qobject_cast<QFileDialog*>(&dialog);
          return chooser && chooser->windowTitle() == "export dir";
        },
        [this](QWidget& dialog) {
          fs::create_directories(output / "volume-export");
          chooseInFileDialog(static_cast<QFileDialog&>(dialog), qPath(output / "volume-export"));
        });

    std::ofstream table(output / ("answers-" + stage + ".txt"));
    for (const auto& [menuTitle, text] : all) {
      // It empties the window.
      if (text == "&New") continue;
      QAction* action = menuEntry(menuTitle, text);
      ASSERT_NE(action, nullptr) << text.toStdString();
      // A command's entry shows only while the program can run it.
      if (!action->isVisible()) continue;
      const QImage before = look();
      const std::size_t logged = dialogs.log().size();
      const int popupsBefore = popups;
      const std::size_t objectsBefore = objectCount();
      const std::size_t reportsBefore = reports.size();
      const QString statusBefore = statusLine();
      current = text;
      if (!pictured || *pictured) armPicture();
      // Chosen as a user does with the keys: the menu opened, the entry highlighted, Return.
      QMenu* menu = qobject_cast<QMenu*>(action->parent());
      ASSERT_TRUE(menu);
      window().menuBar()->setActiveAction(menu->menuAction());
      ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      // Its answer may come from a thread, as an import's does.
      waitUntil([&] { return dialogs.log().size() > logged || popups > popupsBefore; }, 3s);
      ASSERT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }))
          << text.toStdString() << " left a dialog open";
      const QImage after = look();
      const QRect changed = changedArea(before, after);
      const QString change = changed.isEmpty() ? QString()
                                               : QString("the window changed at (%1, %2) %3 x %4")
                                                     .arg(changed.x())
                                                     .arg(changed.y())
                                                     .arg(changed.width())
                                                     .arg(changed.height());
      // A bar of progress says that something runs, not what came of it.
      QString answer;
      for (std::size_t i = logged; i < dialogs.log().size() && answer.isEmpty(); ++i) {
        if (!dialogs.log()[i].endsWith("(QProgressDialog)")) answer = dialogs.log()[i];
      }
      const QString status = statusLine();
      if (!answer.isEmpty()) {
      } else if (popups > popupsBefore) {
        answer = popupPlace;
      } else if (reports.size() > reportsBefore) {
        answer = "the viewer was handed " + QString::fromStdString(reports.back());
      } else if (objectCount() != objectsBefore) {
        answer = "objects changed";
      } else if (isSeen(changed)) {
        answer = status != statusBefore && !status.isEmpty() ? "status line: " + status : change;
        pictureTheScreen(text);
      }
      answer.replace('\n', ' ');
      const std::string row = (menuTitle + " / " + text).toStdString();
      table << row << " | "
            << (answer.isEmpty() ? "(nothing) " + change.toStdString() : answer.toStdString())
            << "\n";
      if (answer.isEmpty()) quiet.push_back(row);
      dialogs.takeUnexpected();
    }
    popupCloser.stop();
  }
};

TEST_F(MenuAnswers, EveryEntryAnswersOnAPlannedCase) {
  const HangReporter hang;
  planTheCase();
  if (HasFatalFailure()) return;
  picture("planned");
  std::vector<std::string> quiet;
  walkTheMenus("planned", quiet);
  EXPECT_THAT(quiet, testing::IsEmpty()) << "these entries gave no visible answer";
}

// In a folder of its own, as the two walks may run at once.
class MenuAnswersAtTheEnd : public MenuAnswers {
 protected:
  MenuAnswersAtTheEnd() : MenuAnswers("menu-answers-at-the-end") {}
};

TEST_F(MenuAnswersAtTheEnd, EveryEntryAnswersOnACaseWithItsTemplateAndPlan) {
  const HangReporter hang;
  planTheCase();
  if (HasFatalFailure()) return;
  finishTheCase();
  if (HasFatalFailure()) return;
  picture("finished");
  std::vector<std::string> quiet;
  walkTheMenus("finished", quiet);
  EXPECT_THAT(quiet, testing::IsEmpty()) << "these entries gave no visible answer";
}

// A scan imported and never matched lies where its import put it, here 17 mm off the jaw. Its
// step's approval says so, and a template is calculated and exported on it, and the plan printed,
// only when the user says so to a question that names it.
class UnmatchedScan : public MenuAnswers {
 protected:
  UnmatchedScan() : MenuAnswers("unmatched-scan") {}

  /// Whether a box that the road met held both texts.
  bool met(const QString& first, const QString& second) const {
    return std::ranges::any_of(dialogs.log(), [&](const QString& text) {
      return text.contains(first) && text.contains(second);
    });
  }
};

TEST_F(UnmatchedScan, ItsTemplateAndPlanAreMadeOnlyWhenTheUserSaysSo) {
  const HangReporter hang;
  constexpr auto kNamed = "The model scan was never matched to the CT";
  planTheCase(false);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(met("'Model' approved?", kNamed));

  const oxaPolyData* model = doc().objects().getModel();
  const auto scan = polyDataToFlatMesh(model->getMesh(), getObjectUserDataXform(model));
  ASSERT_TRUE(scan);
  const PhantomTruth truth = PhantomTruth::read(output / "phantom/truth.json");
  click(entry(StentBuccalWire));
  for (const int fdi : {47, 46, 45, 44, 43, 42, 41, 31, 32, 33, 34, 36, 37})
    pickOnCheekSide(*scan, truth, fdi);
  click(entry(StentBuccalWire));
  ASSERT_FALSE(doc().templateWorkflow().getStent()->elements().empty());

  const auto declined = dialogs.expectMessage("calculate-declined",
                                              "Calculate the template on it all the same?", "No");
  click(entry(StentFinish));
  ASSERT_TRUE(waitUntil([&] { return *declined; }));
  settle();
  EXPECT_FALSE(doc().templateWorkflow().isComputing());
  EXPECT_TRUE(met("Calculate the template on it all the same?", kNamed));
  EXPECT_FALSE(doc().objects().getStentSurface());

  // Said so, it is calculated: the template is the scan's, off the jaw as the scan is, and its
  // export names the scan again.
  dialogs.expectMessage("calculate-anyway", "Calculate the template on it all the same?", "Yes");
  const auto calculated = dialogs.expectMessage("calculated", "The template", "OK");
  click(entry(StentFinish));
  ASSERT_TRUE(waitUntil([&] { return !doc().templateWorkflow().isComputing() && *calculated; }));
  ASSERT_TRUE(doc().objects().getStentSurface());
  const auto declinedExport = dialogs.expectMessage("export-declined", kNamed, "No");
  click(named("Export"));
  click(entry(ExportStent));
  ASSERT_TRUE(waitUntil([&] { return *declinedExport; }));
  EXPECT_TRUE(met("Export the template anyway?", kNamed));

  const auto declinedPlan = dialogs.expectMessage("plan-declined", kNamed, "No");
  click(entry(ExportSurgicalPlan));
  ASSERT_TRUE(waitUntil([&] { return *declinedPlan; }));
  settle();
  EXPECT_TRUE(reports.empty()) << "a plan was printed unasked";
  dialogs.takeUnexpected();
}

}  // namespace
