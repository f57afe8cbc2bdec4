#include <gmock/gmock.h>
#include <vtkActor.h>
#include <vtkImageData.h>

#include <QSignalSpy>

#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_collision_detector.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/archive/xform.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_loading.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/remote_xform.h"
#include "planning/objects/undo_objects.h"
#include "planning/objects/undo_xform.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/planning_fixture.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/event_waits.h"
#include "tests/support/phantom_data.h"
#include "widgets/nerves/nerve_widget.h"

namespace {

using namespace test;

struct InfoWindow : IHelpPresenter {
  void showInfoText(const QString& text) override { shown.push_back(text); }
  void hideInfoText() override { shown.push_back({}); }
  std::vector<QString> shown;
};

class NerveCanalsTest : public PlanningTest {
 protected:
  NerveCanalsTest() { doc.surroundings().help = &info; }

  // Diameter 4, length 10, margin 0.5, upright with its top at the origin.
  oxaImplant& addImplant(int position = 6, int quadrant = 3) {
    const auto implant = std::make_shared<oxaImplant>(quadrant, position);
    implant->setDiameterText("4");
    implant->setLengthText("10");
    implant->stepThickSafetyCylinder(
        static_cast<int>(std::lround((0.5 - implant->getThickSafetyCylinder()) / 0.1)));
    EXPECT_NEAR(implant->getThickSafetyCylinder(), 0.5, 1e-9);
    getOxaUserData(&implant->mesh);
    session.model().addObject(implant);
    return *implant;
  }

  // A straight left canal along y through (x, 0, -5).
  void markCanal(double x) {
    oxaNerve* nerve = doc.nerves().getNerve(0);
    ASSERT_NE(nerve, nullptr);
    for (const double y : {-20.0, 0.0, 20.0}) nerve->addMarkerPoint({x, y, -5}, true, false);
  }

  bool waitForReport() {
    QSignalSpy reports(&doc.nerves().detector(), &CNerveCollisionDetector::finished);
    return reports.wait(test::kHungMs);
  }

  // The newest check has been reported.
  bool settled() { return !doc.nerves().detector().isBusy() || waitForReport(); }

  InfoWindow info;
};

TEST_F(NerveCanalsTest, EachSideHasOneNerveFoundByName) {
  oxaNerve* right = doc.nerves().getNerve(1);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(doc.nerves().getNerve(1), right);
  EXPECT_EQ(right->side(), 1);
  EXPECT_FALSE(
      session.model().findObjectRecordsByName("RightNerve", Scope::CurrentVersion).empty());
  EXPECT_EQ(doc.nerves().findNerve(0), nullptr);
  oxaNerve* left = doc.nerves().getNerve(0);
  EXPECT_EQ(doc.nerves().getNerve(2), left);
  EXPECT_EQ(left->side(), 0);
}

TEST_F(NerveCanalsTest, TheInsertPointCommandTurnsItsModeOverWhateverItsState) {
  using enum oxaGuiCommand;
  ASSERT_TRUE(doc.commands().has(NerveInsertPoint));
  const struct {
    int state;
    bool after;
  } calls[] = {{kCommandOn, true},      {kCommandOn, false}, {kCommandOff, true},
               {kCommandToggle, false}, {kCommandOff, true}, {kCommandOn, false}};
  for (const auto& [state, after] : calls) {
    doc.executeCommand(NerveInsertPoint, state);
    EXPECT_EQ(doc.display().isNerveInsertPointMode(), after) << "state " << state;
    EXPECT_EQ(stepBar.highlighted[NerveInsertPoint], after) << "state " << state;
  }
}

TEST_F(NerveCanalsTest, EveryMoveOfAnImplantIsCheckedWithoutARemoteSession) {
  session.setCurrentJaw(kLowerJaw);
  ASSERT_EQ(doc.remoteMirror(), nullptr);
  const oxaImplant& implant = addImplant();
  markCanal(3.0);
  // 3 mm between the axes: into the zone. The nerve's tube has a radius of 1.25.
  sendRemoteXForm(doc, implant.ModelObjectId(), ON_Xform::Identity(), ViewType::Axial, 0, true);
  ASSERT_TRUE(waitForReport());
  const NerveClearanceReport& report = doc.nerves().detector().lastReport();
  EXPECT_TRUE(report.sides[0].contact);
  EXPECT_NEAR(report.sides[0].clearance, 3 - 2.5 - 1.25, 1e-6);
  ASSERT_FALSE(info.shown.empty());
  EXPECT_EQ(info.shown.back(),
            "Safety cylinder is in contact with the marker of the left nerve (implant 36, "
            "-0.8 mm)");

  // Moved 2 mm away, by the body's id: 5 mm between the axes, 1.25 mm clear.
  sendRemoteXForm(doc, implant.mesh.ModelObjectId(), ON_Xform::Translation({-2, 0, 0}),
                  ViewType::Volume, 0, false);
  ASSERT_TRUE(waitForReport());
  EXPECT_FALSE(doc.nerves().detector().lastReport().sides[0].contact);
  EXPECT_NEAR(doc.nerves().detector().lastReport().sides[0].clearance, 5 - 2.5 - 1.25, 1e-6);
  EXPECT_EQ(info.shown.back(), QString());

  // Within half a millimetre the user is warned of the proximity.
  sendRemoteXForm(doc, implant.ModelObjectId(), ON_Xform::Translation({-1.05, 0, 0}),
                  ViewType::Volume, 0, false);
  ASSERT_TRUE(waitForReport());
  EXPECT_EQ(info.shown.back(),
            "Safety cylinder proximity to marker of the nerve = 0 mm (implant 36)");
}

// A canal that comes nearest to an implant where its course is a guess gives no safe distance,
// however clear the guessed line: the info window, the plans and the approval say so.
TEST_F(NerveCanalsTest, TheDistanceToAGuessedCourseIsNoSafeDistance) {
  session.setCurrentJaw(kLowerJaw);
  oxaImplant& implant = addImplant();
  markCanal(6.0);
  doc.nerves().getNerve(0)->setUncertainStretches({{{6, -10, -5}, {6, 10, -5}, 20}});
  struct Case {
    const char* where;
    ON_Xform placement;
    const char* shown;
    const char* told;
  };
  for (const Case& c : {
           Case{"clear of it", ON_Xform::Identity(),
                "Implant 36: the canal of the left nerve comes nearest to it where its course is "
                "a guess, not found in the CT; it may run nearer than 2.2 mm.",
                "Implant 36: the canal of the left nerve comes nearest to it where its course is "
                "a guess, not found in the CT; it may run nearer than 2.2 mm."},
           Case{"reaching into it", ON_Xform::Translation({3, 0, 0}),
                "Safety cylinder is in contact with the marker of the left nerve (implant 36, "
                "-0.8 mm)<br>Where implant 36 reaches the left nerve, its course is a guess, not "
                "found in the CT.",
                "Implant 36: its safety cylinder reaches 0.8 mm into the canal of the left nerve. "
                "The canal's course there is a guess, not found in the CT."},
           // Where the found course is the nearer, the figure stands as it is.
           Case{"nearer to the found course", ON_Xform::Translation({0, -22, 0}), "", nullptr},
       }) {
    SCOPED_TRACE(c.where);
    setObjectUserDataXform(&implant.mesh, c.placement);
    ASSERT_TRUE(doc.nerves().recheckImplants());
    ASSERT_TRUE(waitForReport());
    ASSERT_FALSE(info.shown.empty());
    EXPECT_EQ(info.shown.back(), c.shown);
    const QStringList told = doc.nerves().contactTextsNow();
    EXPECT_EQ(told, c.told ? QStringList{c.told} : QStringList());
    // What stands against the plan stands against approving the implants.
    QStringList approval;
    doc.workflow().rulesOf(oxaGuiCommand::Implants).warnings(approval);
    for (const QString& text : told) EXPECT_TRUE(approval.contains(text));
  }
  // The upper jaw's implants lie nowhere near the canals' guesses.
  addImplant(6, 1);
  EXPECT_TRUE(doc.nerves().contactTextsNow().empty());
}

// An implant is judged against the canal of its own side. Where that one is not marked, the far
// side's canal, across the midline, is no figure of its nerve: the info window, the plans and the
// approval say that none was checked, and a reach into the far canal is still told.
TEST_F(NerveCanalsTest, AnImplantOnTheSideOfAnUnmarkedCanalIsToldSo) {
  session.setCurrentJaw(kLowerJaw);
  oxaImplant& at36 = addImplant(6, 3);
  oxaImplant& at46 = addImplant(6, 4);
  // Only the right canal, along y through (-40, 0, -5), and all of it a guess; 46 is 6 mm off it.
  oxaNerve* right = doc.nerves().getNerve(1);
  for (const double y : {-20.0, 0.0, 20.0}) right->addMarkerPoint({-40, y, -5}, true, false);
  right->setUncertainStretches({{{-40, -20, -5}, {-40, 20, -5}, 40}});
  setObjectUserDataXform(&at46.mesh, ON_Xform::Translation({-34, 0, 0}));
  const QString unmarked =
      "Implant 36 lies on the left, where no nerve canal is marked: it was checked against none "
      "on its side.";
  const QString guessed46 =
      "Implant 46: the canal of the right nerve comes nearest to it where its course is a guess, "
      "not found in the CT; it may run nearer than 2.2 mm.";
  struct Case {
    const char* where;
    ON_Xform placement;
    QStringList told;
  };
  for (const Case& c : {
           Case{"across the midline", ON_Xform::Identity(), {unmarked, guessed46}},
           // Dragged over to the right canal, it keeps its tooth: the reach is told beside it.
           Case{"reaching into the far canal",
                ON_Xform::Translation({-37, 0, 0}),
                {unmarked,
                 "Implant 36: its safety cylinder reaches 0.8 mm into the canal of the right "
                 "nerve. The canal's course there is a guess, not found in the CT.",
                 guessed46}},
       }) {
    SCOPED_TRACE(c.where);
    setObjectUserDataXform(&at36.mesh, c.placement);
    EXPECT_EQ(doc.nerves().contactTextsNow(), c.told);
    QStringList approval;
    doc.workflow().rulesOf(oxaGuiCommand::Implants).warnings(approval);
    for (const QString& text : c.told) EXPECT_TRUE(approval.contains(text)) << text.toStdString();
    ASSERT_TRUE(doc.nerves().recheckImplants());
    ASSERT_TRUE(waitForReport());
    ASSERT_FALSE(info.shown.empty());
    EXPECT_THAT(info.shown.back().toStdString(), testing::HasSubstr(unmarked.toStdString()));
    EXPECT_THAT(info.shown.back().toStdString(),
                testing::Not(testing::ContainsRegex("Implant 36: the canal of the right")));
  }
  // Once the left canal is marked, 36 is judged against it, and the note goes.
  markCanal(30.0);
  setObjectUserDataXform(&at36.mesh, ON_Xform::Identity());
  EXPECT_EQ(doc.nerves().contactTextsNow(), QStringList{guessed46});
}

TEST_F(NerveCanalsTest, AWarningStaysWhileAnotherImplantIsMovedClear) {
  session.setCurrentJaw(kLowerJaw);
  oxaImplant& touching = addImplant(6);
  const oxaImplant& moved = addImplant(4);
  setObjectUserDataXform(&touching.mesh, ON_Xform::Translation({1, 0, 0}));
  markCanal(3.0);
  sendRemoteXForm(doc, moved.ModelObjectId(), ON_Xform::Translation({-20, 0, 0}), ViewType::Axial,
                  0, false);
  ASSERT_TRUE(settled());
  const auto& reports = doc.nerves().detector().lastReports();
  ASSERT_EQ(reports.size(), 2u);
  // The moved implant comes first; the other is measured where it stands.
  EXPECT_EQ(reports[0].implant, moved.ModelObjectId());
  EXPECT_FALSE(reports[0].sides[0].contact);
  EXPECT_TRUE(reports[1].sides[0].contact);
  // Its axis 2 mm from the canal's: the centre line runs inside the zone.
  EXPECT_NEAR(reports[1].sides[0].clearance, -1.25, 1e-6);
  EXPECT_EQ(info.shown.back(),
            "Safety cylinder is in contact with the marker of the left nerve (implant 36, "
            "-1.3 mm)");
}

TEST_F(NerveCanalsTest, AReadCaseIsCheckedAtOnce) {
  session.setCurrentJaw(kLowerJaw);
  addImplant();
  markCanal(3.0);
  ASSERT_TRUE(info.shown.empty());
  ASSERT_TRUE(doc.loading().setupAfterLoad(1));
  ASSERT_TRUE(settled());
  ASSERT_FALSE(info.shown.empty());
  EXPECT_THAT(info.shown.back().toStdString(), testing::HasSubstr("in contact"));
}

TEST_F(NerveCanalsTest, AMoveThatIsUndoneOrRedoneIsCheckedToo) {
  session.setCurrentJaw(kLowerJaw);
  const oxaImplant& implant = addImplant();
  markCanal(3.0);
  const ON_Xform away = ON_Xform::Translation({-2, 0, 0});
  doc.workflow().pushUndoCommand(std::make_unique<oxaUndoXForm>(doc, implant.mesh.ModelObjectId(),
                                                                away, ON_Xform::Identity()));
  ASSERT_TRUE(waitForReport());
  EXPECT_TRUE(doc.nerves().detector().lastReport().sides[0].contact);
  doc.workflow().getUndoStack().undo();
  ASSERT_TRUE(waitForReport());
  EXPECT_FALSE(doc.nerves().detector().lastReport().sides[0].contact);
  doc.workflow().getUndoStack().redo();
  ASSERT_TRUE(waitForReport());
  EXPECT_TRUE(doc.nerves().detector().lastReport().sides[0].contact);
}

TEST_F(NerveCanalsTest, TheCheckWorksOnASnapshotOfTheCanals) {
  session.setCurrentJaw(kLowerJaw);
  const oxaImplant& implant = addImplant();
  markCanal(3.0);
  sendRemoteXForm(doc, implant.ModelObjectId(), ON_Xform::Identity(), ViewType::Axial, 0, true);
  // The canal changes while the check may still run; the check sees it as it was asked for.
  oxaNerve* nerve = doc.nerves().getNerve(0);
  while (nerve->markerCount() > 0) nerve->removeMarkerPoint(nerve->pointAt(0));
  ASSERT_EQ(doc.nerves().getNerve(0)->markerCount(), 0);
  ASSERT_TRUE(waitForReport());
  EXPECT_TRUE(doc.nerves().detector().lastReport().sides[0].contact);
  // Asked anew, it sees the canal gone.
  sendRemoteXForm(doc, implant.ModelObjectId(), ON_Xform::Identity(), ViewType::Axial, 0, true);
  ASSERT_TRUE(waitForReport());
  EXPECT_FALSE(doc.nerves().detector().lastReport().sides[0].measured);
}

TEST_F(NerveCanalsTest, OnlyImplantsOfTheLowerJawAreChecked) {
  session.setCurrentJaw(kUpperJaw);
  const oxaImplant& implant = addImplant();
  markCanal(3.0);
  sendRemoteXForm(doc, implant.ModelObjectId(), ON_Xform::Identity(), ViewType::Axial, 0, true);
  EXPECT_FALSE(doc.nerves().detector().isBusy());
  // Back in the lower jaw, its implants are checked at once.
  session.setCurrentJaw(kLowerJaw);
  EXPECT_TRUE(doc.nerves().detector().isBusy());
  ASSERT_TRUE(settled());
  EXPECT_TRUE(doc.nerves().detector().lastReport().sides[0].contact);
  EXPECT_FALSE(doc.nerves().startCollisionCheck(ON_CreateUuid(), ON_Xform::Identity()));
  EXPECT_FALSE(doc.nerves().detector().isBusy());
}

TEST_F(NerveCanalsTest, AnImplantInsertedTakenOutOrPutBackIsCheckedAtOnce) {
  session.setCurrentJaw(kLowerJaw);
  markCanal(3.0);
  ASSERT_TRUE(settled());
  // Inserted into the canal: the warning comes at once, before any move.
  const oxaImplant& implant = addImplant();
  doc.workflow().pushUndoCommand(std::make_unique<oxaUndoInsertObject>(doc, implant));
  ASSERT_TRUE(settled());
  ASSERT_FALSE(info.shown.empty());
  ASSERT_THAT(info.shown.back().toStdString(), testing::HasSubstr("in contact"));
  doc.workflow().pushUndoCommand(std::make_unique<oxaUndoDelete>(doc, implant));
  ASSERT_TRUE(settled());
  EXPECT_TRUE(doc.nerves().detector().lastReports().empty());
  EXPECT_EQ(info.shown.back(), QString());
  doc.workflow().getUndoStack().undo();
  ASSERT_TRUE(settled());
  EXPECT_THAT(info.shown.back().toStdString(), testing::HasSubstr("in contact"));
}

// The phantom's left canal, and an implant at 36 whose axis is the site's, moved until it crosses
// the canal: its shoulder 2 mm below the canal's tube, its sleeve's lower end 8 mm above the
// shoulder. The implant keeps clear of the canal; the drill that reaches it does not.
class DrillPathNerve : public NerveCanalsTest {
 protected:
  void SetUp() override {
    session.setCurrentJaw(kLowerJaw);
    const phantom::Truth& truth = phantom::truth();
    oxaNerve* nerve = doc.nerves().getNerve(0);
    for (std::size_t i = 0; i < truth.leftCanal.size(); i += 1 + truth.leftCanal.size() / 8) {
      nerve->addMarkerPoint(point(truth.leftCanal[i]), true, false);
    }
    const auto site = std::ranges::find(truth.implantSites, 36, &phantom::ImplantSite::fdi);
    axis = Vec3d(point(site->axis) - Point3d()).normalized();
    const Point3d crest = point(site->crest);
    // Where the site's axis passes nearest to the canal.
    const auto offAxis = [&](const phantom::Point& p) {
      return (point(p) - crest - dot(point(p) - crest, axis) * axis).length();
    };
    const auto nearest = std::ranges::min_element(truth.leftCanal, {}, offAxis);
    ASSERT_TRUE(nearest > truth.leftCanal.begin() && nearest + 1 < truth.leftCanal.end());
    onCanal = point(*nearest);
    across = cross(axis, point(nearest[1]) - point(nearest[-1])).normalized();
    implant = &addImplant(6);
    implant->setDistSleeve(8);
  }

  static Point3d point(const phantom::Point& p) { return {p[0], p[1], p[2]}; }

  // The shoulder below the canal, moved `aside` millimetres across the axis and the canal.
  ON_Xform standing(double aside) const {
    const Point3d shoulder = onCanal - (oxaNerve::kTubeRadius + 2) * axis;
    const Point3d at = shoulder + aside * across;
    return ON_Xform::Translation({at.x(), at.y(), at.z()}) *
           ON_Xform::Rotation({0, 0, 1}, {axis.x(), axis.y(), axis.z()}, {0, 0, 0});
  }

  const SideClearance& moveTo(const ON_Xform& placement) {
    sendRemoteXForm(doc, implant->ModelObjectId(), placement, ViewType::Sagittal, 0, false);
    EXPECT_TRUE(waitForReport());
    return doc.nerves().detector().lastReport().sides[0];
  }

  Vec3d axis, across;
  Point3d onCanal;
  oxaImplant* implant = nullptr;
};

TEST_F(DrillPathNerve, AnImplantBelowTheCanalWarnsUntilItsPathIsClear) {
  const SideClearance& below = moveTo(standing(0));
  EXPECT_TRUE(below.contact);
  EXPECT_TRUE(below.inDrillPath);
  ASSERT_FALSE(info.shown.empty());
  EXPECT_THAT(info.shown.back().toStdString(),
              testing::StartsWith("The marker of the left nerve lies in the drill path of "
                                  "implant 36 ("));

  // The canal's wall 2 mm beside the drill's way: no warning, nor one of the proximity.
  const double beside = 2.5 + oxaNerve::kTubeRadius + 2;
  const SideClearance& clear = moveTo(standing(beside));
  EXPECT_FALSE(clear.contact);
  EXPECT_NEAR(clear.clearance, 2, 0.2);
  EXPECT_EQ(info.shown.back(), QString());

  // Back under the canal, it warns again.
  EXPECT_TRUE(moveTo(standing(0)).contact);
  EXPECT_THAT(info.shown.back().toStdString(), testing::HasSubstr("drill path of implant 36"));
}

// The sleeve sets where the drill begins: a sleeve raised or lowered is checked at once, as a move
// of the implant is.
TEST_F(DrillPathNerve, ASleeveMovedAlongTheAxisIsCheckedAtOnce) {
  // Its lower end 1 mm over the shoulder, 1 mm short of the canal's wall.
  session.setMode(kEditingMode, false, false);
  implant->setDistSleeve(1);
  ASSERT_TRUE(setObjectUserDataXform(&implant->mesh, standing(0)));
  EXPECT_FALSE(moveTo(standing(0)).contact);
  ASSERT_TRUE(doc.implants().setSleeveDistance(*implant, 8));
  ASSERT_TRUE(waitForReport());
  EXPECT_TRUE(doc.nerves().detector().lastReport().sides[0].inDrillPath);
  EXPECT_THAT(info.shown.back().toStdString(), testing::HasSubstr("drill path of implant 36"));

  ASSERT_TRUE(doc.implants().setSleeveDistance(*implant, 1));
  ASSERT_TRUE(waitForReport());
  EXPECT_FALSE(doc.nerves().detector().lastReport().sides[0].contact);
  EXPECT_EQ(info.shown.back(), QString());
}

TEST_F(DrillPathNerve, TheWarningNamesThePathAndHowNearItComes) {
  std::vector<NerveClearanceReport> reports(2);
  for (auto& report : reports) report.implant = ON_CreateUuid();
  reports[0].sides[0] = {true, true, -1.25, {}, true};
  reports[1].sides[1] = {true, false, 0.3, {}, true};
  const auto name = [&](const ON_UUID& id) {
    return QString::number(id == reports[0].implant ? 46 : 47);
  };
  EXPECT_EQ(NerveCanals::reportText(reports, name),
            "The marker of the left nerve lies in the drill path of implant 46 (-1.3 mm)\n"
            "Drill path proximity to marker of the nerve = 0 mm (implant 47)");
}

TEST(NerveReport, EveryImplantThatTouchesComesNearOrWasNotCheckedHasItsLine) {
  std::vector<NerveClearanceReport> reports(5);
  for (auto& report : reports) report.implant = ON_CreateUuid();
  reports[0].sides[1] = {true, true, -0.2, {}};
  reports[1].sides[0] = {true, false, 0.49, {}};
  reports[2].sides[1] = {true, false, 0.5, {}};
  reports[3].failed = true;
  reports[4].sides[0] = {true, true, -3, {}};
  const auto name = [&](const ON_UUID& id) {
    // The last implant has gone from the case since it was checked.
    for (int i = 0; i < 4; ++i)
      if (reports[i].implant == id) return QString::number(41 + i);
    return QString();
  };
  EXPECT_EQ(NerveCanals::reportText(reports, name),
            "Safety cylinder is in contact with the marker of the right nerve (implant 41, "
            "-0.2 mm)\n"
            "Safety cylinder proximity to marker of the nerve = 0 mm (implant 42)\n"
            "The safety cylinder of implant 44 could not be checked against the nerves");
  EXPECT_EQ(NerveCanals::reportText({reports[2]}, name), QString());
  // An unmeasured side is no clearance of 0.
  NerveClearanceReport unmeasured;
  unmeasured.implant = reports[0].implant;
  EXPECT_EQ(NerveCanals::reportText({unmeasured}, name), QString());
}

// The figures round to the patient's side: a clearance down, a reach into the canal up. The
// proximity note, shown only within half a millimetre, reads in whole millimetres, so 0 mm; a
// guessed course's figure beside it keeps its tenths, rounded down.
TEST(NerveReport, FiguresNeverShowMoreRoomThanThereIs) {
  NerveClearanceReport report;
  report.implant = ON_CreateUuid();
  const auto name = [](const ON_UUID&) { return QString("36"); };
  for (const auto& [clearance, contact, guessed, shown] :
       {std::tuple{0.49, false, false, "proximity to marker of the nerve = 0 mm (implant 36)"},
        {0.3, false, false, "proximity to marker of the nerve = 0 mm (implant 36)"},
        {0.04, false, false, "proximity to marker of the nerve = 0 mm (implant 36)"},
        {0.38, false, true,
         "proximity to marker of the nerve = 0 mm (implant 36)\nImplant 36: the canal of the "
         "left nerve comes nearest to it where its course is a guess, not found in the CT; it may "
         "run nearer than 0.3 mm."},
        {-0.04, true, false, "left nerve (implant 36, -0.1 mm)"},
        {-0.75, true, false, "left nerve (implant 36, -0.8 mm)"}}) {
    report.sides[0] = {true, contact, clearance, {}};
    report.sides[0].onGuessedCourse = guessed;
    EXPECT_THAT(NerveCanals::reportText({report}, name).toStdString(), testing::HasSubstr(shown))
        << clearance;
  }
  for (const auto& [clearance, centre, shown] :
       {std::tuple{-0.04, false, "reaches 0.1 mm into the canal"},
        {-0.3, false, "reaches 0.3 mm into the canal"},
        {-1.26, false, "reaches 1.3 mm into the canal"},
        {0.0, false, "reaches 0.0 mm into the canal"},
        // Past the middle only the least reach is known.
        {-1.25, true, "1.2 mm or more into it"}}) {
    const NerveCanals::Contact contact{.implant = {},
                                       .implantName = "36",
                                       .side = 0,
                                       .clearance = clearance,
                                       .inDrillPath = false,
                                       .reachesCentre = centre};
    EXPECT_THAT(NerveCanals::contactText(contact).toStdString(), testing::HasSubstr(shown))
        << clearance;
  }
}

}  // namespace
