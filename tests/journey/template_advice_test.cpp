// What the template's calculation tells a new user of the demo's case: the phantom's CT, its scan
// matched by four cusps and the implants at 35, 36 and 46, each design drawn in the 3-D view as a
// user draws it. Every answer names what to change, or the template holds all that was drawn. The
// pictures are left in build/template-advice-<test>.
#include <gmock/gmock.h>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <tuple>

#include <vtkCamera.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>
#include <vtkSTLReader.h>

#include "casefile/document/reduction_guides.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "controls/tool_button.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "implants/sleeve_sizes.h"
#include "mainwindow/steps/submenu_entries.h"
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
#include "tests/support/test_files.h"
#include "tests/support/vtk_verdict.h"
#include "tools/phantom/cast.h"
#include "tools/phantom/phantom.h"
#include "views/matching/mesh_view.h"
#include "views/view.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"

namespace {

using namespace journey;
using enum oxaGuiCommand;

class TemplateAdvice : public PhantomWindow {
 protected:
  TemplateAdvice() : PhantomWindow(folderOfThisTest()) {}

  static std::string folderOfThisTest() {
    return std::string("template-advice-") +
           testing::UnitTest::GetInstance()->current_test_info()->name();
  }

  void SetUp() override {
    PhantomWindow::SetUp();
    // The menu with the reduction surface's entry.
    setAccountSetting({"menuOptions"}, "8");
    phantom::writeStl(phantom::makeScan(kScan), output / "phantom/scan.stl");
    phantom::writeTruth(kScan.scanToVolume, output / "phantom/truth.json");
    truth = PhantomTruth::read(output / "phantom/truth.json");
  }

  /// As the demo's: in a frame of its own, to be matched to the CT.
  inline static const phantom::ScanOptions kScan{.triangles = 60'000};

  /// The road to the template's step: the case saved, the arch lined up with the teeth, the scan
  /// imported, the implants at 35, 36 and 46 and every step before approved.
  void planTheDemo() {
    expectTheSeries();
    startNewCase();
    // Each click on the scan is taken at the pixel it falls on, and on a steep wall a pixel more
    // or less moves the point a millimetre up or down: on a window of its own size the designs
    // came out differently, and some told of nothing to change. One size on every screen.
    window().move(0, 0);
    window().resize(1280, 720);
    saveNewCase();
    click(named("Occlusion"));
    oxaSplineWidgetOcclusion* spline = doc().anatomy().getAxialOcclusionSplineWidget();
    ASSERT_TRUE(spline);
    CTarveluneView& axial = *doc().sliceViews().getAxialView();
    dragArchOntoTeeth(*spline, axial, truth);
    oxaDentalNotationWidget* rings = doc().anatomy().getDentalNotationWidget();
    ASSERT_TRUE(rings);
    lineUpArchEnds(*spline, axial, *rings, truth);
    const auto archApproved = dialogs.expectMessage("arch", "'Occlusion' approved?", "Yes");
    click(named("Occlusion"));
    ASSERT_TRUE(waitUntil([&] { return *archApproved; }));
    click(named("step model (common)"));
    ASSERT_TRUE(importScan("scan.stl"));
    registerTheScan();
    if (HasFatalFailure()) return;
    for (const char* step : {"Model", "Digital Waxup", "Right Nerve", "Left Nerve", "Nerve"})
      dialogs.expectMessage(step, QString("'%1' approved?").arg(step), "Yes");
    click(named("Implants"));
    ASSERT_TRUE(markImplantTeeth({35, 36, 46}));
    ASSERT_TRUE(insertImplantsOnMarkedTeeth(3));
    const auto implantsApproved = dialogs.expectMessage("implants", "'Implants' approved?", "Yes");
    click(named("Stent"));
    ASSERT_TRUE(waitUntil([&] { return *implantsApproved; }));
    for (QComboBox* box : window().findChildren<QComboBox*>()) {
      if (box->isVisible() && box->findText("Front") >= 0) directions = box;
    }
    ASSERT_TRUE(directions);
    lookFrom("Front");
    // Nearer, so that the points lie farther apart on the screen than a point's grip reaches.
    zoom(view(), 6);
    picture("template-step");
  }

  CTarveluneView& view() { return *doc().sliceViews().getVolumeView(); }

  /// A click on what the 3-D view shows at that point; one that falls outside the view is the
  /// test's fault, not a dead click of the program's.
  void clickInView(const Point3d& at) {
    const QPointF pixel = onScreen(view(), at);
    if (!QRectF(view().getRenderWidget()->rect()).contains(pixel)) {
      ADD_FAILURE() << "(" << at[0] << ", " << at[1] << ", " << at[2]
                    << ") lies outside the view, at " << pixel.x() << ", " << pixel.y();
      return;
    }
    clickAt(view(), at);
  }

  /// Placed on the CT by four cusps picked from the left of the screen to its right on the scan
  /// and on the CT, then fitted finely.
  void registerTheScan() {
    TLVTKView* scanView = startMatching();
    ASSERT_TRUE(scanView);
    const Pose volumeToScan = Pose::fromJson(truth.json["scanToVolume"]).inverse();
    const auto fromTheLeft = [](vtkRenderer& renderer, QWidget& widget, std::vector<Point3d> at) {
      std::ranges::sort(at, {},
                        [&](const Point3d& p) { return onScreen(renderer, widget, p).x(); });
      return at;
    };
    std::vector<Point3d> onScan, onCt;
    for (const int fdi : {47, 44, 32, 37}) {
      onScan.push_back(volumeToScan.apply(truth.cusp(fdi)));
      onCt.push_back(truth.cusp(fdi));
    }
    for (const Point3d& p : fromTheLeft(*scanView->renderer(), *scanView->renderWidget(), onScan))
      clickAt(*scanView->renderer(), *scanView->renderWidget(), p);
    ASSERT_TRUE(awaitBoneSurface());
    for (const Point3d& p : fromTheLeft(*view().getRenderer(), *view().getRenderWidget(), onCt))
      clickInView(p);
    ASSERT_TRUE(matchAndAcceptTheFit(*scanView));
  }

  /// Chooses the side in the list of directions, by the keys, as a user turns the view.
  void lookFrom(const QString& side) {
    directions->setFocus();
    const int to = directions->findText(side);
    ASSERT_GE(to, 0);
    // Choosing the one shown turns the view as well.
    if (directions->currentIndex() == to)
      QTest::keyClick(directions, to == 0 ? Qt::Key_Down : Qt::Key_Up);
    while (directions->currentIndex() != to)
      QTest::keyClick(directions, directions->currentIndex() < to ? Qt::Key_Down : Qt::Key_Up);
    settle();
  }

  const oxaImplant& implantAt(int fdi) {
    for (const oxaImplant* implant : doc().implants().getImplants()) {
      if (implant->getFdiNumber() == fdi) return *implant;
    }
    throw std::runtime_error("no implant at " + std::to_string(fdi));
  }

  /// The middle of the implant's sleeve, which its support surrounds.
  Point3d sleeveMiddle(int fdi) {
    const oxaImplant& implant = implantAt(fdi);
    const ON_Xform pose = getObjectUserDataXform(&implant.mesh);
    const SleeveSizes sleeve = implant.getSleeveSizes();
    return point(pose * ON_3dPoint(0, 0, sleeve.distance + sleeve.length / 2));
  }

  /// A wire through the clicks beside these teeth, with its entry on and off again.
  void drawWire(oxaGuiCommand kind, std::initializer_list<int> teeth) {
    click(entry(kind));
    for (const int fdi : teeth) clickInView(besideTooth(truth, fdi));
    EXPECT_EQ(stent().getCurrentPoints().size(), teeth.size());
    click(entry(kind));
  }

  /// The journey's design: a buccal wire round the arch from 47 to 37, seen from the front and
  /// then from each side, and an arch from the sleeve support of 35 to that of 36.
  void drawTheJourneysDesign() {
    click(entry(StentBuccalWire));
    for (const int fdi : {44, 43, 42, 41, 31, 32, 33, 34}) clickInView(besideTooth(truth, fdi));
    lookFrom("Left");
    zoom(view(), 2);
    for (const int fdi : {35, 36, 37}) clickInView(besideTooth(truth, fdi));
    lookFrom("Right");
    for (const int fdi : {45, 46, 47}) clickInView(besideTooth(truth, fdi));
    EXPECT_EQ(stent().getCurrentPoints().size(), 14u);
    click(entry(StentBuccalWire));
    lookFrom("Left");
    click(entry(StentArcs));
    clickInView(sleeveMiddle(35));
    clickInView(sleeveMiddle(36));
    EXPECT_EQ(stent().getCurrentPoints().size(), 2u);
    click(entry(StentArcs));
  }

  /// Plans the demo, draws the journey's design and calculates it, which must give a template:
  /// what the window answered. A failed step is the test's fatal failure.
  void calculateTheJourneysDesign(QString& said) {
    planTheDemo();
    if (HasFatalFailure()) return;
    drawTheJourneysDesign();
    said = calculate();
    ASSERT_NE(doc().objects().getStentSurface(), nullptr) << said.toStdString();
    EXPECT_THAT(said.toStdString(), testing::HasSubstr("The template was calculated"));
  }

  oxaStent& stent() { return *doc().templateWorkflow().getStent(); }

  /// Calculate, and what the window answers with: the text of its message, closed once read.
  QString calculate() {
    auto said = std::make_shared<QString>();
    const auto answered = dialogs.expect(
        "template-computation",
        [](QWidget& dialog) {
          auto* box = qobject_cast<QMessageBox*>(&dialog);
          return box && box->windowTitle() == "Template Computation";
        },
        [this, said](QWidget& dialog) {
          auto& box = static_cast<QMessageBox&>(dialog);
          *said = box.text();
          std::cerr << "template computation: " << said->toStdString() << "\n";
          picture("template-answer");
          // The box over the window, as the user reads it.
          QGuiApplication::primaryScreen()->grabWindow(0).save(
              qPath(output / "steps") + QString("/%1-the-answer-on-the-screen.png").arg(pictures));
          click(*box.buttons().front());
        });
    click(entry(StentFinish));
    EXPECT_TRUE(waitUntil([&] { return !doc().templateWorkflow().isComputing() && *answered; }))
        << "the calculation gave no answer";
    picture("template-calculated");
    return *said;
  }

  /// The menu's entry, its values taken as offered but the offsets that prolong it along the arch,
  /// the extension and the elevation in micrometres, when given, and its split confirmed without
  /// the provisional holder the first time, as the design asks once. True once the surface is in
  /// the case and in the design.
  bool insertReductionSurface(const QString& offsets = {}, const QString& extension = {},
                              const QString& elevation = {}) {
    for (const char* question : {"elevation", "extension", "tangental"}) {
      dialogs.expect(
          question,
          [question](QWidget& dialog) {
            const auto* text = dialog.findChild<QPlainTextEdit*>();
            return dialog.objectName() == "DlgGetString" && text &&
                   text->toPlainText().contains(question);
          },
          [question, offsets, extension, elevation](QWidget& dialog) {
            const QString& given = QString(question) == "tangental"   ? offsets
                                   : QString(question) == "extension" ? extension
                                                                      : elevation;
            if (!given.isEmpty()) dialog.findChild<QLineEdit*>()->setText(given);
            static_cast<QDialog&>(dialog).accept();
          });
    }
    // Armed once: they stay armed through an insertion that gives no surface.
    if (!splitTold) {
      splitTold = dialogs.expectMessage("split-told", "compute a split template", "OK");
      dialogs.expectMessage("holder", "provisional holder", "No");
    }
    QAction* insert = menuEntry("&STG", "&insert reduction surface");
    if (!insert) return false;
    insert->trigger();
    settle();
    return *splitTold && stent().getReductionSurface();
  }

  /// A new version of the case, by the button of the locked version, and the template's step
  /// opened in it on the design of the version before.
  // The split left a reduction guide beside the template, and the template's file would be
  // written as it stands.
  void expectAReductionGuideBesideAWritableTemplate() {
    EXPECT_NE(doc().session().findObjectByName(kReductionGuideNames.forJaw(false)), nullptr);
    const std::optional<QString> fault = doc().exports().templateFileFault();
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->toStdString(), "");
  }

  void planInANewVersion() {
    dialogs.expect(
        "version-comment", [](QWidget& dialog) { return dialog.windowTitle() == "Save Version"; },
        [](QWidget& dialog) {
          dialog.findChild<QTextEdit*>("commentEdit")->setPlainText("another elevation");
          static_cast<QDialog&>(dialog).accept();
        });
    click(named("btnLocked"));
    settle();
    ASSERT_FALSE(doc().session().isVersionLocked());
    click(named("Stent"));
    settle();
    if (stent().countElementsOfType(BuccalWire) == 0) {
      QAction* copy = menuEntry("&File", "&copy Stent Construction from previous Layer");
      ASSERT_TRUE(copy);
      copy->trigger();
      settle();
    }
    ASSERT_EQ(stent().countElementsOfType(BuccalWire), 1);
    picture("new-version");
  }

  /// How often the window asked about the provisional holder.
  long holderQuestions() const {
    return std::ranges::count_if(
        dialogs.log(), [](const QString& text) { return text.contains("provisional holder"); });
  }

  std::shared_ptr<bool> splitTold;

  PhantomTruth truth;
  QComboBox* directions = nullptr;
};

// A buccal wire along the front teeth, from premolar to premolar, and an arch from each of its
// ends to the sleeve support beyond: seen from the right to that of 46, behind 45, and seen from
// the left to that of 35. The second arch's clicks used to go into the first arch, out of sight
// behind the jaw, which then crossed itself, and the template was refused for it.
TEST_F(TemplateAdvice, AnArchFromEachEndOfTheFrontWireHoldsTheSupportBeyond) {
  const HangReporter hang(280s);
  planTheDemo();
  if (HasFatalFailure()) return;
  drawWire(StentBuccalWire, {44, 43, 42, 41, 31, 32, 33, 34});
  click(entry(StentArcs));
  for (const auto& [side, support, wireEnd] : {std::tuple{"Right", 46, 44}, {"Left", 35, 34}}) {
    lookFrom(side);
    clickInView(sleeveMiddle(support));
    clickInView(besideTooth(truth, wireEnd));
    ASSERT_EQ(stent().getCurrentPoints().size(), 2u) << "the arch to " << support;
    // It begins on the support, which it then follows.
    EXPECT_EQ(stent().getCurrentPoints().front().object, implantAt(support).ModelObjectId());
    picture(QString("arch-to-%1").arg(support));
  }
  click(entry(StentArcs));
  EXPECT_EQ(stent().countElementsOfType(Bridge), 2);
  const QString said = calculate();
  EXPECT_NE(doc().objects().getStentSurface(), nullptr) << said.toStdString();
  for (const char* fault : {"The template could not", "left out", "not joined"})
    EXPECT_FALSE(said.contains(fault)) << said.toStdString();
}

// The journey's design, with the reduction surface inserted by its menu entry while the design's
// step is open. The calculation used to leave the template whole without a word, as the design
// took a reduction surface only when its step opened.
TEST_F(TemplateAdvice, TheJourneysDesignIsToldHowToSplitAndSplitsAsTold) {
  const HangReporter hang(280s);
  planTheDemo();
  if (HasFatalFailure()) return;
  drawTheJourneysDesign();
  // Inserted at the values it offers, the design takes the surface at once and says so. The
  // calculation then refuses the split and says what to change, with the values to use.
  ASSERT_TRUE(insertReductionSurface());
  picture("reduction-surface");
  const QString refused = calculate();
  EXPECT_THAT(refused.toStdString(),
              testing::HasSubstr("The template could not be split: The reduction surface does not "
                                 "cut the template into two closed parts. The reduction surface "
                                 "ends within the template and leaves it uncut at the buccal "
                                 "wire"));
  // It leaves the buccal wire uncut at both ends, beyond the implants at 46 and 36, and in front
  // of the front teeth, where the surface runs across the arch from 46 to 35: each place is told
  // by where it lies. The implants' buccal sides, once asked, called the front a place beyond an
  // end. It names the extension and the offsets with which the surface reaches across the whole
  // template: told only "a larger extension" and "a list of offsets", the user took three rounds.
  EXPECT_THAT(refused.toStdString(),
              testing::AllOf(testing::HasSubstr("beyond its end along the arch"),
                             testing::HasSubstr("beside the arch")));
  const QRegularExpressionMatch reach =
      QRegularExpression(
          "with an extension of ([0-9.]+) mm \\((\\d+) µm\\) and the offsets "
          "\"([^\"]*)\", so that it reaches across the whole template")
          .match(refused);
  ASSERT_TRUE(reach.hasMatch()) << refused.toStdString();
  // Done as it says, the template comes in two parts.
  ASSERT_TRUE(insertReductionSurface(reach.captured(3), reach.captured(2)));
  const QString said = calculate();
  EXPECT_NE(doc().session().findObjectByName(kReductionGuideNames.forJaw(false)), nullptr)
      << said.toStdString();
  EXPECT_FALSE(said.contains("could not be split")) << said.toStdString();
  // Beside the implants the surface passes below the template: the warning of no pin names the
  // elevation at which every implant has one, not only that the parts be checked.
  if (said.contains("No pin joins")) {
    EXPECT_THAT(said.toStdString(), testing::HasSubstr("For a pin at every implant, insert the "
                                                       "reduction surface anew with an elevation "
                                                       "of"));
  }
  // Each refusal opened the design's step again: the holder was asked about once.
  EXPECT_EQ(holderQuestions(), 1);
}

// The journey's design with a reduction surface far above it: the refusal says on which side it
// passes and by how much to lower it, and inserted with that elevation it cuts through the
// template. It said "below" on either side, and "a larger elevation" here.
TEST_F(TemplateAdvice, ASurfaceAboveTheJourneysDesignNamesTheElevationThatCutsIt) {
  const HangReporter hang(280s);
  planTheDemo();
  if (HasFatalFailure()) return;
  drawTheJourneysDesign();
  constexpr int kHigh = 30000;
  ASSERT_TRUE(insertReductionSurface("20 0 25 20", {}, QString::number(kHigh)));
  const QString refused = calculate();
  EXPECT_THAT(refused.toStdString(),
              testing::HasSubstr("The reduction surface does not cut across the template. It "
                                 "passes above the template: insert the reduction surface anew "
                                 "with an elevation about"));
  const QRegularExpressionMatch told =
      QRegularExpression("an elevation about ([0-9.]+)(?: to ([0-9.]+))? mm smaller")
          .match(refused);
  ASSERT_TRUE(told.hasMatch()) << refused.toStdString();
  const double least = told.captured(1).toDouble();
  const double most = told.captured(2).isEmpty() ? least : told.captured(2).toDouble();
  const int elevation = kHigh - static_cast<int>(std::lround(500 * (least + most)));
  ASSERT_TRUE(insertReductionSurface({}, {}, QString::number(elevation)));
  const QString said = calculate();
  EXPECT_FALSE(said.contains("does not cut across")) << elevation << ": " << said.toStdString();
  // Through the template it may still end within it: that refusal names its own change.
  if (said.contains("could not be split")) {
    EXPECT_THAT(said.toStdString(), testing::HasSubstr("insert the reduction surface anew"));
  }
}

// The journey's design split with the elevation that its warning of no pin names, 7.4 mm more
// than the 1 mm offered: the surface then passes through the template beside the implants, and
// each of the two sides gets its pins, but it also cuts the buccal wire off them where the wire
// runs lower. The template was written without a word and then judged no closed body, six parts in
// its file. The pieces that no pin holds are left out and named, each place once (a place was
// named once for each of its pieces), and the two that pins hold are the template, written as
// they are.
TEST_F(TemplateAdvice, TheElevationThatTheWarningOfNoPinNamesGivesATemplateThatPinsHold) {
  const HangReporter hang(280s);
  planTheDemo();
  if (HasFatalFailure()) return;
  drawTheJourneysDesign();
  ASSERT_TRUE(insertReductionSurface("20 0 25 20", {}, "8400"));
  const QString said = calculate();
  EXPECT_FALSE(said.contains("not a closed body")) << said.toStdString();
  EXPECT_FALSE(said.contains("No pin joins")) << said.toStdString();
  EXPECT_THAT(said.toStdString(),
              testing::HasSubstr("piece(s) off the template that no pin holds on the reduction "
                                 "guide, at the buccal wire"));
  EXPECT_THAT(said.toStdString(), testing::HasSubstr("smaller elevation"));
  // No elevation alone keeps them with this extension: the answer says so and what else to change.
  EXPECT_THAT(said.toStdString(),
              testing::AllOf(testing::HasSubstr("No elevation of the reduction surface from"),
                             testing::HasSubstr("ends within the template: insert it anew with a "
                                                "larger extension")));
  // Each place is named once: pieces at one place were named as often as there were.
  const QRegularExpressionMatch listed =
      QRegularExpression("no pin holds on the reduction guide, (.*?): they were left out")
          .match(said);
  ASSERT_TRUE(listed.hasMatch()) << said.toStdString();
  QStringList places =
      listed.captured(1).remove(QRegularExpression(" and \\d+ more place\\(s\\)$")).split("; ");
  EXPECT_EQ(places.removeDuplicates(), 0) << said.toStdString();
  const oxaPolyData* stentSurface = doc().objects().getStentSurface();
  ASSERT_NE(stentSurface, nullptr);
  // What was named as left out is gone from the template, not only told of.
  EXPECT_EQ(test::judgeWithVtk(*polyDataToFlatMesh(stentSurface->getMesh())).parts, 2);
  expectAReductionGuideBesideAWritableTemplate();
}

// The journey's design, each answer done as it reads: the extension, the offsets and the elevation
// that it names inserted as named. Done so, it went three rounds of extension and offsets, then
// named an elevation 7.4 mm larger for a pin, at which the surface cut four pieces off the
// template and said only "a smaller elevation". Each answer now names the values with which the
// surface reaches across the template and the elevation at which the pins hold every piece and
// every sleeve support stays.
TEST_F(TemplateAdvice, EveryAnswerFollowedAsItReadsEndsInATemplateThatPinsHold) {
  const HangReporter hang(600s);
  planTheDemo();
  if (HasFatalFailure()) return;
  drawTheJourneysDesign();
  ASSERT_TRUE(insertReductionSurface());
  int extension = 12000;
  QString offsets, elevation;
  const QRegularExpression named(QStringLiteral("an elevation of ([0-9.]+) mm \\((-?\\d+) µm\\)"));
  const QRegularExpression reaching(QStringLiteral(
      "with an extension of ([0-9.]+) mm \\((\\d+) µm\\) and the offsets \"([^\"]*)\""));
  int reachRounds = 0;
  QString said = calculate();
  QStringList answers{said};
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(said.toStdString());
    EXPECT_FALSE(said.contains("No elevation of the reduction surface"));
    const QRegularExpressionMatch value = named.match(said);
    if (const QRegularExpressionMatch reach = reaching.match(said); reach.hasMatch()) {
      extension = reach.captured(2).toInt();
      offsets = reach.captured(3);
      ++reachRounds;
    } else if (value.hasMatch()) {
      EXPECT_EQ(value.captured(2).toInt(), std::lround(1000 * value.captured(1).toDouble()));
      // Each named elevation is named alike wherever the answer names one.
      EXPECT_EQ(said.count(value.captured(0)), said.count("an elevation of"));
      if (value.captured(2) == elevation) break;
      elevation = value.captured(2);
      // A template that was written locked its version: the change goes into a new one, which
      // Calculate says. It used to do nothing.
      if (doc().session().isVersionLocked()) {
        EXPECT_THAT(calculate().toStdString(),
                    testing::HasSubstr("This version of the case was locked when its template "
                                       "was calculated"));
        planInANewVersion();
        if (HasFatalFailure()) return;
      }
    } else {
      break;
    }
    ASSERT_TRUE(insertReductionSurface(offsets, QString::number(extension), elevation));
    said = calculate();
    answers.push_back(said);
  }
  SCOPED_TRACE(answers.join("\n---\n").toStdString());
  for (const char* fault : {"could not be split", "No pin joins", "implants join the template",
                            "no pin holds", "left out", "No elevation", "not a closed body"})
    EXPECT_FALSE(said.contains(fault)) << fault;
  EXPECT_FALSE(elevation.isEmpty()) << "no elevation was named";
  // The surface's extension and offsets are named once, with the values that reach across the
  // template: three rounds went by when it said only "a larger extension".
  EXPECT_EQ(reachRounds, 1);
  const oxaPolyData* stentSurface = doc().objects().getStentSurface();
  ASSERT_NE(stentSurface, nullptr);
  EXPECT_TRUE(test::judgeWithVtk(*polyDataToFlatMesh(stentSurface->getMesh())).isSolid());
  expectAReductionGuideBesideAWritableTemplate();
}

// A reduction surface asked to reach 30 mm beside the implants cannot be built along the demo's
// arch. The command used to end without a word, then said only which values built none; it now
// names the widest extension that builds one, and that one does.
TEST_F(TemplateAdvice, AReductionSurfaceTooWideForTheArchNamesAnExtensionThatBuildsOne) {
  const HangReporter hang(280s);
  planTheDemo();
  if (HasFatalFailure()) return;
  const auto told = dialogs.expectMessage("none-built", "No reduction surface", "OK");
  EXPECT_FALSE(insertReductionSurface({}, "30000"));
  ASSERT_TRUE(*told);
  const auto answer = std::ranges::find_if(
      dialogs.log(), [](const QString& text) { return text.contains("No reduction surface"); });
  ASSERT_NE(answer, dialogs.log().end());
  const QRegularExpressionMatch offered =
      QRegularExpression(
          "with an extension of (\\d+) mm it can: insert it anew with that "
          "extension \\((\\d+) µm\\)")
          .match(*answer);
  ASSERT_TRUE(offered.hasMatch()) << answer->toStdString();
  EXPECT_LT(offered.captured(1).toInt(), 30);
  EXPECT_GE(offered.captured(1).toInt(), 12) << "the default extension builds one";
  EXPECT_EQ(offered.captured(2).toInt(), 1000 * offered.captured(1).toInt());
  EXPECT_EQ(doc().session().findObjectByName("red.surf-"), nullptr);
  EXPECT_TRUE(insertReductionSurface({}, offered.captured(2)));
  EXPECT_NE(doc().session().findObjectByName("red.surf-1"), nullptr);
}

// A new user's oral wire on the tongue's side, seen from above with the view zoomed in for the
// front, from 37 to 33 and on from 43, where the front teeth lie below the view, its last point
// picked behind 45 with the view turned to the right. The wire runs through 45, and the scan cuts
// off its end, which alone reaches the sleeve support of 46: the support was left out with no word
// of what to change, then with advice about the support where the wire is what to change.
TEST_F(TemplateAdvice, ASupportThatTheOralWireMeetsOnlyInTheScanIsToldWhatToChange) {
  const HangReporter hang(280s);
  planTheDemo();
  if (HasFatalFailure()) return;
  lookFrom("Top");
  click(entry(StentLingualWire));
  for (const int fdi : {37, 36, 35, 34, 33, 43, 44}) clickInView(besideTooth(truth, fdi, -1));
  lookFrom("Right");
  clickInView(besideTooth(truth, 45, -1));
  EXPECT_EQ(stent().getCurrentPoints().size(), 8u);
  click(entry(StentLingualWire));
  ASSERT_EQ(stent().countElementsOfType(LingualWire), 1);
  const QString said = calculate();
  EXPECT_NE(doc().objects().getStentSurface(), nullptr) << said.toStdString();
  EXPECT_THAT(said.toStdString(),
              testing::HasSubstr("The sleeve support of tooth 46 is joined only to the end of "
                                 "the oral wire, 4.0 mm below the tips of the teeth, which is cut "
                                 "off from the template where the wire runs through the model "
                                 "scan, and was left out with it: move the wire's last points"));
}

// The same user zooms out until the whole arch shows from above and clicks beside every tooth
// from 37 round to 47. Clicks below the view's edge were once taken for clicks that placed no
// point on the scan; each click that the view shows places one, and the wire holds every support.
TEST_F(TemplateAdvice, AnOralWireRoundTheWholeArchTakesEveryClickAndHoldsEverySupport) {
  const HangReporter hang(280s);
  planTheDemo();
  if (HasFatalFailure()) return;
  lookFrom("Top");
  zoom(view(), -3);
  click(entry(StentLingualWire));
  std::size_t clicks = 0;
  for (const int fdi : {37, 36, 35, 34, 33, 32, 31, 41, 42, 43, 44, 45, 46, 47}) {
    clickInView(besideTooth(truth, fdi, -1));
    EXPECT_EQ(stent().getCurrentPoints().size(), ++clicks) << "the click beside " << fdi;
  }
  picture("oral-wire");
  click(entry(StentLingualWire));
  const QString said = calculate();
  EXPECT_NE(doc().objects().getStentSurface(), nullptr) << said.toStdString();
  for (const char* fault : {"could not", "left out", "not joined"})
    EXPECT_FALSE(said.contains(fault)) << said.toStdString();
}

// The same demo on a lab's plaster cast of the lower jaw, scanned in its scanner's frame about
// 200 mm from the origin and turned, on its base, with the few open edges of a cast's scan.
class TemplateAdviceOnACast : public TemplateAdvice {
 protected:
  void SetUp() override {
    PhantomWindow::SetUp();
    setAccountSetting({"menuOptions"}, "8");
    const phantom::CastKind kind = phantom::CastKind::lower;
    phantom::writeStl(phantom::makeCast({.kind = kind}), output / "phantom/scan.stl");
    phantom::writeTruth(phantom::scannerPlacement(kind).inverse(), output / "phantom/truth.json");
    truth = PhantomTruth::read(output / "phantom/truth.json");
  }
};

// Its template and plan are written, the template in the cast's own frame, where it sits on the
// cast as it does on the CT.
TEST_F(TemplateAdviceOnACast, TheJourneysDesignGivesATemplateThatSitsOnTheCastInItsFile) {
  const HangReporter hang(280s);
  QString said;
  calculateTheJourneysDesign(said);
  if (HasFatalFailure()) return;

  QString shownPlan;
  doc().exports().showReport = [&](const QString& path) {
    shownPlan = path;
    return true;
  };
  dialogs.expectMessage("plan-unapproved-steps", "proceed anyway?", "Yes");
  click(named("Export"));
  picture("export-step");
  click(entry(ExportSurgicalPlan));
  ASSERT_TRUE(waitUntil([&] { return !shownPlan.isEmpty(); })) << "the plan never came";
  EXPECT_EQ(test::readBytes(shownPlan.toStdString()).substr(0, 5), "%PDF-");
  const std::filesystem::path stl = output / "template.stl";
  std::filesystem::remove(stl);
  const auto saved = dialogs.expect(
      "template-save",
      [](QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; },
      [&](QWidget& dialog) { chooseInFileDialog(static_cast<QFileDialog&>(dialog), qPath(stl)); });
  click(entry(ExportStent));
  ASSERT_TRUE(waitUntil([&] { return *saved && std::filesystem::exists(stl); }));
  picture("template-exported");

  const auto reader = vtkSmartPointer<vtkSTLReader>::New();
  reader->SetFileName(stl.c_str());
  reader->Update();
  vtkPoints* points = reader->GetOutput()->GetPoints();
  ASSERT_TRUE(points && points->GetNumberOfPoints() > 0);
  const Pose castToCt = Pose::fromJson(truth.json["scanToVolume"]);
  double nearest = 1e9;
  for (vtkIdType i = 0; i < points->GetNumberOfPoints(); ++i) {
    const Point3d p = castToCt.apply(point(points->GetPoint(i)));
    nearest = std::min(nearest, phantom::distanceToScanSurface({p[0], p[1], p[2]}));
  }
  EXPECT_GT(nearest, -0.05) << "mm into the cast";
  EXPECT_LT(nearest, 0.3) << "mm off the cast at the nearest";
}

// The demo's scan as a scanner's export may leave it: under each point of the journey's buccal
// wire, one facet repeated the other way round. The template was refused as not one closed solid,
// with "Change the design where it meets the model scan", for a fault of the scan's.
class TemplateAdviceOnADoubledScan : public TemplateAdvice {
 protected:
  void SetUp() override {
    TemplateAdvice::SetUp();
    phantom::Scan scan = phantom::makeScan(kScan);
    const Pose volumeToScan = Pose::fromJson(truth.json["scanToVolume"]).inverse();
    const auto centroid = [&scan](const std::array<int, 3>& triangle) {
      Point3d sum;
      for (const int corner : triangle) {
        const auto& v = scan.vertices[corner];
        sum += Vec3d(v[0], v[1], v[2]) / 3;
      }
      return sum;
    };
    for (const int fdi : {44, 43, 42, 41, 31, 32, 33, 34, 35, 36, 37, 45, 46, 47}) {
      const Point3d under = volumeToScan.apply(besideTooth(truth, fdi));
      const auto nearest = std::ranges::min_element(
          scan.triangles, {}, [&](const auto& t) { return (centroid(t) - under).length(); });
      scan.triangles.push_back({(*nearest)[2], (*nearest)[1], (*nearest)[0]});
    }
    phantom::writeStl(scan, output / "phantom/scan.stl");
  }
};

// The copies are left out and the user is told; the template is the journey's.
TEST_F(TemplateAdviceOnADoubledScan, TheJourneysDesignIsCalculatedAndToldOfTheCopies) {
  const HangReporter hang(280s);
  QString said;
  calculateTheJourneysDesign(said);
  if (HasFatalFailure()) return;
  EXPECT_THAT(said.toStdString(),
              testing::HasSubstr("14 facets of the model scan lay doubled back on others and "
                                 "were left out."));
}

}  // namespace
