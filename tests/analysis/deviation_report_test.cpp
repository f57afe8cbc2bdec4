#include <gmock/gmock.h>

#include <QClipboard>
#include <QGuiApplication>
#include <map>
#include <numbers>

#include <vtkPolyData.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include "analysis/implant_position.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/box_mesh.h"
#include "planning/analysis/studies.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/workflow/workflow.h"
#include "storage/case_paths.h"
#include "support/files/case_folders.h"
#include "support/files/temporary_files.h"
#include "tests/analysis/study_case.h"
#include "tests/support/case_store.h"
#include "tests/support/fake_step_bar.h"
#include "tests/support/test_files.h"
#include "volume/volume_data.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr double kDegree = std::numbers::pi / 180;

ON_3dPoint shoulderOf(const ON_Xform& placement) { return placement * ON_3dPoint(0, 0, 0); }

TEST(DeviationReport, NominalFrameOfParallelImplantsIsTheAnchorsMidpoint) {
  // The anchors stand upright at x = 0 and x = 14, the middle one 1 mm off their midpoint.
  const ON_Xform zAnchor = ON_Xform::Translation({0, 0, 0});
  const ON_Xform other = ON_Xform::Translation({14, 0, 0});
  const ON_Xform middle = ON_Xform::Translation({6, 0.5, 0});
  const auto nominal = nominalImplantPosition(middle, zAnchor, other);
  ASSERT_TRUE(nominal);
  EXPECT_LT(shoulderOf(nominal->frame).DistanceTo({7, 0, 0}), 1e-12);
  // Across the axis from one anchor to the other, then across the arch, then up: (1, -0.5, 0).
  EXPECT_NEAR(nominal->offset[0], 1, 1e-12);
  EXPECT_NEAR(nominal->offset[1], -0.5, 1e-12);
  EXPECT_NEAR(nominal->offset[2], 0, 1e-12);
  EXPECT_LT((nominal->frame * ON_3dVector(0, 0, 1) - ON_3dVector(0, 0, 1)).Length(), 1e-12);
}

TEST(DeviationReport, NominalOriginLiesInTheMidlineAnchorsShoulderPlane) {
  // The midline anchor is tilted by 10 degrees about x; the other stands 2 mm lower.
  const ON_Xform zAnchor = ON_Xform::Rotation(10 * kDegree, {1, 0, 0}, {0, 0, 0});
  const ON_Xform other = ON_Xform::Translation({14, 0, -2});
  const auto nominal = nominalImplantPosition(ON_Xform::Translation({7, 0, 0}), zAnchor, other);
  ASSERT_TRUE(nominal);
  const ON_3dVector f = zAnchor * ON_3dVector(0, 0, 1);
  const ON_3dPoint o = shoulderOf(nominal->frame);
  // c = (7, 0, -1); its projection onto the plane through the origin across f.
  const ON_3dPoint c(7, 0, -1);
  const ON_3dPoint expected = c - ON_DotProduct(ON_3dVector(c), f) * f;
  EXPECT_LT(o.DistanceTo(expected), 1e-12);
  EXPECT_NEAR(ON_DotProduct(ON_3dVector(o), f), 0, 1e-12);
  EXPECT_LT((nominal->frame * ON_3dVector(0, 0, 1) - f).Length(), 1e-12);
}

TEST(DeviationReport, CoincidingAnchorsGiveNoFrame) {
  const ON_Xform a = ON_Xform::Translation({0, 0, 0});
  EXPECT_FALSE(nominalImplantPosition(ON_Xform::Translation({7, 0, 0}), a, a));
  EXPECT_FALSE(nominalImplantPosition(a, a, ON_Xform::Translation({7, 0, 0})));
}

class DeviationReportCommands : public StudyCase {
 protected:
  const oxaPolyData* named(const QString& name) const {
    for (const oxaPolyData* object : session.model().getPolyDataList(Scope::CurrentVersion))
      if (getObjectUserDataNameW(object) == name) return object;
    return nullptr;
  }

  ImplantPositionStudy& study = doc.studies().implantPosition;
};

TEST_F(DeviationReportCommands, MiddleImplantIsMeasuredAgainstItsNeighbours) {
  // In the lower left quadrant 34 lies towards the midline of 35, 36 away from it.
  ASSERT_TRUE(insertSample(3, 4, ON_Xform::Translation({20, 0, 0})));
  ASSERT_TRUE(insertSample(3, 6, ON_Xform::Translation({34, 0, 0})));
  oxaImplant* middle = insertSample(3, 5, ON_Xform::Translation({26, 1, 0.5}));
  ASSERT_TRUE(middle);
  doc.selection().activateModelObject(&middle->mesh, false, false);

  testing::internal::CaptureStdout();
  study.analyzeFit();
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_THAT(console, HasSubstr("Z-Anchor=34 Auxiliary Anchor = 36 Middle Implant=35"));
  // From the shoulder to (27, 0, 0): 1 along the anchors, -1 across, -0.5 along the axis.
  EXPECT_THAT(console, HasSubstr("Coordinates of diff w.r.t the default Coosys:\n1 -1 z--0.5\n"));
  const oxaPolyData* nominal = named("NominalImplantPosition-35");
  ASSERT_TRUE(nominal);
  EXPECT_LT(shoulderOf(getObjectUserDataXform(nominal)).DistanceTo({27, 0, 0}), 1e-9);
  const std::string clipboard = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_THAT(clipboard, HasSubstr("Deviation analysis for implant position: 35"));
  EXPECT_THAT(clipboard, HasSubstr("Height at apex:\t\t0.5 mm"));
  EXPECT_THAT(prompts.text(), HasSubstr("output: see Clipboard or output window"));
}

TEST_F(DeviationReportCommands, NeighboursOfAnotherQuadrantOrTooFewAreRefused) {
  ASSERT_TRUE(insertSample(3, 4, ON_Xform::Translation({20, 0, 0})));
  oxaImplant* middle = insertSample(3, 5, ON_Xform::Translation({26, 0, 0}));
  ASSERT_TRUE(middle);
  doc.selection().activateModelObject(&middle->mesh, false, false);
  // Two implants in the quadrant: both neighbours are one implant.
  study.analyzeFit();
  EXPECT_THAT(prompts.text(), HasSubstr("The position is not measured"));
  EXPECT_FALSE(named("NominalImplantPosition-35"));

  // 44 in the next quadrant becomes a neighbour.
  ASSERT_TRUE(insertSample(4, 4, ON_Xform::Translation({-20, 0, 0})));
  prompts.shown.clear();
  study.analyzeFit();
  EXPECT_THAT(prompts.text(), HasSubstr("neighboring implants are not on the same quadrant"));
  EXPECT_FALSE(named("NominalImplantPosition-35"));
}

TEST_F(DeviationReportCommands, WithoutAnActiveImplantNothingIsMeasured) {
  study.analyzeFit();
  EXPECT_EQ(prompts.shown.back().title, "no latest implant");
}

TEST_F(DeviationReportCommands, PostOperativeImplantsAreComparedWithThePlanningsOfTheirTooth) {
  // Both cases are made through the shell, which keeps them in its store: first the planning,
  // with 36 and 46, in a run of its own.
  const auto shell = std::make_shared<FakeShell>();
  shell->store = getCasesFolder() + "/1001";
  {
    FakeStepBar planningSteps;
    CTarveluneDoc planning{prompts};
    planning.surroundings().stepBar = &planningSteps;
    planning.session().setMode(kEditingMode, false, false);
    planning.session().setCurrentJaw(kLowerJaw);
    planning.workflow().setGuiCommand(oxaGuiCommand::Implants);
    test::makeCasesThrough(planning, shell);
    ASSERT_TRUE(insertSampleImplant(planning, 3, 6, ON_Xform::Translation({20, 0, 0})));
    ASSERT_TRUE(insertSampleImplant(planning, 4, 6, ON_Xform::Translation({-20, 0, 0})));
    planning.executeCommand(oxaGuiCommand::CreateCase);
    planning.surroundings() = {};
  }
  ASSERT_EQ(shell->creations.size(), 1u) << prompts.text();
  const QString planningCase = "4711";
  ASSERT_FALSE(findCaseFile(planningCase).isEmpty());

  // After the operation 36 stands 0.5 mm deeper, and 35 has no planned implant. The planning's
  // bone lies 1 mm aside in this case, which is made next.
  test::makeCasesThrough(doc, shell);
  ASSERT_TRUE(insertSample(3, 6, ON_Xform::Translation({20, 0, -0.5})));
  ASSERT_TRUE(insertSample(4, 6, ON_Xform::Translation({-20, 0, 0})));
  ASSERT_TRUE(insertSample(3, 5, ON_Xform::Translation({14, 0, 0})));
  const auto bone = makeBoxMesh({10, 10, 10});
  oxaPolyData* waxup = doc.objects().addPolyData(meshToPolyData(bone.get()),
                                                 getWaxupObjectName(session.currentJaw()));
  doc.objects().setObjectTransform(waxup, ON_Xform::Translation({1, 0, 0}), ViewType::Unassigned,
                                   false);
  doc.executeCommand(oxaGuiCommand::CreateCase);
  ASSERT_EQ(shell->creations.size(), 2u) << prompts.text();

  PlanningVersusScan& study = doc.studies().planningVersusScan;
  prompts.texts = {planningCase};
  study.analyzePlanningVersusScan();
  const std::string clipboard = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_THAT(clipboard, HasSubstr("2/4 Analysis on planning case 4711 version #"));
  EXPECT_THAT(clipboard, HasSubstr(" and Post case 4712 #"));
  EXPECT_THAT(clipboard, HasSubstr("Check analyse for Implant position: 36"));
  EXPECT_THAT(clipboard, HasSubstr("Check analyse for Implant position: 46"));
  // The planned 36 stands 0.5 mm higher than the realised one.
  EXPECT_THAT(clipboard, HasSubstr("Height at apex:\t\t0.5 mm"));
  EXPECT_THAT(prompts.text(), HasSubstr("measured implant 35 not found in planning"));
  EXPECT_EQ(countNamed("2/4-CheckImplant"), 2);
  // Each stands where the planning put its tooth's implant, carried by the bone's placement.
  for (const oxaPolyData* object : session.model().getPolyDataList(Scope::CurrentVersion)) {
    if (getObjectUserDataNameW(object) != "2/4-CheckImplant") continue;
    const double x = object->getMesh()->GetCenter()[0];
    EXPECT_TRUE(std::abs(x - 21) < 0.2 || std::abs(x + 19) < 0.2) << x;
  }

  // A case that is not in the store is said to be missing, and nothing is told of any implant.
  prompts.shown.clear();
  prompts.texts = {"4799"};
  study.analyzePlanningVersusScan();
  EXPECT_THAT(prompts.text(), HasSubstr("planning case is not your local disk"));
  EXPECT_THAT(prompts.text(), Not(HasSubstr("not found in planning")));
  // A number that fits two patients' cases names both folders: neither is taken.
  const QString planningFolder = QFileInfo(findCaseFile(planningCase)).absolutePath();
  const QString another = getCasesFolder() + "/1002/" + planningCase;
  ASSERT_TRUE(QDir().mkpath(another));
  for (const QString& name : QDir(planningFolder).entryList(QDir::Files))
    ASSERT_TRUE(QFile::copy(planningFolder + '/' + name, another + '/' + name));
  prompts.shown.clear();
  prompts.texts = {planningCase};
  study.analyzePlanningVersusScan();
  EXPECT_THAT(prompts.text(), HasSubstr("names more than one case in the case store"));
  EXPECT_THAT(prompts.text(), HasSubstr(planningFolder.toStdString()));
  EXPECT_THAT(prompts.text(), HasSubstr(another.toStdString()));
  EXPECT_THAT(prompts.text(), Not(HasSubstr("not your local disk")));
  EXPECT_THAT(prompts.text(), Not(HasSubstr("not found in planning")));
  prompts.texts = {"abc"};
  study.analyzePlanningVersusScan();
  EXPECT_EQ(prompts.shown.back().title, "abc");
  EXPECT_EQ(prompts.shown.back().text, "invalid caseID");
  EXPECT_EQ(countNamed("2/4-CheckImplant"), 2);
}

// Every file under the folder, by its path there, with its bytes.
std::map<QString, QByteArray> filesUnder(const QString& folder) {
  std::map<QString, QByteArray> files;
  QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (walk.hasNext()) {
    QFile file(walk.next());
    if (file.open(QIODevice::ReadOnly))
      files[QDir(folder).relativeFilePath(file.fileName())] = file.readAll();
  }
  return files;
}

QString copyOfFolder(const QString& from, const QString& to) {
  if (!QDir().mkpath(to)) return {};
  for (const QString& name : QDir(from).entryList(QDir::Files))
    if (!QFile::copy(from + '/' + name, to + '/' + name)) return {};
  return findCaseFileInFolder(to);
}

TEST_F(DeviationReportCommands, TheDifferenceOfTheScansGoesBesideTheCaseThatWasOpened) {
  // The planning, 4711, and the case after the operation, 4712, each with a CT, in a store of
  // their own.
  const test::ScratchDataRoot root;
  const auto shell = std::make_shared<FakeShell>();
  shell->store = getCasesFolder() + "/1001";
  const auto addVolume = [](CTarveluneDoc& into) {
    const auto volume = std::make_shared<oxaVolumeData>();
    volume->createLinearTestVolume({16, 16, 16}, 100, {0, 0, 0});
    into.session().model().addObject(volume);
  };
  {
    FakeStepBar planningSteps;
    CTarveluneDoc planning{prompts};
    planning.surroundings().stepBar = &planningSteps;
    planning.session().setMode(kEditingMode, false, false);
    test::makeCasesThrough(planning, shell);
    addVolume(planning);
    planning.executeCommand(oxaGuiCommand::CreateCase);
    planning.surroundings() = {};
  }
  test::makeCasesThrough(doc, shell);
  addVolume(doc);
  const auto bone = makeBoxMesh({10, 10, 10});
  doc.objects().addPolyData(meshToPolyData(bone.get()), getWaxupObjectName(session.currentJaw()));
  doc.executeCommand(oxaGuiCommand::CreateCase);
  ASSERT_EQ(shell->creations.size(), 2u) << prompts.text();
  ASSERT_EQ(session.getCaseID(), "4712");
  const QString stored = QFileInfo(findCaseFile("4712")).absolutePath();
  ASSERT_FALSE(stored.isEmpty());
  PlanningVersusScan& study = doc.studies().planningVersusScan;
  const QString temporary = QDir(getTempPath()).filePath("differenceValues.dcm");
  QFile::remove(temporary);
  const auto fuse = [&] {
    prompts.shown.clear();
    prompts.texts = {"4711", "0 5000", "0 5000"};
    study.prePostImageFusion();
    EXPECT_TRUE(getVolumeData(session.model())->holdsDifference()) << prompts.text();
  };

  // A copy of the case outside the store, of another patient: its id names the stored case, whose
  // files stay as they are.
  const test::ScratchFolder elsewhere;
  const QString outside = QString::fromStdString((elsewhere / "4712").string());
  const QString copy = copyOfFolder(stored, outside);
  ASSERT_FALSE(copy.isEmpty());
  ASSERT_TRUE(doc.storage().openCase(copy)) << prompts.text();
  ASSERT_EQ(session.getCaseID(), "4712");
  const std::map<QString, QByteArray> before = filesUnder(getCasesFolder());
  session.model().setOwnersDescription("Other Patient");
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(false, false, false)) << prompts.text();
  const QString geometry = QFileInfo(toGeometryFilePath(copy)).fileName();
  ASSERT_NE(filesUnder(outside)[geometry], filesUnder(stored)[geometry]);
  fuse();
  EXPECT_TRUE(QFile::exists(outside + "/differenceValues.dcm"));
  EXPECT_FALSE(QFile::exists(stored + "/differenceValues.dcm"));
  EXPECT_FALSE(QFile::exists(temporary));
  EXPECT_TRUE(filesUnder(getCasesFolder()) == before);

  // A stored case whose id fits another patient's folder too: the difference goes beside the
  // one that is open, and the other stays as it was.
  const QString another = getCasesFolder() + "/1002/4712";
  ASSERT_FALSE(copyOfFolder(stored, another).isEmpty());
  ASSERT_TRUE(doc.storage().openCase(findCaseFileInFolder(stored))) << prompts.text();
  const std::map<QString, QByteArray> ofAnother = filesUnder(another);
  fuse();
  EXPECT_TRUE(QFile::exists(stored + "/differenceValues.dcm"));
  EXPECT_TRUE(filesUnder(another) == ofAnother);
  EXPECT_FALSE(QFile::exists(temporary));

  // A case whose files are gone: the difference goes to the temporary folder, and the user is told.
  ASSERT_TRUE(QDir(stored).removeRecursively());
  fuse();
  EXPECT_TRUE(QFile::exists(temporary));
  EXPECT_THAT(prompts.text(),
              HasSubstr("The case has no folder: the difference volume is written to " +
                        QDir::toNativeSeparators(temporary).toStdString()));
  EXPECT_TRUE(filesUnder(another) == ofAnother);
}

}  // namespace
