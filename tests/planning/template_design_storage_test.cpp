#include <gmock/gmock.h>

#include <map>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "guide/design/design_points.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/compare/point_picking.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/import_placement.h"
#include "planning/refresh_queue.h"
#include "planning/storage/case_versions.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/template_step.h"

namespace {

using enum oxaGuiCommand;

TEST_F(TemplateStep, TheDesignFindsTheReductionSurfaceAndLocksItsTemplateWhileDesigning) {
  addScan();
  doc.objects().insertSurfaceObject(&scan, "red.surf-1.5");
  const auto surfaces = stent().host()->findReductionSurfaces();
  ASSERT_EQ(surfaces.size(), 1U);
  EXPECT_EQ(surfaces[0].name, "red.surf-1.5");
  EXPECT_EQ(surfaces[0].mesh->getNumberOfPolygons(), scan.getNumberOfPolygons());

  oxaPolyData* computed =
      doc.objects().insertSurfaceObject(&scan, getStentObjectName(session.currentJaw()));
  doc.runGuiCommand(StentLock);  // no element kind yet: nothing to lock
  int locked = -1;
  EXPECT_FALSE(getIntAttribute(computed, locked, "Locked") && locked == 1);
  prompts.answers = {QMessageBox::Ok, QMessageBox::No};
  doc.runGuiCommand(StentDesign, kCommandOn);
  // Opening the step takes the surface in: the template will be split along it.
  EXPECT_THAT(prompts.text(), testing::HasSubstr("split template"));
  ASSERT_NE(stent().getReductionSurface(), nullptr);
  EXPECT_EQ(stent().reductionOffset, 1500);
  EXPECT_FALSE(stent().provisionalHolder);
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  // The button locks an unlocked template; a state that it is given only unlocks.
  doc.runGuiCommand(StentLock);
  EXPECT_TRUE(getIntAttribute(computed, locked, "Locked"));
  EXPECT_EQ(locked, 1);
  doc.runGuiCommand(StentLock, kCommandOn);
  EXPECT_TRUE(getIntAttribute(computed, locked, "Locked"));
  EXPECT_EQ(locked, 0);
}

TEST_F(TemplateStep, TheDesignSurvivesAReopenAndGoesIntoANewVersion) {
  addScan();
  designWires();
  const QByteArray design = stent().writeDesignText();
  workflow().storeDesign();

  // What opening the case finds: the version's design text, read into a design of its own.
  oxaStent reopened;
  QString text;
  ASSERT_TRUE(getStringAttribute(session.model().getCurrentVersionLayer(), text, "Stent"));
  ASSERT_TRUE(reopened.readDesignText(text.toUtf8()));
  EXPECT_EQ(reopened.writeDesignText(), design);

  const int parent = session.model().currentLayerIndex();
  session.model().addVersionLayer(parent, "next", "me");
  oxaStent* next = workflow().getStent(true);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->writeDesignText(), design);
}

TEST_F(TemplateStep, SleeveSupportSwitchesChangeTheDesignAndWhatIsComputed) {
  designSleeveSupportAt46();
  ASSERT_EQ(stent().currentKind, SleeveSupport);

  using Flag = SleeveBodyOptions::Flag;
  const auto flagsNow = [&] {
    const GuideSnapshot snapshot = takeGuideSnapshot(stent(), {});
    EXPECT_EQ(snapshot.implants.size(), 1U);
    return snapshot.implants.empty() ? 0U : snapshot.implants[0].options.flags;
  };
  const auto trimmedWithModel = [&] {
    const GuideSnapshot snapshot = takeGuideSnapshot(stent(), {});
    return !snapshot.implants.empty() && snapshot.implants[0].trimWithModel;
  };
  ASSERT_TRUE(trimmedWithModel());
  QUndoStack& undo = doc.workflow().getUndoStack();
  const struct {
    oxaGuiCommand command;
    unsigned flag;  // 0: the trim with the model scan
  } cases[] = {
      {StentSleeveSupportTrimFlag, 0},
      {StentSleeveSupportTrimMesial, Flag::trimMesial},
      {StentSleeveSupportTrimDistal, Flag::trimDistal},
      {StentSleeveSupportBuccalCutOut, Flag::cutOutBuccal},
      {StentSleeveSupportLingualCutOut, Flag::cutOutLingual},
  };
  for (const auto& [command, flag] : cases) {
    SCOPED_TRACE(static_cast<int>(command));
    const QByteArray design = stent().writeDesignText();
    const unsigned flags = flagsNow();
    const bool trimmed = trimmedWithModel();
    session.SetModifiedFlag(false);
    ASSERT_TRUE(doc.runGuiCommand(command));
    EXPECT_TRUE(session.isModified());
    EXPECT_NE(stent().writeDesignText(), design);
    if (flag == 0) {
      EXPECT_NE(trimmedWithModel(), trimmed);
      EXPECT_EQ(flagsNow(), flags);
    } else {
      EXPECT_EQ(flagsNow(), flags ^ flag);
      EXPECT_EQ(trimmedWithModel(), trimmed);
    }
    undo.undo();
    EXPECT_EQ(stent().writeDesignText(), design);
    EXPECT_EQ(flagsNow(), flags);
    undo.redo();
    EXPECT_EQ(flagsNow() ^ flags, flag);
  }
}

// Opening a case reads its design into an object that knows nothing of the case. Computed from
// it, a template had no sleeve supports and no bores, and was taken for a whole one.
TEST_F(TemplateStep, ADesignReadWithTheCaseSeesTheImplantsAndTheJaw) {
  session.setCurrentJaw(kLowerJaw);
  addScan();
  const auto implant = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&implant->mesh);
  session.model().addObject(implant);
  auto read = std::make_shared<oxaStent>();
  oxaStent* held = read.get();
  ASSERT_TRUE(session.model().addObject(std::move(read), false, "Stent"));
  ASSERT_EQ(held->host(), nullptr);

  ASSERT_EQ(&stent(), held);
  const GuideSnapshot snapshot = takeGuideSnapshot(stent(), {});
  ASSERT_EQ(snapshot.implants.size(), 1U);
  EXPECT_EQ(snapshot.implants[0].toothNumber, 36);
  EXPECT_TRUE(snapshot.lowerJaw);
}

// Left in the design, a deleted implant's support would still be drawn and read for the toolbar,
// and a point picked on it would stand where it was.
TEST_F(TemplateStep, ADeletedImplantTakesItsSleeveSupportAndItsPointsOutOfTheDesign) {
  addScan();
  const auto implant = std::make_shared<oxaImplant>(4, 6);
  getOxaUserData(&implant->mesh);
  session.model().addObject(implant);
  designWires();
  ASSERT_TRUE(stent().findElementByType("SleeveSupport-46"));
  StentElement* wire = stent().findElementByType("BuccalWire-1");
  ASSERT_TRUE(wire);
  const std::size_t picked = wire->points.size();
  const Point3d onImplant{1, 2, 3};
  wire->points.push_back({implant->ModelObjectId(), onImplant, {0, 0, 1}, onImplant, {0, 0, 1}});

  doc.executeCommand(eDeleteObject, 0, implant->ModelObjectId());
  EXPECT_FALSE(stent().findElementByType("SleeveSupport-46"));
  for (const StentElement& element : stent().elements()) EXPECT_NE(element.implant, implant.get());
  EXPECT_EQ(stent().findElementByType("BuccalWire-1")->points.size(), picked);
  EXPECT_TRUE(takeGuideSnapshot(stent(), {}).implants.empty());
}

// The design keeps a sleeve support by its implant's tooth. An implant renumbered from 46 to 45
// kept nothing of its support's values, which stayed at 46 for the next implant there: the
// template lost its buccal opening and its mesial trim without a word. Likewise an implant whose
// deletion was undone.
TEST_F(TemplateStep, ARenumberedOrRestoredImplantHasItsOwnSleeveSupport) {
  const test::ScratchFolder folder;
  std::shared_ptr<oxaImplant> at44, at46;
  createCaseWithScan(folder, [&] {
    for (auto* implant : {&at44, &at46}) {
      *implant = std::make_shared<oxaImplant>(4, implant == &at44 ? 4 : 6);
      getOxaUserData(&(*implant)->mesh);
      session.model().addObject(*implant);
    }
  });
  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.runGuiCommand(StentSleeveSupport, kCommandOn);
  ASSERT_TRUE(stent().setSleeveSupportFlag("cutOutLingual", true, 43));
  ASSERT_TRUE(stent().setSleeveSupportFlag("cutOutBuccal", true, 45));
  ASSERT_TRUE(stent().setSleeveSupportFlag("bTrimMesial", true, 45));
  using Flag = SleeveBodyOptions::Flag;
  const unsigned own44 = Flag::cutOutLingual, own46 = Flag::cutOutBuccal | Flag::trimMesial;
  // The options of the sleeve supports by tooth, of those that the design set.
  const auto supports = [&] {
    std::map<int, unsigned> options;
    for (const GuideImplantSnapshot& implant : takeGuideSnapshot(stent(), {}).implants) {
      options[implant.toothNumber] = implant.options.flags & (own44 | own46);
    }
    return options;
  };
  ASSERT_EQ(supports(), (std::map<int, unsigned>{{44, own44}, {46, own46}}));

  ASSERT_TRUE(doc.implants().renumberImplant(*at46, 4, 5));
  EXPECT_EQ(supports(), (std::map<int, unsigned>{{44, own44}, {45, own46}}));
  EXPECT_TRUE(stent().findElementByType("SleeveSupport-45"));
  EXPECT_FALSE(stent().findElementByType("SleeveSupport-46"));
  // As the case stores it.
  workflow().storeDesign();
  oxaStent reopened;
  QString text;
  ASSERT_TRUE(getStringAttribute(session.model().getCurrentVersionLayer(), text, "Stent"));
  ASSERT_TRUE(reopened.readDesignText(text.toUtf8()));
  EXPECT_EQ(reopened.readSleeveSupportRecord(reopened.findElementNode(SleeveSupport, 44)).flags &
                (own44 | own46),
            own46);
  EXPECT_FALSE(reopened.findElementNode(SleeveSupport, 45));

  doc.workflow().getUndoStack().undo();
  EXPECT_EQ(supports(), (std::map<int, unsigned>{{44, own44}, {46, own46}}));
  EXPECT_FALSE(stent().findElementByType("SleeveSupport-45"));

  // A deleted implant's support went with it, and came back with default values when the
  // deletion was undone.
  doc.executeCommand(eDeleteObject, 0, at44->ModelObjectId());
  EXPECT_EQ(supports(), (std::map<int, unsigned>{{46, own46}}));
  doc.workflow().getUndoStack().undo();
  EXPECT_EQ(supports(), (std::map<int, unsigned>{{44, own44}, {46, own46}}));
  EXPECT_TRUE(stent().findElementByType("SleeveSupport-44"));
}

// Each click on the scan was drawn only when something else redrew the 3-D view, and undoing
// a point took the implants' sleeve supports out of the views.
TEST_F(TemplateStep, EachPickIsDrawnAtOnceAndUndoingItKeepsTheSleeveSupports) {
  const auto implant = addScanWithImplantAt46();
  doc.runGuiCommand(StentDesign, kCommandOn);
  doc.runGuiCommand(StentBuccalWire, kCommandOn);
  ASSERT_TRUE(stent().findElementByType("SleeveSupport-46"));
  int drawn = 0;
  const QObject owner;
  doc.ui().subscribe(Refresh::Render3D, &owner, [&] { ++drawn; });
  for (const int fdi : {44, 43, 42}) {
    doc.ui().flush();
    const int before = drawn;
    ASSERT_EQ(click(fdi, 1), PickOutcome::Added);
    doc.ui().flush();
    EXPECT_GT(drawn, before) << fdi;
  }
  QUndoStack& undo = doc.workflow().getUndoStack();
  for (const bool back : {true, false}) {
    back ? undo.undo() : undo.redo();
    const StentElement* support = stent().findElementByType("SleeveSupport-46");
    ASSERT_TRUE(support) << (back ? "undone" : "redone");
    EXPECT_EQ(support->implant, implant.get());
  }
  EXPECT_EQ(countDesignPoints(stent().findElementNode(BuccalWire, 0)), 3);
}

TEST_F(TemplateStep, ALockedVersionRefusesTheSwitchesAndTheWorkingDirection) {
  designSleeveSupportAt46();
  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, true, false);
  ASSERT_TRUE(session.isVersionLocked());
  const QByteArray design = stent().writeDesignText();
  for (const auto command :
       {StentSleeveSupportTrimFlag, StentSleeveSupportTrimMesial, StentSleeveSupportTrimDistal,
        StentSleeveSupportBuccalCutOut, StentSleeveSupportLingualCutOut, StentWorkingDir}) {
    SCOPED_TRACE(static_cast<int>(command));
    doc.runGuiCommand(command, kCommandOn);
    EXPECT_EQ(stent().writeDesignText(), design);
  }
  EXPECT_EQ(doc.workflow().getUndoStack().count(), 0);
}

// The design goes with its stored text, so that neither saving nor the next use brings it back,
// and undo gives the same design back with its text.
TEST_F(TemplateStep, DeletingTheDesignTakesItsStoredTextAlongAndUndoBringsBothBack) {
  addScan();
  designWires();
  workflow().storeDesign();
  oxaStent* designed = workflow().findStent();
  const QByteArray design = designed->writeDesignText();
  const auto storedText = [this] {
    QString text;
    return getStringAttribute(session.model().getCurrentVersionLayer(), text, "Stent")
               ? std::optional(text)
               : std::nullopt;
  };
  const std::optional<QString> stored = storedText();
  ASSERT_TRUE(stored);
  stepBar.active = StentDesign;
  QUndoStack& undo = doc.workflow().getUndoStack();

  // Without the design's widget on, the delete key takes the design.
  ASSERT_FALSE(workflow().isStentWidgetOn());
  doc.executeCommand(DeleteActiveObject);
  const auto deletedAsExpected = [&] {
    oxaStent* standIn = workflow().findStent();
    ASSERT_NE(standIn, nullptr);
    EXPECT_NE(standIn, designed);
    EXPECT_EQ(countDesignPoints(standIn->findElementNode(BuccalWire, 0)), 0);
    workflow().storeDesign();
    EXPECT_EQ(storedText(), std::nullopt);
    EXPECT_EQ(workflow().getStent(true), standIn);
  };
  deletedAsExpected();

  undo.undo();
  EXPECT_EQ(workflow().findStent(), designed);
  EXPECT_EQ(designed->writeDesignText(), design);
  EXPECT_EQ(storedText(), stored);
  EXPECT_EQ(session.model().objectsOf<oxaStent>(Scope::CurrentVersion).size(), 1u);

  // Before the design has begun, the delete button asks first.
  ASSERT_EQ(designed->currentKind, NoProcess);
  prompts.answers = {QMessageBox::No, QMessageBox::Yes};
  doc.runGuiCommand(DeleteObject_GUI);
  EXPECT_EQ(workflow().findStent(), designed);
  doc.runGuiCommand(DeleteObject_GUI);
  EXPECT_EQ(prompts.text(),
            "Would you like to delete the template design?\n"
            "Would you like to delete the template design?");
  deletedAsExpected();
}

TEST_F(TemplateStep, ASleeveSupportWithoutPointsComesBackWholeFromTheStoredDesign) {
  designSleeveSupportAt46();
  doc.runGuiCommand(StentSleeveSupportBuccalCutOut);
  doc.runGuiCommand(StentSleeveSupportTopThicknessNext);
  const QByteArray design = stent().writeDesignText();
  const GuideSnapshot before = takeGuideSnapshot(stent(), {});
  ASSERT_EQ(before.implants.size(), 1U);

  // The re-read leaves the support out of the element list, but not out of the design.
  oxaStent reread;
  reread.setHost(stent().host());
  ASSERT_TRUE(reread.readDesignText(design));
  ASSERT_TRUE(reread.parseDesign());
  EXPECT_EQ(reread.writeDesignText(), design);
  const GuideSnapshot after = takeGuideSnapshot(reread, {});
  ASSERT_EQ(after.implants.size(), 1U);
  EXPECT_EQ(after.implants[0].options.flags, before.implants[0].options.flags);
  EXPECT_EQ(after.implants[0].options.topThickness, before.implants[0].options.topThickness);
}

}  // namespace
