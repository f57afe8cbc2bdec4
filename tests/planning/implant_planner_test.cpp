#include <gmock/gmock.h>
#include <vtkParametricSpline.h>
#include <vtkPolyData.h>
#include <vtkSTLReader.h>
#include <vtkTriangleFilter.h>

#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <numbers>
#include <vector>

#include "anatomy/nerves/nerve.h"
#include "anatomy/nerves/nerve_collision_detector.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/catalogue.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/kits/surgical_kit_list.h"
#include "kernel/base/vector.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/export/exports.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/implants/implant_planner.h"
#include "planning/implants/surgical_kit_change.h"
#include "planning/implants/tooth_geometry.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/remote_xform.h"
#include "planning/selection/abutment_spline.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/step_approval.h"
#include "planning/workflow/workflow.h"
#include "slicing/vtk_spline_curves.h"
#include "storage/case_environment.h"
#include "storage/case_reading.h"
#include "storage/case_writing.h"
#include "storage/versions.h"
#include "support/dental/surgical_kits.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/planning/implant_step.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_step_bar.h"
#include "tests/support/imported_volume.h"
#include "tools/phantom/phantom.h"
#include "views/view_group.h"
#include "volume/voxels.h"
#include "widgets/widget_host.h"

namespace {

using enum oxaGuiCommand;

ImplantSelection article(const char* orderCode) {
  // The texts as the dialog gives them; the catalogue completes the rest by the order code.
  return {.company = kSample,
          .series = "Straight",
          .diameter = "4.0",
          .length = "10.0",
          .orderCode = orderCode};
}

ImplantSelection unknownArticle() {
  return {.company = "Nobody",
          .series = "None",
          .diameter = "4.0",
          .length = "10.0",
          .orderCode = "NOT-IN-CATALOGUE"};
}

class ImplantPlanning : public ImplantStep {
 protected:
  oxaImplant* insert(int quadrant, int position, const char* orderCode) {
    return planner.insertImplantFromDescription(quadrant, position, article(orderCode));
  }
  // Two implants of one company and two series.
  void insertMixedSeries() {
    ASSERT_NE(insert(3, 6, "SMP-ST-40-100"), nullptr);
    ASSERT_NE(planner.insertImplantFromDescription(4, 6,
                                                   {.company = kSample,
                                                    .series = "Tapered",
                                                    .diameter = "4.0",
                                                    .length = "10.0",
                                                    .orderCode = "SMP-TP-40-100"}),
              nullptr);
  }
  bool isInCase(const oxaImplant* implant) const {
    return implant && session.model().findObjectByUuid(implant->ModelObjectId());
  }
  // The model's axis carried into the case: the longest of the body's extents, by VTK's bounds.
  static ON_3dVector axisOf(const oxaImplant& implant) {
    double b[6];
    implant.mesh.getMesh()->GetBounds(b);
    const double extents[] = {b[1] - b[0], b[3] - b[2], b[5] - b[4]};
    const int longest = static_cast<int>(std::ranges::max_element(extents) - extents);
    ON_3dVector axis(0, 0, 0);
    (longest == 0 ? axis.x : longest == 1 ? axis.y : axis.z) = 1;
    return getObjectUserDataXform(&implant.mesh) * axis;
  }
  std::string lengthsFor(const char* diameter) {
    return sql(std::string("SELECT min(length) || ' ' || max(length) FROM implant_view WHERE "
                           "series = 'Straight' AND diameter = ") +
               diameter)
        .front();
  }

  ImplantPlanner& planner = doc.implants();
};

TEST_F(ImplantPlanning, TwoInsertionsAtOneToothGiveOneImplantPointingIntoItsJaw) {
  for (const auto& [jaw, quadrant, up] :
       {std::tuple{kLowerJaw, 3, 1.0}, std::tuple{kUpperJaw, 1, -1.0}}) {
    session.setCurrentJaw(jaw);
    oxaImplant* first = insert(quadrant, 6, "SMP-ST-40-100");
    ASSERT_NE(first, nullptr);
    oxaImplant* second = insert(quadrant, 6, "SMP-ST-45-130");
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->getOrderCode(), "SMP-ST-45-130");
    EXPECT_NEAR(second->getLength(), 13, 1e-9);
    // From apex to shoulder: up into the crown of a lower jaw, down for an upper one.
    const ON_3dVector axis = axisOf(*second);
    EXPECT_NEAR(axis.z, up, 1e-9) << quadrant;
  }
  EXPECT_EQ(planner.getImplants().size(), 2u);
  // Only the new implants could be undone.
  EXPECT_EQ(doc.workflow().getUndoStack().count(), 2);
}

TEST_F(ImplantPlanning, AFailedChangeKeepsTheOldImplant) {
  oxaImplant* implant = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(implant, nullptr);
  const ON_Xform pose = getObjectUserDataXform(&implant->mesh);
  const int kit = implant->getSurgicalKitEnum();

  // Directly, and through the dialog of an edit.
  EXPECT_EQ(planner.insertImplantFromDescription(3, 6, unknownArticle()), nullptr);
  planner.selectImplant = [](ImplantSelection& selection, const auto&) {
    selection = unknownArticle();
    return true;
  };
  EXPECT_EQ(planner.insertImplantAtPosition(3, 6, true, false), implant);

  ASSERT_TRUE(isInCase(implant));
  EXPECT_EQ(planner.findImplantByPosition(3, 6), implant);
  EXPECT_EQ(implant->getOrderCode(), "SMP-ST-40-100");
  EXPECT_EQ(implant->getSurgicalKitEnum(), kit);
  EXPECT_EQ(getObjectUserDataXform(&implant->mesh), pose);
  EXPECT_EQ(doc.workflow().getUndoStack().count(), 1);

  // A new implant that the catalogue lacks leaves nothing behind.
  EXPECT_EQ(planner.insertImplantFromDescription(4, 6, unknownArticle()), nullptr);
  EXPECT_EQ(planner.findImplantByPosition(4, 6), nullptr);
  EXPECT_EQ(session.model().objectsOf<oxaImplant>(Scope::AllVersions).size(), 1u);
}

TEST_F(ImplantPlanning, APartnersImplantTakesItsClassesDiameterAndDrillNotItsGuideNumber) {
  // The diameter field names the guide; the size class gives the diameter and the usual drill.
  for (const auto& [tooth, series, guide, diameter, drill] :
       {std::tuple{4, "Medium (3.7-4.3)", "3", "3.2", "3.4"},
        std::tuple{5, "Large (4.8-5.2)", "2.0", "4.2", "4.2"},
        std::tuple{6, "S (3.0-3.5)", "4", "3", "3.0"}}) {
    const oxaImplant* implant = planner.insertImplantFromDescription(
        3, tooth, {.company = "Faltrum", .series = series, .diameter = guide, .length = "10"});
    ASSERT_NE(implant, nullptr) << series;
    EXPECT_EQ(implant->getDiameterText(), diameter) << series;
    EXPECT_EQ(implant->getImplantDrillDiameter(), drill) << series;
    EXPECT_EQ(implant->getGuideNumber(), std::atoi(guide)) << series;
  }
}

TEST_F(ImplantPlanning, SizeStepsStopAtTheCataloguesEnds) {
  oxaImplant* implant = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(implant, nullptr);
  doc.selection().activateImplant(implant, false, false);
  ASSERT_EQ(doc.selection().getActiveImplant(), implant);

  const auto run = [&](oxaGuiCommand command, int times) {
    for (int i = 0; i < times; ++i) doc.executeCommand(command);
  };
  const std::string ends = lengthsFor("4.0");
  run(ImplNextLength, 10);
  EXPECT_DOUBLE_EQ(implant->getLength(), std::stod(ends.substr(ends.find(' ') + 1)));
  run(ImplPrevLength, 10);
  EXPECT_DOUBLE_EQ(implant->getLength(), std::stod(ends.substr(0, ends.find(' '))));
  EXPECT_EQ(implant->getOrderCode(), "SMP-ST-40-080");

  const std::string largest = sql("SELECT max(diameter) FROM implant_view").front();
  run(ImplNextDiameter, 10);
  EXPECT_DOUBLE_EQ(implant->getDiameter(), std::stod(largest));
}

// A window whose tooth table hands over its teeth with their articles.
class ListedTeeth final : public IImplantChart {
 public:
  std::vector<ImplantSlot> teeth;
  std::vector<ImplantSlot> GetTeethFromTable() const override { return teeth; }
};

TEST_F(ImplantPlanning, TheListedTeethWithoutAnImplantTakeTheirArticles) {
  oxaImplant* standing = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(standing, nullptr);
  const auto slot = [](int quadrant, int tooth, const char* series) {
    return ImplantSlot{.company = kSample,
                       .diameter = "4.5",
                       .length = "13.0",
                       .quadrant = quadrant,
                       .tooth = tooth,
                       .series = series,
                       .surface = "Blasted"};
  };
  ListedTeeth table;
  table.teeth = {slot(3, 6, "Tapered"), slot(4, 5, "Tapered"), slot(4, 4, "Nonexistent")};
  doc.surroundings().implantChart = &table;
  for (int run = 0; run < 2; ++run) {
    doc.executeCommand(InsertListImplants);
    EXPECT_EQ(standing->getOrderCode(), "SMP-ST-40-100");
    const oxaImplant* added = planner.findImplantByPosition(4, 5);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->getOrderCode(),
              sql("SELECT order_code FROM implant_view WHERE series = 'Tapered' AND diameter = 4.5 "
                  "AND length = 13.0")
                  .front());
    EXPECT_EQ(planner.findImplantByPosition(4, 4), nullptr);
    EXPECT_EQ(planner.getImplants().size(), 2u);
    EXPECT_EQ(doc.workflow().getUndoStack().count(), 2);
  }
  doc.surroundings().implantChart = nullptr;
}

TEST_F(ImplantPlanning, TheWaysOfMovingStayWhileACanalIsTracked) {
  for (const oxaGuiCommand step : {NerveLeftDetection, NerveRightDetection, Implants}) {
    stepBar.active = step;
    for (const oxaGuiCommand command : {MoveAlongMainAxis, RotateAroundAbuAxis}) {
      const bool before = doc.commands().isOn(command);
      doc.executeCommand(command, kCommandToggle);
      EXPECT_EQ(doc.commands().isOn(command), step == Implants ? !before : before)
          << static_cast<int>(step) << " " << static_cast<int>(command);
    }
  }
}

// The prosthetic axis of an implant with its own abutment is its upper segment's: along the implant
// when straight, tilted by the abutment's angle otherwise.
TEST_F(ImplantPlanning, AClickInTheParallelModeTurnsTheImplantAboutItsShoulderOntoTheMastersAxis) {
  oxaImplant* master = insert(3, 6, "SMP-ST-40-100");
  oxaImplant* other = insert(3, 4, "SMP-ST-40-100");
  ASSERT_TRUE(master && other);
  constexpr double kDegree = std::numbers::pi / 180;
  setObjectUserDataXform(&master->mesh, ON_Xform::Translation({10, -20, 0}) *
                                            ON_Xform::Rotation(15 * kDegree, {1, 0, 0}, {0, 0, 0}));
  const ON_Xform before = ON_Xform::Translation({-10, -20, 1}) *
                          ON_Xform::Rotation(-10 * kDegree, {0, 1, 0}, {0, 0, 0});
  setObjectUserDataXform(&other->mesh, before);
  // The implant in hand becomes the master.
  master->mesh.touch();
  doc.runGuiCommand(ImplantSetParallel, kCommandOn);
  ASSERT_EQ(planner.getParallelMaster(), master);

  const auto axisOf = [](const oxaImplant* implant) {
    return getObjectUserDataXform(&implant->mesh) * ON_3dVector(0, 0, 1);
  };
  const auto shoulderOf = [](const oxaImplant* implant) {
    return getObjectUserDataXform(&implant->mesh) * ON_3dPoint(0, 0, 0);
  };
  const ON_3dVector masterAxis(0, -std::sin(15 * kDegree), std::cos(15 * kDegree));
  EXPECT_TRUE(planner.makeParallelToMaster(*other));
  EXPECT_NEAR((axisOf(other) - masterAxis).Length(), 0, 1e-9);
  EXPECT_NEAR(shoulderOf(other).DistanceTo({-10, -20, 1}), 0, 1e-9);
  doc.workflow().getUndoStack().undo();
  EXPECT_EQ(getObjectUserDataXform(&other->mesh), before);

  // An abutment angled by 20 degrees is laid along the master's axis, the implant below it not.
  other->setAngleAbutment(20);
  EXPECT_TRUE(planner.makeParallelToMaster(*other));
  EXPECT_NEAR(std::acos(ON_DotProduct(axisOf(other), masterAxis)) / kDegree, 20, 1e-6);
  EXPECT_NEAR(shoulderOf(other).DistanceTo({-10, -20, 1}), 0, 1e-9);

  const ON_Xform turned = getObjectUserDataXform(&other->mesh);
  doc.objects().setPositionLocked(&other->mesh, true);
  prompts.shown.clear();
  EXPECT_FALSE(planner.makeParallelToMaster(*other));
  EXPECT_THAT(prompts.text(), testing::HasSubstr("The implant is locked."));
  EXPECT_EQ(getObjectUserDataXform(&other->mesh), turned);

  doc.executeCommand(ImplantSetParallel, kCommandOff);
  EXPECT_EQ(planner.getParallelMaster(), nullptr);

  // Stepping to another implant ends the mode.
  doc.objects().setPositionLocked(&other->mesh, false);
  master->mesh.touch();
  doc.runGuiCommand(ImplantSetParallel, kCommandOn);
  ASSERT_TRUE(planner.parallelMode);
  doc.selection().activateNextImplant(master, false);
  EXPECT_FALSE(planner.parallelMode);
  EXPECT_EQ(planner.getParallelMaster(), nullptr);
}

// The universal nest is a switch of the case; the Faltrum implants take their nest from it.
TEST_F(ImplantPlanning, TheUniversalNestSwitchGivesTheFaltrumImplantsTheirNest) {
  environment.usesUniversalNest = [this] { return session.options().m_bUseFQUniversalNest; };
  oxaImplant* implant = planner.insertImplantFromDescription(
      3, 5, {.company = "Faltrum", .series = "Medium (3.7-4.3)", .diameter = "3", .length = "10"});
  ASSERT_NE(implant, nullptr);
  implant->setSurgicalKit(oxaSurgicalKit::FQ_Kit);
  const std::string own = implant->getSleeveResourceName();
  ASSERT_EQ(own.rfind(":/FQ/FQ-NestM", 0), 0u) << own;

  for (const auto& [state, on] :
       {std::pair{kCommandOn, true}, std::pair{kCommandOn, true}, std::pair{kCommandToggle, false},
        std::pair{kCommandToggle, true}, std::pair{kCommandOff, false}}) {
    doc.executeCommand(UseFQUniversalNest, state);
    EXPECT_EQ(session.options().m_bUseFQUniversalNest, on) << state;
    EXPECT_EQ(doc.commands().isOn(UseFQUniversalNest), on) << state;
    EXPECT_EQ(implant->getSleeveResourceName(), on ? ":/FQ/FQ-NestMUniversal" : own) << state;
  }
}

TEST_F(ImplantPlanning, EditsMarkTheCaseModifiedAndLockedImplantsRefuseThem) {
  oxaImplant* implant = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(implant, nullptr);
  doc.selection().activateImplant(implant, false, false);
  const double distance = implant->getDistSleeve();

  session.SetModifiedFlag(false);
  EXPECT_TRUE(planner.setSleeveDistance(*implant, distance + 1));
  EXPECT_TRUE(session.isModified());
  EXPECT_NEAR(implant->getDistSleeve(), distance + 1, 1e-9);

  session.SetModifiedFlag(false);
  const double thickness = implant->getThickSafetyCylinder();
  doc.executeCommand(SafetyCylinderNextRadius, 2);
  EXPECT_NEAR(implant->getThickSafetyCylinder(), thickness + 0.2, 1e-9);
  EXPECT_TRUE(session.isModified());
  doc.executeCommand(SafetyCylinderNextRadius, 0);
  EXPECT_NEAR(implant->getThickSafetyCylinder(), thickness + 0.2, 1e-9);

  doc.objects().setPositionLocked(&implant->mesh, true);
  session.SetModifiedFlag(false);
  EXPECT_FALSE(planner.setSleeveDistance(*implant, distance));
  EXPECT_FALSE(session.isModified());
  doc.executeCommand(ImplNextLength);
  EXPECT_EQ(implant->getOrderCode(), "SMP-ST-40-100");
}

// A renumbering is a step of the implants' history: undone in turn with the deletion that freed its
// tooth, it never leaves two implants at one tooth, which no plan may go out with.
TEST_F(ImplantPlanning, ARenumberingIsUndoneBeforeTheDeletionThatFreedItsTooth) {
  oxaImplant* moved = insert(3, 4, "SMP-ST-40-100");
  oxaImplant* deleted = insert(3, 5, "SMP-ST-40-100");
  ASSERT_TRUE(moved && deleted);
  doc.executeCommand(eDeleteObject, 0, deleted->ModelObjectId());
  ASSERT_EQ(planner.findImplantByPosition(3, 5), nullptr);
  session.SetModifiedFlag(false);
  ASSERT_TRUE(planner.renumberImplant(*moved, 3, 5));
  EXPECT_EQ(moved->getFdiNumber(), 35);
  EXPECT_TRUE(session.isModified());

  QUndoStack& undo = doc.workflow().getUndoStack();
  EXPECT_EQ(undo.undoText(), "the renumbering of implant '34'.");
  const auto teeth = [&] {
    std::vector<int> held;
    for (const oxaImplant* implant : planner.getImplants()) held.push_back(implant->getFdiNumber());
    std::ranges::sort(held);
    return held;
  };
  undo.undo();
  EXPECT_EQ(teeth(), (std::vector{34}));
  undo.undo();
  EXPECT_EQ(teeth(), (std::vector{34, 35}));
  EXPECT_EQ(planner.findImplantByPosition(3, 4), moved);
  EXPECT_EQ(planner.findImplantByPosition(3, 5), deleted);
  EXPECT_TRUE(doc.exports().mayLeaveForProduction()) << prompts.text();
  undo.redo();
  undo.redo();
  EXPECT_EQ(teeth(), (std::vector{35}));
  EXPECT_EQ(planner.findImplantByPosition(3, 5), moved);
}

TEST_F(ImplantPlanning, ARenumberingToATakenOrTheSameToothOrOfALockedImplantChangesNothing) {
  oxaImplant* implant = insert(3, 4, "SMP-ST-40-100");
  ASSERT_TRUE(implant && insert(3, 5, "SMP-ST-40-100"));
  const int steps = doc.workflow().getUndoStack().count();
  session.SetModifiedFlag(false);
  EXPECT_FALSE(planner.renumberImplant(*implant, 3, 5));
  EXPECT_FALSE(planner.renumberImplant(*implant, 3, 4));
  EXPECT_FALSE(session.isModified());
  doc.objects().setPositionLocked(&implant->mesh, true);
  EXPECT_FALSE(planner.renumberImplant(*implant, 3, 6));
  EXPECT_EQ(implant->getFdiNumber(), 34);
  EXPECT_EQ(doc.workflow().getUndoStack().count(), steps);
}

TEST_F(ImplantPlanning, ALockedVersionTakesNoNewImplant) {
  oxaImplant* implant = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(implant, nullptr);
  setVersionLocked(session.model(), session.getActiveVersionIndex(), true);
  ASSERT_TRUE(session.isVersionLocked());
  session.SetModifiedFlag(false);
  planner.selectImplant = [](ImplantSelection& selection, const auto&) {
    selection = article("SMP-ST-40-100");
    return true;
  };

  EXPECT_EQ(insert(3, 5, "SMP-ST-40-100"), nullptr);
  EXPECT_EQ(planner.insertImplantFromCatalogue(implant, 3, 4, {}), nullptr);
  EXPECT_EQ(planner.insertImplantAtPosition(3, 3, true, false), nullptr);
  EXPECT_EQ(planner.insertImplantFromDescription(
                3, 2, {.company = "Faltrum", .series = "Medium (3.7-4.3)", .diameter = "3"}),
            nullptr);
  // Nor may the standing one change its article.
  EXPECT_EQ(insert(3, 6, "SMP-ST-45-130"), nullptr);
  EXPECT_EQ(implant->getOrderCode(), "SMP-ST-40-100");

  EXPECT_EQ(planner.getImplants().size(), 1u);
  EXPECT_EQ(doc.workflow().getUndoStack().count(), 1);
  EXPECT_FALSE(session.isModified());
}

TEST_F(ImplantPlanning, ApprovalAsksAboutMixedSeriesAndLocksAll) {
  ASSERT_NO_FATAL_FAILURE(insertMixedSeries());
  int asked = 0;
  planner.approveInconsistentImplants = [&] { return ++asked == 2; };

  EXPECT_FALSE(askStepApproval(doc, Implants, true));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(prompts.shown.empty());
  for (const oxaImplant* implant : planner.getImplants())
    EXPECT_FALSE(doc.objects().isPositionLocked(&implant->mesh));

  doc.runGuiCommand(Implants, kCommandOff);
  EXPECT_EQ(asked, 2);
  for (const oxaImplant* implant : planner.getImplants())
    EXPECT_TRUE(doc.objects().isPositionLocked(&implant->mesh));
}

TEST_F(ImplantPlanning, ThePartnersEditionIsNotAskedAboutMixedSeries) {
  ASSERT_NO_FATAL_FAILURE(insertMixedSeries());
  doc.account().edition = Edition(2);
  int asked = 0;
  planner.approveInconsistentImplants = [&] { return ++asked > 0; };
  // The usual question comes instead.
  prompts.answers = {QMessageBox::No};
  EXPECT_FALSE(askStepApproval(doc, Implants, true));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(prompts.answers.empty());
}

TEST_F(ImplantPlanning, UndoRedoAndReopenKeepPoseKitAndSleeve) {
  oxaImplant* implant = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(implant, nullptr);
  implant->setDistSleeve(implant->getDistSleeve() + 0.5, true);
  const ON_Xform pose = getObjectUserDataXform(&implant->mesh);
  const int kit = implant->getSurgicalKitEnum();
  const SleeveSizes sleeve = implant->getSleeveSizes();
  const auto keeps = [&](const oxaImplant& found) {
    EXPECT_EQ(getObjectUserDataXform(&found.mesh), pose);
    EXPECT_EQ(found.getSurgicalKitEnum(), kit);
    EXPECT_EQ(found.getSleeveSizes(), sleeve);
    EXPECT_EQ(found.getOrderCode(), "SMP-ST-40-100");
  };

  QUndoStack& undo = doc.workflow().getUndoStack();
  undo.undo();
  EXPECT_EQ(planner.findImplantByPosition(3, 6), nullptr);
  undo.redo();
  ASSERT_EQ(planner.findImplantByPosition(3, 6), implant);
  keeps(*implant);

  const QString geometry = scratch("a-geo.oxa");
  ASSERT_TRUE(writeCaseFiles(session.model(), geometry, prompts));
  oxaDocument reopened;
  QString error;
  ASSERT_TRUE(loadGeometryFile(reopened, geometry, {prompts, &catalogue}, error))
      << error.toStdString();
  const auto implants = reopened.objectsOf<oxaImplant>(Scope::CurrentVersion);
  ASSERT_EQ(implants.size(), 1u);
  keeps(*implants.front());
}

TEST_F(ImplantPlanning, ChangeImplantWarnsOfAKitlessSixteenMillimetreImplantOnly) {
  addImplant("Elsewhere", "Long", "ELS-40-160", 4.0, 16.0);
  addImplant("Elsewhere", "Long", "ELS-40-140", 4.0, 14.0);
  open();
  oxaImplant* implant = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(implant, nullptr);
  doc.selection().activateImplant(implant, false, false);
  const int kit = implant->getSurgicalKitEnum();
  const auto changeTo = [&](ImplantSelection chosen) {
    planner.selectImplant = [chosen](ImplantSelection& selection, const auto&) {
      selection = chosen;
      return true;
    };
    prompts.shown.clear();
    doc.executeCommand(ChangeImplant);
    return prompts.shown.empty() ? QString() : prompts.shown.back().text;
  };
  const auto other = [](const char* code, const char* length) {
    return ImplantSelection{.company = "Elsewhere",
                            .series = "Long",
                            .diameter = "4",
                            .length = length,
                            .orderCode = code};
  };

  EXPECT_EQ(changeTo(article("SMP-ST-40-100")), QString());
  EXPECT_EQ(implant->getSurgicalKitEnum(), kit);
  ASSERT_NE(kit, 0);
  // The sample's kit has no sleeve for another maker's implant, which is left without a kit.
  EXPECT_EQ(changeTo(other("ELS-40-160", "16")),
            "Implant without Surgical Kit. Please check the sleeve position and dimensions.");
  EXPECT_EQ(planner.findImplantByPosition(3, 6), implant);
  EXPECT_EQ(implant->getOrderCode(), "ELS-40-160");
  changeTo(article("SMP-ST-40-100"));
  EXPECT_EQ(implant->getSurgicalKitEnum(), kit);
  EXPECT_EQ(changeTo(other("ELS-40-140", "14")), QString());
  EXPECT_EQ(implant->getOrderCode(), "ELS-40-140");
}

/// The lower jaw of a case on the screen, its arch a half circle of radius 25 about the origin in
/// the bite plane with its front at -y, and a copy of the sample catalogue.
class ImplantsOnAnArch : public ScratchCatalogue {
 protected:
  /// After the catalogue has been changed. The arch is drawn from the patient's left unless
  /// `spline` gives another.
  void begin(const char* spline = "LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 ") {
    open();
    environment.catalogue = &catalogue;
    environment.prompts = &viewed.prompts;
    viewed.session.setMode(kEditingMode, false, false);
    viewed.session.setCurrentJaw(kLowerJaw);
    doc.workflow().setGuiCommand(Implants);
    doc.anatomy().showJawWidgets(kLowerJaw, false);
    doc.anatomy().applyRemoteBiteSpline(spline);
    ASSERT_TRUE(doc.anatomy().getBiteSplineCurve(false));
  }

  /// The same over a CT of air throughout: an image straight from the allocator would hold
  /// whatever that memory held last.
  void beginInAir() {
    test::showImported(doc, makeImage({{60, 60, 60}, {1, 1, 1}, {-30, -30, -50}},
                                      [](int, int, int) -> std::int16_t { return -1000; }));
    begin();
  }

  /// The implant dialog, when the button opens it, picks the sample implant.
  void pickTheSampleInTheDialog() {
    doc.implants().selectImplant = [](ImplantSelection& selection, const auto&) {
      selection = kSampleImplant;
      return true;
    };
  }

  /// Nothing active, and the slices along the volume's axes crossing at `site`.
  void crossTheSlicesAt(const Point3d& site) {
    doc.selection().deactivate();
    doc.sliceViews().setSliceViewMode(kAlongVolumeAxes, true);
    doc.sliceViews().moveSlicesThroughPoint(site, ViewType::Coronal, false);
    doc.sliceViews().moveSlicesThroughPoint(site, ViewType::Axial, false);
  }

  ScopedImplantEnvironment environment;
  test::ViewedDocument viewed;
  CTarveluneDoc& doc = viewed.doc;
};

// Where no bone lies below its place, the chart's implant is not inserted: hung from the arch's
// plane, it would look planned. The user is told once which implant and why.
TEST_F(ImplantsOnAnArch, AChartsImplantWithoutBoneBelowItsPlaceIsNotInsertedAndToldOnce) {
  beginInAir();
  EXPECT_EQ(doc.implants().insertImplantFromDescription(3, 6, kSampleImplant), nullptr);
  EXPECT_EQ(doc.implants().findImplantByPosition(3, 6), nullptr);
  ASSERT_EQ(viewed.prompts.shown.size(), 1u) << viewed.prompts.text();
  EXPECT_THAT(viewed.prompts.text(),
              testing::HasSubstr("No bone was found within 30 mm below the arch at tooth 36. The "
                                 "implant was not inserted"));
}

// The button places an implant where the slices cross, at the free tooth nearest along the arch,
// whatever the bone there. Where the crossing lies nearer to an implant's shoulder than that
// implant's diameter it asks first: Yes goes on, any other answer stops, and at the diameter itself
// it does not ask. Where every tooth of the arch holds an implant it places none, and asks nothing.
TEST_F(ImplantsOnAnArch, TheSlicesCrossingAsksNearAnotherImplantAndTakesAFreeToothOnly) {
  beginInAir();
  pickTheSampleInTheDialog();
  oxaImplant* standing = doc.implants().insertImplantFromDescription(
      4, 6, kSampleImplant, ImplantPlanner::Standing::ByCaller);
  ASSERT_NE(standing, nullptr);
  const double diameter = standing->getDiameter();
  ASSERT_EQ(diameter, 4);
  const Point3d site = *doc.implants().getToothPointOnSpline(3, 6) + Vec3d(0, 0, -8);
  const auto warnings = [&] {
    return std::ranges::count(viewed.prompts.shown, QString("Warning"), &Prompt::title);
  };
  struct Case {
    double fromTheShoulder;
    std::optional<QMessageBox::StandardButton> answer;
    bool placed;
  };
  for (const Case& c : {Case{diameter - 0.01, QMessageBox::Yes, true},
                        Case{diameter - 0.01, QMessageBox::No, false},
                        Case{0, QMessageBox::Cancel, false}, Case{diameter, std::nullopt, true}}) {
    SCOPED_TRACE(testing::Message() << c.fromTheShoulder << " mm from the shoulder");
    crossTheSlicesAt(site);
    const Point3d crossing = doc.sliceViews().group().getSliceCrossing().value().point;
    ASSERT_LT(distanceBetween(crossing, site), 1);
    const Point3d shoulder = crossing + Vec3d(c.fromTheShoulder, 0, 0);
    if (c.fromTheShoulder == diameter) {
      ASSERT_EQ(distanceBetween(crossing, shoulder), diameter);
    }
    doc.objects().setObjectTransform(
        &standing->mesh, ON_Xform::Translation(ON_3dVector(shoulder[0], shoulder[1], shoulder[2])),
        ViewType::Unassigned, false);
    viewed.prompts.shown.clear();
    if (c.answer) viewed.prompts.answers.push_back(*c.answer);
    const oxaImplant* placed = doc.implants().addImplantAtSliceCrossing();
    EXPECT_EQ(warnings(), c.answer ? 1 : 0) << viewed.prompts.text();
    EXPECT_EQ(placed != nullptr, c.placed);
    EXPECT_EQ(doc.implants().getImplants().size(), c.placed ? 2u : 1u);
    if (!placed) continue;
    EXPECT_EQ(placed->quadrant * 10 + placed->position, 36);
    const ON_3dPoint at = placed->getPlacement() * ON_3dPoint(0, 0, 0);
    EXPECT_LT(distanceBetween({at.x, at.y, at.z}, crossing), 1e-6);
    // In air, it is made all the same, and the user is told that it stands outside the bone.
    EXPECT_THAT(viewed.prompts.text(),
                testing::HasSubstr("Implant 36: over 10.0 mm of its 10.0 mm length"));
    ASSERT_TRUE(doc.implants().deleteImplantAtPosition(3, 6));
  }

  doc.selection().deactivate();
  for (const int quadrant : {3, 4}) {
    for (int position = 1; position <= 8; ++position) {
      if (doc.implants().findImplantByPosition(quadrant, position)) continue;
      ASSERT_TRUE(doc.implants().insertImplantFromDescription(quadrant, position, kSampleImplant,
                                                              ImplantPlanner::Standing::ByCaller));
    }
  }
  doc.sliceViews().setSliceViewMode(kAlongVolumeAxes, true);
  doc.sliceViews().moveSlicesThroughPoint({0, 15, -8}, ViewType::Coronal, false);
  doc.sliceViews().moveSlicesThroughPoint({0, 15, -8}, ViewType::Axial, false);
  viewed.prompts.shown.clear();
  EXPECT_EQ(doc.implants().addImplantAtSliceCrossing(), nullptr);
  EXPECT_THAT(viewed.prompts.shown, testing::IsEmpty()) << viewed.prompts.text();
  EXPECT_EQ(doc.implants().getImplants().size(), 16u);
}

// The implant of 36 stands elsewhere, so that the crossing at 36's site is far from it: the new
// implant would take a neighbour's number, which the plan and the template then carry. The user
// is told which and asked first; only Yes places it.
TEST_F(ImplantsOnAnArch, TheSlicesCrossingAtAToothThatHoldsAnImplantAsksBeforeANeighboursNumber) {
  beginInAir();
  pickTheSampleInTheDialog();
  oxaImplant* at36 = doc.implants().insertImplantFromDescription(
      3, 6, kSampleImplant, ImplantPlanner::Standing::ByCaller);
  ASSERT_NE(at36, nullptr);
  const Point3d elsewhere = *doc.implants().getToothPointOnSpline(4, 6) + Vec3d(0, 0, -8);
  doc.objects().setObjectTransform(
      &at36->mesh, ON_Xform::Translation(ON_3dVector(elsewhere[0], elsewhere[1], elsewhere[2])),
      ViewType::Unassigned, false);
  const Point3d site = *doc.implants().getToothPointOnSpline(3, 6) + Vec3d(0, 0, -8);
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
    crossTheSlicesAt(site);
    viewed.prompts.shown.clear();
    viewed.prompts.answers = {answer};
    const oxaImplant* placed = doc.implants().addImplantAtSliceCrossing();
    ASSERT_FALSE(viewed.prompts.shown.empty());
    EXPECT_THAT(viewed.prompts.shown[0].text.toStdString(),
                testing::ContainsRegex("Tooth 36, nearest to the crossing of the slices, holds an "
                                       "implant: the new implant will be numbered 3[57]\\."));
    EXPECT_EQ(placed != nullptr, answer == QMessageBox::Yes);
    EXPECT_EQ(doc.implants().getImplants().size(), placed ? 2u : 1u);
    if (placed) {
      EXPECT_THAT(viewed.prompts.shown[0].text.toStdString(),
                  testing::HasSubstr(std::to_string(placed->getFdiNumber())));
    }
  }
}

// A placement by hand is one step of the implant step's history, with or without the chart shown
// before it: undone, the implant is gone, redone, it stands where it was placed, and what the step
// did before stays to be undone.
TEST_F(ImplantsOnAnArch, APlacementByHandIsOneUndoStepOfTheStepsHistory) {
  beginInAir();
  pickTheSampleInTheDialog();
  oxaImplant* at46 = doc.implants().insertImplantFromDescription(
      4, 6, kSampleImplant, ImplantPlanner::Standing::ByCaller);
  ASSERT_NE(at46, nullptr);
  const Point3d site = *doc.implants().getToothPointOnSpline(3, 6) + Vec3d(0, 0, -8);
  for (const bool chartShown : {false, true}) {
    SCOPED_TRACE(chartShown ? "the chart shown" : "the chart hidden");
    doc.session().options().m_bShowDentalNotation = chartShown;
    crossTheSlicesAt(site);
    const Point3d crossing = doc.sliceViews().group().getSliceCrossing().value().point;
    QUndoStack& undo = doc.workflow().getUndoStack();
    const int before = undo.count();
    const oxaImplant* placed = doc.implants().addImplantAtSliceCrossing();
    ASSERT_NE(placed, nullptr) << viewed.prompts.text();
    ASSERT_EQ(placed->getFdiNumber(), 36);
    QUndoStack& after = doc.workflow().getUndoStack();
    ASSERT_EQ(&after, &undo);
    EXPECT_EQ(after.count(), before + 1);
    after.undo();
    EXPECT_EQ(doc.implants().findImplantByPosition(3, 6), nullptr);
    after.redo();
    ASSERT_EQ(doc.implants().findImplantByPosition(3, 6), placed);
    const ON_3dPoint at = placed->getPlacement() * ON_3dPoint(0, 0, 0);
    EXPECT_LT(distanceBetween({at.x, at.y, at.z}, crossing), 1e-6);
    ASSERT_TRUE(doc.implants().deleteImplantAtPosition(3, 6));
  }
}

// Without the slice views there is no crossing: the button places nothing and asks nothing.
TEST_F(ImplantPlanning, WithoutTheSlicesCrossingTheButtonPlacesNothing) {
  ASSERT_NE(insert(4, 6, "SMP-ST-40-100"), nullptr);
  EXPECT_EQ(planner.addImplantAtSliceCrossing(), nullptr);
  EXPECT_THAT(prompts.shown, testing::IsEmpty());
  EXPECT_EQ(planner.getImplants().size(), 1u);
}

// An arch may be drawn from either end: a partner's or an undone arch keeps the order of its
// handles. The chart's tooth lands on its own side of the patient all the same, and the tooth found
// at the implant is the one that it was inserted for.
TEST_F(ImplantsOnAnArch, TheChartsToothStandsOnItsSideOfThePatientFromWhicheverEndTheArchRuns) {
  begin();
  const struct {
    const char* arch;
    std::initializer_list<int> teeth;
  } cases[] = {{"LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 ", {46, 36, 41, 31}},
               {"LowerJaw 1 -25 0 0 0 -25 0 25 0 0 -1 ", {45, 35, 42, 32}},
               {"UpperJaw 0 25 0 0 0 -25 0 -25 0 0 -1 ", {16, 26, 11, 21}},
               {"UpperJaw 0 -25 0 0 0 -25 0 25 0 0 -1 ", {15, 25, 12, 22}}};
  for (const auto& [arch, teeth] : cases) {
    SCOPED_TRACE(arch);
    const Jaw jaw = *teeth.begin() / 10 >= 3 ? kLowerJaw : kUpperJaw;
    viewed.session.setCurrentJaw(jaw);
    doc.anatomy().showJawWidgets(jaw, false);
    doc.anatomy().applyRemoteBiteSpline(arch);
    for (const int fdi : teeth) {
      oxaImplant* implant =
          doc.implants().insertImplantFromDescription(fdi / 10, fdi % 10, kSampleImplant);
      ASSERT_NE(implant, nullptr);
      const ON_3dPoint shoulder = getObjectUserDataXform(&implant->mesh) * ON_3dPoint(0, 0, 0);
      // The patient's right lies towards -x.
      EXPECT_EQ(shoulder.x < 0, fdi / 10 == 1 || fdi / 10 == 4) << fdi << " at x " << shoulder.x;
      int side = 0;
      EXPECT_EQ(doc.implants().getToothNumberAtPoint({shoulder.x, shoulder.y, shoulder.z},
                                                     {0, 0, 1}, side),
                fdi);
    }
  }
}

// The abutment's turn against the arch is read as soon as the implant stands, and again whenever
// the arch moves: the same from whichever end the arch runs, another for another arch.
TEST_F(ImplantsOnAnArch, TheAbutmentsTurnIsReadOnInsertionAndAgainWhenTheArchMoves) {
  begin();
  oxaImplant* implant = doc.implants().insertImplantFromDescription(3, 6, kSampleImplant);
  ASSERT_NE(implant, nullptr);
  const auto turn = [&] {
    return doubleAttributeOr(implant, "angleBetweenAbutmentRotAndSplineTangent", -1);
  };
  const auto measuredNow = [&] {
    const double stored = turn();
    setDoubleAttribute(implant, -1, "angleBetweenAbutmentRotAndSplineTangent");
    updateAbutmentSplineRelation(doc, implant);
    const double measured = turn();
    setDoubleAttribute(implant, stored, "angleBetweenAbutmentRotAndSplineTangent");
    return measured;
  };
  EXPECT_NE(turn(), -1) << "not read on insertion";
  EXPECT_EQ(turn(), measuredNow());

  // Its head leant 30 degrees backwards, about its shoulder.
  const ON_Xform upright = getObjectUserDataXform(&implant->mesh);
  const ON_3dPoint shoulder = upright * ON_3dPoint(0, 0, 0);
  setObjectUserDataXform(&implant->mesh,
                         ON_Xform::Rotation(-std::numbers::pi / 6, {1, 0, 0}, shoulder) * upright);
  const double inserted = measuredNow();
  setDoubleAttribute(implant, -1, "angleBetweenAbutmentRotAndSplineTangent");
  doc.anatomy().applyRemoteBiteSpline("LowerJaw 1 -25 0 0 0 -25 0 25 0 0 -1 ");
  EXPECT_EQ(turn(), inserted) << "the same arch drawn from the patient's right";

  // Wider and deeper, with its front further forward: the arch runs otherwise at the implant.
  setDoubleAttribute(implant, -1, "angleBetweenAbutmentRotAndSplineTangent");
  doc.anatomy().applyRemoteBiteSpline("LowerJaw 1 -20 20 0 0 -35 0 40 10 0 -1 ");
  EXPECT_NE(turn(), -1) << "not read again when the arch moved";
  EXPECT_EQ(turn(), measuredNow());
  EXPECT_NE(turn(), inserted);
}

// Each maker's model faces the cheek with a side of its own: changing to it turns the implant
// about its axis so that that side faces away from the arch's inside.
TEST_F(ImplantsOnAnArch, AnotherMakersImplantTurnsItsCheekSideOutAndLeavesNoMarkOfTheOld) {
  addImplant("Vortal", "Line", "VRT-40-100", 4.0, 10.0);
  addImplant("OSSTEM", "Line", "OST-40-100", 4.0, 10.0);
  addImplant("Nobel Biocare", "Line", "NOB-40-100", 4.0, 10.0);
  ASSERT_NO_FATAL_FAILURE(begin());
  oxaImplant* implant = doc.implants().insertImplantFromDescription(3, 4, article("SMP-ST-40-100"));
  ASSERT_NE(implant, nullptr);
  doc.selection().activateImplant(implant, false, false);
  const auto changeTo = [&](const char* company, const char* code) {
    doc.implants().selectImplant = [=](ImplantSelection& selection, const auto&) {
      selection = {
          .company = company, .series = "Line", .diameter = "4", .length = "10", .orderCode = code};
      return true;
    };
    doc.executeCommand(ChangeImplant);
    EXPECT_EQ(implant->getOrderCode(), code);
  };
  // Across the arch as VTK evaluates its spline, away from the middle of its ends: the cosine of
  // the angle between the side and that direction.
  const auto outwardness = [&](const ON_3dVector& side) {
    vtkParametricSpline* spline = doc.anatomy().occlusionSpline();
    const ON_Xform placement = getObjectUserDataXform(&implant->mesh);
    const ON_3dPoint shoulder = placement * ON_3dPoint(0, 0, 0);
    constexpr int kSamples = 20000;
    std::vector<ON_3dPoint> points;
    for (int i = 0; i <= kSamples; ++i) {
      double u[3] = {1.0 * i / kSamples, 0, 0}, at[3], du[9];
      spline->Evaluate(u, at, du);
      points.emplace_back(at[0], at[1], at[2]);
    }
    const auto nearest =
        std::ranges::min_element(points, {},
                                 [&](const ON_3dPoint& p) { return (p - shoulder).Length(); }) -
        points.begin();
    const ON_3dVector tangent =
        points[std::min<long>(nearest + 1, kSamples)] - points[std::max<long>(nearest - 1, 0)];
    ON_3dVector across(-tangent.y, tangent.x, 0);
    across.Unitize();
    const ON_3dPoint middle = points.front() + 0.5 * (points.back() - points.front());
    if (ON_DotProduct(across, points[nearest] - middle) < 0) across = -across;
    ON_3dVector faced = placement * side;
    faced.Unitize();
    return ON_DotProduct(faced, across);
  };
  changeTo("Vortal", "VRT-40-100");
  EXPECT_NEAR(outwardness({0, -1, 0}), 1, 1e-5);
  changeTo("OSSTEM", "OST-40-100");
  EXPECT_NEAR(outwardness({1, 0, 0}), 1, 1e-5);

  changeTo("Nobel Biocare", "NOB-40-100");
  setIntAttribute(implant, 1, "NobelMigrationDone");
  changeTo("Vortal", "VRT-40-100");
  EXPECT_EQ(intAttributeOr(implant, "NobelMigrationDone", 0), 0);
  EXPECT_NEAR(outwardness({0, -1, 0}), 1, 1e-5);
}

TEST_F(ImplantPlanning, ThePartnersPinLimitRefusesOnlyAnAddedPin) {
  for (const char* code : {"PIF-FP-A", "PIF-FP-B"})
    addImplant("Pif", "Fixation Pin", code, code[7] == 'A' ? 1.5 : 2.0, 10);
  sql("UPDATE implant SET is_fixation_pin = 1 WHERE order_code LIKE 'PIF-FP-%'");
  open();
  doc.account().edition = Edition(2);
  const auto pin = [](const char* code, const char* diameter) {
    return ImplantSelection{.company = "Pif",
                            .series = "Fixation Pin",
                            .diameter = diameter,
                            .length = "10",
                            .orderCode = code};
  };
  for (const int position : {1, 2, 3})
    ASSERT_NE(planner.insertImplantFromDescription(4, position, pin("PIF-FP-A", "1.5")), nullptr);
  EXPECT_TRUE(prompts.shown.empty());
  oxaImplant* regular = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(regular, nullptr);

  // A fourth pin, new or in place of an implant, is refused with the limit named.
  prompts.answers = {QMessageBox::Yes, QMessageBox::Yes};
  EXPECT_EQ(planner.insertImplantFromDescription(4, 4, pin("PIF-FP-A", "1.5")), nullptr);
  EXPECT_EQ(planner.findImplantByPosition(4, 4), nullptr);
  EXPECT_EQ(planner.insertImplantFromDescription(3, 6, pin("PIF-FP-A", "1.5")), nullptr);
  EXPECT_EQ(regular->getOrderCode(), "SMP-ST-40-100");
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown.back().text,
            "Fixation pin insertion is forbidden, the maximun number (3) of fixation pins has been "
            "reached.");
  // A pin that stays a pin is no further pin.
  EXPECT_NE(planner.insertImplantFromDescription(4, 2, pin("PIF-FP-B", "2")), nullptr);
  int pins = 0;
  EXPECT_EQ(planner.countImplants(&pins), 1);
  EXPECT_EQ(pins, 3);

  doc.account().settings.values["use6Pin"] = "1";
  EXPECT_NE(planner.insertImplantFromDescription(4, 4, pin("PIF-FP-A", "1.5")), nullptr);
}

struct InfoWindow : IHelpPresenter {
  void showInfoText(const QString& text) override { shown.push_back(text); }
  void hideInfoText() override { shown.push_back({}); }
  std::vector<QString> shown;
};

TEST_F(ImplantPlanning, MovingOntoThePhantomsNerveWarnsAndMovingAwayClearsIt) {
  InfoWindow info;
  doc.surroundings().help = &info;
  const phantom::Truth& truth = phantom::truth();
  // The canal of the patient's left, under the gap at 36.
  oxaNerve* nerve = doc.nerves().getNerve(0);
  ASSERT_NE(nerve, nullptr);
  const auto& canal = truth.leftCanal;
  for (size_t i = 0; i < canal.size(); i += std::max<size_t>(1, canal.size() / 8))
    nerve->addMarkerPoint({canal[i][0], canal[i][1], canal[i][2]}, true, false);
  nerve->addMarkerPoint({canal.back()[0], canal.back()[1], canal.back()[2]}, true, false);

  const auto site = std::ranges::find(truth.implantSites, 36, &phantom::ImplantSite::fdi);
  ASSERT_NE(site, truth.implantSites.end());
  oxaImplant* implant = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(implant, nullptr);
  const ON_3dVector out(site->axis[0], site->axis[1], site->axis[2]);
  const auto sunk = [&](double depth) {
    const ON_3dPoint crest(site->crest[0], site->crest[1], site->crest[2]);
    return ON_Xform::Translation(crest - depth * out - ON_3dPoint()) *
           ON_Xform::Rotation(ON_3dVector(0, 0, 1), out);
  };
  const auto reportAfterMoveTo = [&](double depth) {
    QSignalSpy reports(&doc.nerves().detector(), &CNerveCollisionDetector::finished);
    sendRemoteXForm(doc, implant->ModelObjectId(), sunk(depth), ViewType::Axial, 0, true);
    EXPECT_TRUE(reports.wait(test::kHungMs));
    return doc.nerves().detector().lastReport().sides[0];
  };

  // At the crest the 10 mm implant stops well short of the canal's wall.
  const double reach = site->distanceToCanal - implant->getLength();
  ASSERT_GT(reach, 3);
  EXPECT_FALSE(reportAfterMoveTo(0).contact);
  EXPECT_EQ(info.shown.back(), QString());
  // Sunk 2 mm past the wall it touches the canal, and the user is told.
  EXPECT_TRUE(reportAfterMoveTo(reach + 2).contact);
  EXPECT_THAT(info.shown.back().toStdString(),
              testing::StartsWith("Safety cylinder is in contact with the marker of the left "
                                  "nerve (implant 36, "));
  EXPECT_FALSE(reportAfterMoveTo(0).contact);
  EXPECT_EQ(info.shown.back(), QString());
}

TEST_F(ImplantPlanning, AnotherSizeOrArticleIsCheckedAgainstTheNervesAndSteppingBackClearsIt) {
  addImplant("Elsewhere", "Long", "ELS-40-160", 4.0, 16.0);
  open();
  InfoWindow info;
  doc.surroundings().help = &info;
  oxaImplant* implant = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(implant, nullptr);
  doc.selection().activateImplant(implant, false, false);
  // Upright with its top at the origin; its zone is the implant widened and lengthened by the
  // margin, the canal a tube about its markers.
  setObjectUserDataXform(&implant->mesh, ON_Xform::Identity());
  const double margin = implant->getThickSafetyCylinder();
  const double tube = oxaNerve::kTubeRadius;
  const double gap = 0.1;
  // The left canal runs along y beside the implant, the right one beneath its tip, each 0.1 mm
  // clear of the zone.
  const double side = implant->getDiameter() / 2 + margin + tube + gap;
  const double below = -(implant->getLength() + margin + tube + gap);
  for (const double y : {-20.0, 0.0, 20.0}) {
    doc.nerves().getNerve(0)->addMarkerPoint({side, y, -5}, true, false);
    doc.nerves().getNerve(1)->addMarkerPoint({0, y, below}, true, false);
  }
  const auto reportAfter = [&](oxaGuiCommand command, int state = 1) {
    QSignalSpy reports(&doc.nerves().detector(), &CNerveCollisionDetector::finished);
    doc.executeCommand(command, state);
    EXPECT_TRUE(reports.wait(test::kHungMs)) << "no nerve check after command " << int(command);
    while (doc.nerves().detector().isBusy() && reports.wait(test::kHungMs)) {
    }
    return doc.nerves().detector().lastReport();
  };
  // A canal's centre line inside the zone is at no distance from it.
  const auto expectClearances = [&](const NerveClearanceReport& report) {
    const double now = implant->getThickSafetyCylinder();
    EXPECT_NEAR(report.sides[0].clearance,
                std::max(side - implant->getDiameter() / 2 - now, 0.0) - tube, 1e-6);
    EXPECT_NEAR(report.sides[1].clearance,
                std::max(-below - implant->getLength() - now, 0.0) - tube, 1e-6);
  };
  // Back where it was, the user is told how close it comes.
  const QString near = "Safety cylinder proximity to marker of the nerve = 0 mm (implant 36)";
  ASSERT_NEAR(implant->getThickSafetyCylinder(), margin, 1e-9);

  const double diameter = implant->getDiameter();
  NerveClearanceReport report = reportAfter(ImplNextDiameter);
  ASSERT_GT(implant->getDiameter() - diameter, 2 * gap);
  expectClearances(report);
  EXPECT_TRUE(report.sides[0].contact);
  EXPECT_FALSE(report.sides[1].contact);
  ASSERT_FALSE(info.shown.empty());
  EXPECT_THAT(info.shown.back().toStdString(),
              testing::HasSubstr("in contact with the marker of the left nerve"));
  report = reportAfter(ImplPrevDiameter);
  EXPECT_DOUBLE_EQ(implant->getDiameter(), diameter);
  expectClearances(report);
  EXPECT_FALSE(report.sides[0].contact);
  EXPECT_EQ(info.shown.back(), near);

  const double length = implant->getLength();
  report = reportAfter(ImplNextLength);
  ASSERT_GT(implant->getLength() - length, gap);
  expectClearances(report);
  EXPECT_TRUE(report.sides[1].contact);
  EXPECT_THAT(info.shown.back().toStdString(),
              testing::HasSubstr("in contact with the marker of the right nerve"));
  report = reportAfter(ImplPrevLength);
  expectClearances(report);
  EXPECT_FALSE(report.sides[1].contact);
  EXPECT_EQ(info.shown.back(), near);

  // A thicker margin widens the zone on every side.
  report = reportAfter(SafetyCylinderNextRadius, 2);
  EXPECT_NEAR(implant->getThickSafetyCylinder(), margin + 0.2, 1e-9);
  expectClearances(report);
  EXPECT_TRUE(report.sides[0].contact && report.sides[1].contact);
  report = reportAfter(SafetyCylinderPrevRadius, 2);
  expectClearances(report);
  EXPECT_FALSE(report.sides[0].contact || report.sides[1].contact);
  EXPECT_EQ(info.shown.back(), near);

  // Another article at the tooth brings its own length: 16 mm reach into the canal beneath.
  const auto changeTo = [&](ImplantSelection chosen) {
    planner.selectImplant = [chosen](ImplantSelection& selection, const auto&) {
      selection = chosen;
      return true;
    };
    return reportAfter(ChangeImplant);
  };
  report = changeTo({.company = "Elsewhere",
                     .series = "Long",
                     .diameter = "4",
                     .length = "16",
                     .orderCode = "ELS-40-160"});
  ASSERT_EQ(implant->getOrderCode(), "ELS-40-160");
  expectClearances(report);
  EXPECT_TRUE(report.sides[1].contact);
  report = changeTo(article("SMP-ST-40-100"));
  ASSERT_EQ(implant->getOrderCode(), "SMP-ST-40-100");
  expectClearances(report);
  EXPECT_FALSE(report.sides[1].contact);
  EXPECT_EQ(info.shown.back(), near);
}

// A half circle of radius 25 from (25, 0) over (0, -25) to (-25, 0): its start at the larger x.
std::unique_ptr<CParametricGeometry> halfArch() {
  // The curve reads the spline, which has to outlive it.
  static test::HalfCircleArch arch(false);
  return curveFromVtkSpline(*arch.spline, false);
}

TEST(ToothGeometry, TeethAlongTheArchAndSides) {
  const auto arch = halfArch();
  ASSERT_NE(arch, nullptr);
  const auto at = [](double fraction) {
    const double angle = std::numbers::pi * (1 - fraction);
    return Point3d(-25 * std::cos(angle), -25 * std::sin(angle), 0);
  };
  const struct {
    double fraction;
    int lower, upper;
  } cases[] = {{0.04, 38, 28}, {0.96, 48, 18}, {0.48, 31, 21}, {0.52, 41, 11}, {0.30, 35, 25}};
  for (const auto& c : cases) {
    EXPECT_EQ(tooth_geometry::toothAtPoint(arch.get(), true, at(c.fraction), {0, 0, 1}).number,
              c.lower)
        << c.fraction;
    EXPECT_EQ(tooth_geometry::toothAtPoint(arch.get(), false, at(c.fraction), {0, 0, 1}).number,
              c.upper)
        << c.fraction;
  }
  const auto sideOf = [&](const Vec3d& direction) {
    return tooth_geometry::toothAtPoint(arch.get(), true, at(0.3), direction).side;
  };
  EXPECT_EQ(sideOf({0, 0, 1}), 0);
  EXPECT_EQ(sideOf({0, 0, -1}), 1);
  EXPECT_EQ(sideOf({1, 0, std::tan(4 * std::numbers::pi / 180)}), 2);
  EXPECT_EQ(tooth_geometry::toothAtPoint(nullptr, true, {}, {0, 0, 1}).number, 0);
  EXPECT_EQ(tooth_geometry::archIndexOf(5, 3), 1);
  EXPECT_EQ(tooth_geometry::archIndexOf(1, 1), 8);
  EXPECT_EQ(tooth_geometry::archIndexOf(3, 1), 9);
}

TEST(ToothGeometry, TheModelAxisComparesSizesAsNumbers) {
  EXPECT_EQ(tooth_geometry::modelAxis({4, 4, 13}, 4.1, 13), Vec3d(0, 0, 1));
  EXPECT_EQ(tooth_geometry::modelAxis({4, 13, 4}, 13, 4.1), Vec3d(0, 1, 0));
  // Read as text, "10" sorts before "4.1"; as numbers 10 mm is the longer.
  EXPECT_EQ(tooth_geometry::modelAxis({6, 4, 5}, 10, 4.1), Vec3d(1, 0, 0));
  EXPECT_EQ(tooth_geometry::modelAxis({6, 4, 5}, 8, 4.1), Vec3d(1, 0, 0));
  EXPECT_EQ(tooth_geometry::modelAxis({6, 4, 5}, 3, 4.1), Vec3d(0, 0, 1));
  EXPECT_EQ(tooth_geometry::insertionDirection({0, 0, -1}, true), Vec3d(0, 0, 1));
  EXPECT_EQ(tooth_geometry::insertionDirection({0, 0, -1}, false), Vec3d(0, 0, -1));
}

}  // namespace

TEST_F(ImplantPlanning, AnotherKitIsOfferedToTheImplantsThatSuitItAndToLockedOnesOnRequest) {
  oxaImplant* unlocked = insert(3, 5, "SMP-ST-40-100");
  oxaImplant* locked = insert(4, 6, "SMP-ST-40-100");
  // The active one, as the last inserted.
  oxaImplant* chosen = insert(3, 6, "SMP-ST-40-100");
  ASSERT_TRUE(chosen && unlocked && locked);
  doc.objects().setPositionLocked(&locked->mesh, true);
  ASSERT_EQ(doc.selection().getActiveImplant(), chosen);
  const int sample = chosen->getSurgicalKitEnum();
  ASSERT_NE(sample, 0);
  const SurgicalKitList kits(*chosen);
  const QString noKit = kits.nameOf(0);
  ASSERT_FALSE(noKit.isEmpty());

  struct Row {
    QMessageBox::StandardButton answer;
    bool ticked;
    std::array<int, 3> kits;  // chosen, unlocked, locked
  };
  for (const auto& [answer, ticked, expected] :
       {Row{QMessageBox::Cancel, true, {sample, sample, sample}},
        Row{QMessageBox::No, true, {0, sample, sample}},
        Row{QMessageBox::Yes, false, {0, 0, sample}}, Row{QMessageBox::Yes, true, {0, 0, 0}}}) {
    for (oxaImplant* implant : {chosen, unlocked, locked}) implant->setSurgicalKit(sample);
    prompts.shown.clear();
    prompts.menus.clear();
    prompts.menuChoices = {noKit};
    prompts.answers = {answer};
    prompts.checkBoxes = {ticked};
    session.SetModifiedFlag(false);
    doc.executeCommand(ChangeSurgicalKit);
    EXPECT_EQ(session.isModified(), answer != QMessageBox::Cancel) << answer;

    ASSERT_EQ(prompts.menus.size(), 1u);
    EXPECT_EQ(prompts.menus[0].current, kits.nameOf(sample));
    EXPECT_TRUE(prompts.menus[0].entries.contains(noKit));
    EXPECT_EQ(prompts.menus[0].entries.removeDuplicates(), 0);
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].title, "Apply to all");
    EXPECT_EQ(prompts.shown[0].text,
              QString("Apply '%1' kit also to 1 unlocked and 1 locked implants ?").arg(noKit));
    EXPECT_EQ(prompts.shown[0].checkBox, "Apply kit change to locked implants too");
    EXPECT_EQ((std::array{chosen->getSurgicalKitEnum(), unlocked->getSurgicalKitEnum(),
                          locked->getSurgicalKitEnum()}),
              expected)
        << answer << ticked;
  }
}

TEST_F(ImplantPlanning, ADismissedKitMenuOrALockChangesNoKit) {
  oxaImplant* implant = insert(3, 6, "SMP-ST-40-100");
  ASSERT_NE(implant, nullptr);
  doc.selection().activateImplant(implant, false, false);
  const int kit = implant->getSurgicalKitEnum();

  prompts.menuChoices = {QString(), QString()};
  EXPECT_FALSE(changeSurgicalKit(doc, implant));
  session.SetModifiedFlag(false);
  doc.executeCommand(ChangeSurgicalKit);
  EXPECT_FALSE(session.isModified());
  EXPECT_EQ(prompts.menus.size(), 2u);
  // Alone in the version, the implant asks nobody else.
  const QString noKit = SurgicalKitList(*implant).nameOf(0);
  prompts.menuChoices = {noKit};
  doc.executeCommand(ChangeSurgicalKit);
  EXPECT_EQ(implant->getSurgicalKitEnum(), 0);
  EXPECT_TRUE(prompts.shown.empty());
  implant->setSurgicalKit(kit);

  doc.objects().setPositionLocked(&implant->mesh, true);
  session.SetModifiedFlag(false);
  EXPECT_FALSE(changeSurgicalKit(doc, implant));
  EXPECT_FALSE(session.isModified());
  doc.objects().setPositionLocked(&implant->mesh, false);
  setVersionLocked(session.model(), session.getActiveVersionIndex(), true);
  session.SetModifiedFlag(false);
  EXPECT_FALSE(changeSurgicalKit(doc, implant));
  EXPECT_FALSE(session.isModified());
  EXPECT_EQ(prompts.menus.size(), 3u);
  EXPECT_EQ(implant->getSurgicalKitEnum(), kit);
}

TEST_F(ImplantPlanning, TheStepWarnsOfTandelKitsMixedWithOtherElementsAndStillOpens) {
  oxaImplant* tandel = insert(3, 6, "SMP-ST-40-100");
  oxaImplant* other = insert(3, 5, "SMP-ST-40-100");
  ASSERT_TRUE(tandel && other);
  setIntAttribute(tandel, oxaSurgicalKit::Travex_Tandel, "SurgicalKitEnum");
  const auto warnings = [&] {
    prompts.shown.clear();
    doc.executeCommand(Implants, kCommandOn);
    return std::ranges::count(prompts.shown, QString("Haldo Tandel"), &Prompt::title);
  };
  EXPECT_EQ(warnings(), 1);
  EXPECT_EQ(doc.workflow().getCurrentGuiCommand(), Implants);
  setIntAttribute(other, oxaSurgicalKit::Travex_Tandel, "SurgicalKitEnum");
  EXPECT_EQ(warnings(), 0);
}

// --- Catalogue abutments ---

using testing::IsEmpty;
using testing::SizeIs;

/// Two abutments of the sample's company, one with the mesh of the sample's first sleeve and one
/// without a mesh, and a cap that sits 2 mm up on the first.
class CatalogueAbutmentObjects : public ImplantPlanning {
 protected:
  CatalogueAbutmentObjects() {
    sql(R"(INSERT INTO abutment (id, company_id, series, order_code, axis, color) VALUES
             (1, 1, 'S', 'ABU-1', '0 0 0 0 0 1', '10,20,30'),
             (2, 1, 'S', 'ABU-BARE', '', '40,50,60');
           INSERT INTO abutment_model SELECT 1, polfile FROM sleeve_model LIMIT 1;
           INSERT INTO abutment_addon VALUES (5, 'CAP-1', 'CAP-1');
           INSERT INTO abutment_addon_model SELECT 5, polfile, 0 FROM sleeve_model LIMIT 1;
           INSERT INTO abutment_abutment_addon VALUES
             (1, 5, '{"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,2, 0,0,0,1]}'))");
    open();
    environment.catalogue = &catalogue;
    implant = insert(3, 6, "SMP-ST-40-100");
  }

  /// The surfaces of that kind in the case.
  std::vector<oxaPolyData*> named(const char* prefix) const {
    return session.model().findObjectsByName(prefix);
  }
  static double bottomOf(oxaPolyData* object) { return object->getMesh()->GetBounds()[4]; }
  /// As VTK counts them.
  static vtkIdType trianglesOf(vtkPolyData* mesh) {
    auto triangles = vtkSmartPointer<vtkTriangleFilter>::New();
    triangles->SetInputData(mesh);
    triangles->Update();
    return triangles->GetOutput()->GetNumberOfPolys();
  }
  static vtkIdType trianglesInStl(const QString& path) {
    auto reader = vtkSmartPointer<vtkSTLReader>::New();
    reader->SetFileName(path.toUtf8().constData());
    reader->Update();
    return reader->GetOutput()->GetNumberOfPolys();
  }

  oxaImplant* implant = nullptr;
  CatalogueAbutments& abutments = planner.catalogueAbutments();
};

// A catalogue abutment is screwed onto its implant: choosing it leaves the implant the object in
// hand, it goes wherever the implant goes, and it does not move on its own.
TEST_F(CatalogueAbutmentObjects, TheAbutmentAndItsAddOnStayOnTheImplantWhereverItGoes) {
  ASSERT_NE(implant, nullptr);
  Selection& selection = doc.selection();
  implant->mesh.touch();
  implant->setOrderCodeAbutment("ABU-1");
  implant->setOrderCodeAbutmentAddOn("CAP-1");
  ASSERT_TRUE(abutments.buildAbutment(implant));
  oxaPolyData* abutment = abutments.findAnchorPolyDataOf(*implant);
  oxaPolyData* addOn = abutments.findAnchorPolyData(*implant);
  ASSERT_TRUE(abutment && addOn);
  EXPECT_EQ(selection.getActiveObject(), &implant->mesh);

  const ON_Xform moved = ON_Xform::Translation({2, -1, 3}) *
                         ON_Xform::Rotation(0.3, {1, 0, 0}, {0, 0, 0}) * implant->getPlacement();
  for (const bool update : {true, false}) {
    const ON_Xform to = update ? moved : ON_Xform::Translation({0, 0, 1}) * moved;
    doc.objects().setObjectTransform(&implant->mesh, to, ViewType::Unassigned, update);
    EXPECT_EQ(getObjectUserDataXform(abutment), to);
    EXPECT_EQ(getObjectUserDataXform(addOn), to);
  }
  // A drag of the implant carries their outlines along, as it carries its own.
  EXPECT_THAT(selection.widgetHost().objectsMovingWith(implant->mesh),
              testing::UnorderedElementsAre(abutment, addOn));
  EXPECT_THAT(selection.widgetHost().objectsMovingWith(*abutment), IsEmpty());

  abutment->touch();
  ASSERT_EQ(selection.getActiveObject(), abutment);
  EXPECT_FALSE(selection.canMoveObject(abutment));

  // A case that kept them elsewhere puts them back when its implant comes on screen.
  setObjectUserDataXform(abutment, ON_Xform::Translation({5, 5, 5}));
  planner.showInViews(*implant);
  EXPECT_EQ(getObjectUserDataXform(abutment), getObjectUserDataXform(&implant->mesh));
}

TEST_F(CatalogueAbutmentObjects, AnAbutmentWithoutACatalogueMeshGoesButTheImplantKeepsItsChoice) {
  ASSERT_NE(implant, nullptr);
  implant->setOrderCodeAbutment("ABU-1");
  implant->setOrderCodeAbutmentAddOn("CAP-1");
  ASSERT_TRUE(abutments.buildAbutment(implant));
  oxaPolyData* built = abutments.findAnchorPolyDataOf(*implant);
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(getObjectUserDataNameW(built), "Abutment-SMP-ST-40-100-ABU-1;");
  EXPECT_EQ(built->color(), ON_Color(10, 20, 30));
  EXPECT_EQ(getObjectUserDataXform(built), implant->getPlacement());
  ASSERT_NE(abutments.findAnchorPolyData(*implant), nullptr);

  // Another catalogue without the mesh: the surfaces go, the codes stay.
  implant->setOrderCodeAbutment("ABU-BARE");
  implant->setOrderCodeAbutmentAddOn("CAP-1");
  EXPECT_TRUE(abutments.buildAbutment(implant));
  EXPECT_EQ(abutments.findAnchorPolyDataOf(*implant), nullptr);
  EXPECT_THAT(named("Abutment"), IsEmpty());
  EXPECT_EQ(implant->getOrderCodeAbutment(), "ABU-BARE");
  EXPECT_EQ(implant->getOrderCodeAbutmentAddOn(), "CAP-1");
  EXPECT_EQ(implant->getAbutmentColorText(), "40,50,60");

  // Taking it off on purpose clears the implant's abutment.
  implant->setOrderCodeAbutment("ABU-1");
  ASSERT_TRUE(abutments.buildAbutment(implant));
  EXPECT_TRUE(abutments.removeAbutment(implant));
  EXPECT_EQ(implant->getOrderCodeAbutment(), "");
  EXPECT_EQ(implant->getOrderCodeAbutmentAddOn(), "");
  EXPECT_EQ(implant->getAbutmentColorText(), "");
  EXPECT_EQ(implant->getAbutmentAxisText(), "");
  EXPECT_THAT(named("Abutment"), IsEmpty());
  EXPECT_FALSE(abutments.removeAbutment(implant));
  EXPECT_FALSE(abutments.buildAbutment(nullptr));
}

TEST_F(CatalogueAbutmentObjects, TheListedAddOnSitsByItsMatrixAndAnUnlistedOneIsCleared) {
  ASSERT_NE(implant, nullptr);
  implant->setOrderCodeAbutment("ABU-1");
  implant->setOrderCodeAbutmentAddOn("CAP-1");
  ASSERT_TRUE(abutments.buildAbutment(implant));
  oxaPolyData* addOn = abutments.findAnchorPolyData(*implant);
  ASSERT_NE(addOn, nullptr);
  EXPECT_EQ(getObjectUserDataNameW(addOn), "AbutmentAddOnCAP-1;ABU-1");
  // The same mesh as the abutment, 2 mm up.
  EXPECT_NEAR(bottomOf(addOn), bottomOf(abutments.findAnchorPolyDataOf(*implant)) + 2, 1e-5);

  // Rebuilding replaces the surfaces, one of each.
  ASSERT_TRUE(abutments.buildAbutment(implant));
  EXPECT_THAT(named("AbutmentAddOn"), SizeIs(1));
  EXPECT_THAT(named("Abutment-"), SizeIs(1));

  implant->setOrderCodeAbutmentAddOn("CAP-9");
  ASSERT_TRUE(abutments.buildAbutment(implant));
  EXPECT_EQ(implant->getOrderCodeAbutmentAddOn(), "");
  EXPECT_EQ(abutments.findAnchorPolyData(*implant), nullptr);
  EXPECT_NE(abutments.findAnchorPolyDataOf(*implant), nullptr);
  EXPECT_FALSE(abutments.buildAbutmentAddOn(implant));

  std::string transformation;
  EXPECT_TRUE(CatalogueAbutments::findAbutmentAddOnMesh("ABU-1", "CAP-1", transformation));
  EXPECT_EQ(transformation, R"({"matrix":[1,0,0,0, 0,1,0,0, 0,0,1,2, 0,0,0,1]})");
  EXPECT_FALSE(CatalogueAbutments::findAbutmentAddOnMesh("ABU-BARE", "CAP-1", transformation));
}

TEST_F(CatalogueAbutmentObjects, TheColourTakesEachGivenPartOfThreeAndElseTheImplants) {
  ASSERT_NE(implant, nullptr);
  implant->mesh.setColor(ON_Color(90, 150, 230));
  for (const auto& [text, color] :
       {std::pair{"1,2,3", QColor(1, 2, 3)}, std::pair{"1,,3", QColor(1, 200, 3)},
        std::pair{",,", QColor(200, 200, 1)}, std::pair{"1,2", QColor(90, 150, 230)},
        std::pair{"", QColor(90, 150, 230)}}) {
    implant->setAbutmentColorText(text);
    EXPECT_EQ(CatalogueAbutments::abutmentColor(*implant), color) << text;
  }
}

// The add-on button only shows or hides: the case stays unmodified, and an add-on built while
// they are hidden comes hidden.
TEST_F(CatalogueAbutmentObjects, TheAddOnCommandHidesAndShowsTheAddOnsAndLeavesTheCaseAlone) {
  ASSERT_NE(implant, nullptr);
  implant->setOrderCodeAbutment("ABU-1");
  implant->setOrderCodeAbutmentAddOn("CAP-1");
  ASSERT_TRUE(abutments.buildAbutment(implant));
  const auto shown = [&](oxaPolyData* object) { return attributeText(object, "is_shown"); };
  ASSERT_TRUE(doc.commands().isOn(ShowAbutmentsAddOn));

  session.SetModifiedFlag(false);
  doc.executeCommand(ShowAbutmentsAddOn, kCommandOn);
  EXPECT_EQ(shown(abutments.findAnchorPolyData(*implant)), "false");
  EXPECT_NE(shown(abutments.findAnchorPolyDataOf(*implant)), "false");
  EXPECT_FALSE(doc.commands().isOn(ShowAbutmentsAddOn));
  EXPECT_FALSE(session.isModified());
  ASSERT_TRUE(abutments.buildAbutment(implant));
  EXPECT_EQ(shown(abutments.findAnchorPolyData(*implant)), "false");

  session.SetModifiedFlag(false);
  doc.executeCommand(ShowAbutmentsAddOn, kCommandOff);
  EXPECT_EQ(shown(abutments.findAnchorPolyData(*implant)), "true");
  EXPECT_TRUE(doc.commands().isOn(ShowAbutmentsAddOn));
  EXPECT_FALSE(session.isModified());
}

// The abutment is chosen with the implant: the catalogue opens on the implant as it stands, and
// what is chosen there replaces it in place with its kit; a refused dialog leaves it.
TEST_F(CatalogueAbutmentObjects, ChangingTheAbutmentTypeChoosesTheImplantAgainInPlace) {
  ASSERT_NE(implant, nullptr);
  doc.selection().activateImplant(implant, false, false);
  const int kit = implant->getSurgicalKitEnum();
  const ON_Xform placement = implant->getPlacement();
  ImplantSelection offered;
  planner.selectImplant = [&](ImplantSelection& selection, const auto&) {
    offered = selection;
    selection.abutmentOrderCode = "ABU-1";
    return true;
  };
  doc.executeCommand(ChangeAbutmentType);
  EXPECT_EQ(offered.orderCode, "SMP-ST-40-100");
  EXPECT_EQ(implant->getOrderCodeAbutment(), "ABU-1");
  EXPECT_EQ(implant->getSurgicalKitEnum(), kit);
  EXPECT_EQ(implant->getPlacement(), placement);
  EXPECT_THAT(planner.getImplants(), testing::ElementsAre(implant));

  planner.selectImplant = [](ImplantSelection& selection, const auto&) {
    selection.abutmentOrderCode = "ABU-BARE";
    return false;
  };
  doc.executeCommand(ChangeAbutmentType);
  EXPECT_EQ(implant->getOrderCodeAbutment(), "ABU-1");
  doc.objects().setPositionLocked(&implant->mesh, true);
  planner.selectImplant = [](ImplantSelection&, const auto&) -> bool {
    ADD_FAILURE() << "a locked implant offered the catalogue";
    return false;
  };
  doc.executeCommand(ChangeAbutmentType);
}

// The catalogue says which abutments each implant takes: here ABU-1 fits the sample's straight
// and tapered 4 by 10 alone.
TEST_F(CatalogueAbutmentObjects, AnotherSizeThatDoesNotTakeTheAbutmentLosesItAndAnAngleGoes) {
  sql("INSERT INTO implant_abutment SELECT id, 1 FROM implant WHERE order_code IN "
      "('SMP-ST-40-100', 'SMP-TP-40-100')");
  open();
  ASSERT_NE(implant, nullptr);
  doc.selection().activateImplant(implant, false, false);
  const auto changeTo = [&](const char* series, const char* diameter, const char* length,
                            const char* code) {
    planner.selectImplant = [=](ImplantSelection& selection, const auto&) {
      // The dialog hands the abutment back as it was given.
      selection = {.company = kSample,
                   .series = series,
                   .diameter = diameter,
                   .length = length,
                   .orderCode = code,
                   .abutmentOrderCode = "ABU-1",
                   .abutment = "S;ABU-1"};
      return true;
    };
    doc.executeCommand(ChangeImplant);
    EXPECT_EQ(implant->getOrderCode(), code);
  };
  changeTo("Straight", "4.0", "10.0", "SMP-ST-40-100");
  ASSERT_TRUE(abutments.buildAbutment(implant));
  ASSERT_NE(abutments.findAnchorPolyDataOf(*implant), nullptr);
  implant->setAngleAbutment(15);
  doc.display().setShowScanBody(true);

  changeTo("Tapered", "4.0", "10.0", "SMP-TP-40-100");
  EXPECT_EQ(implant->getOrderCodeAbutment(), "ABU-1");
  EXPECT_NE(abutments.findAnchorPolyDataOf(*implant), nullptr);
  // A catalogue abutment stands straight on its implant.
  EXPECT_EQ(implant->getAngleAbutment(), 0);
  EXPECT_TRUE(session.options().m_bShowScanBody);

  changeTo("Tapered", "4.5", "13.0", "SMP-TP-45-130");
  EXPECT_EQ(implant->getOrderCodeAbutment(), "");
  EXPECT_EQ(abutments.findAnchorPolyDataOf(*implant), nullptr);
  // The scan body was chosen for the abutment that went.
  EXPECT_FALSE(session.options().m_bShowScanBody);
}

// Deleting the implant, by its tooth or as an object as the Delete key does, takes its abutment
// and add-on along, so that no abutment stays behind in the views and the exports; undoing the
// object's deletion brings all back.
TEST_F(CatalogueAbutmentObjects, TheImplantTakesItsSurfacesAlongWhenItGoes) {
  ASSERT_NE(implant, nullptr);
  implant->setOrderCodeAbutment("ABU-1");
  implant->setOrderCodeAbutmentAddOn("CAP-1");
  ASSERT_TRUE(abutments.buildAbutment(implant));
  ASSERT_THAT(named("Abutment"), SizeIs(2));
  doc.executeCommand(eDeleteObject, kCommandOff, implant->mesh.ModelObjectId());
  EXPECT_FALSE(isInCase(implant));
  EXPECT_THAT(named("Abutment"), IsEmpty());
  doc.workflow().getUndoStack().undo();
  ASSERT_TRUE(isInCase(implant));
  EXPECT_THAT(named("Abutment"), SizeIs(2));
  EXPECT_NE(abutments.findAnchorPolyDataOf(*implant), nullptr);

  EXPECT_TRUE(planner.deleteImplantAtPosition(3, 6));
  EXPECT_THAT(named("Abutment"), IsEmpty());
}

TEST_F(CatalogueAbutmentObjects, TheAbutmentsFileHasTheShownCatalogueAbutmentAndItsAddOn) {
  ASSERT_NE(implant, nullptr);
  const auto trianglesOfExport = [this] {
    const QString path = scratch("abutments.stl");
    EXPECT_TRUE(doc.exports().exportAbutmentsStl(path, "abutments", nullptr));
    return trianglesInStl(path);
  };
  implant->setOrderCodeAbutment("ABU-1");
  implant->setOrderCodeAbutmentAddOn("CAP-1");
  ASSERT_TRUE(abutments.buildAbutment(implant));
  oxaPolyData* abutment = abutments.findAnchorPolyDataOf(*implant);
  ASSERT_NE(abutment, nullptr);
  const vtkIdType each = trianglesOf(abutment->getMesh());
  ASSERT_GT(each, 0);

  // A catalogue abutment takes the place of the parametric one, so the rest stays as it is.
  const vtkIdType shown = trianglesOfExport();
  doc.selection().setObjectActiveState(abutment, false, false, false);
  EXPECT_EQ(trianglesOfExport(), shown - each);
  doc.selection().setObjectActiveState(abutments.findAnchorPolyData(*implant), false, false, false);
  EXPECT_EQ(trianglesOfExport(), shown - 2 * each);
}

TEST_F(CatalogueAbutmentObjects, ThePlanningFileHoldsTheAbutmentOfAnImplantOnce) {
  ASSERT_NE(implant, nullptr);
  implant->setOrderCodeAbutment("ABU-1");
  ASSERT_TRUE(abutments.buildAbutment(implant));
  const oxaPolyData* abutment = abutments.findAnchorPolyDataOf(*implant);
  ASSERT_NE(abutment, nullptr);
  const vtkIdType each = trianglesOf(abutment->getMesh());
  ASSERT_GT(each, 0);
  const auto trianglesOfExport = [this] {
    const QString path = scratch("planning-all.stl");
    ON_Xform frame;
    QString error;
    EXPECT_TRUE(doc.exports().writePlanningStl(path, "planning", true, false, frame, error))
        << error.toStdString();
    return trianglesInStl(path);
  };

  // This maker's implants also bring their own body surface, and with it their abutment.
  implant->setCompany("FairImplant");
  const vtkIdType with = trianglesOfExport();
  ASSERT_TRUE(abutments.removeAbutment(implant));
  EXPECT_EQ(trianglesOfExport(), with - each);
}
