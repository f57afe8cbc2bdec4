#include <gmock/gmock.h>

#include <set>

#include "casefile/texts/user_strings.h"
#include "planning/export/planning_batch.h"
#include "storage/case_environment.h"
#include "tests/planning/export_fixtures.h"
#include "tests/support/rhino3dm.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;

// What a lab sees in the CAD file: every object named by its kind, and an implant's by its tooth
// in the case's notation, on the layer its kind belongs to.
class CadObjectNames : public PlanningExport {};

TEST_F(CadObjectNames, EveryObjectIsNamedByItsKindAndToothOnItsLayer) {
  for (const Point3d& marker : {Point3d(2, 3, 4), Point3d(8, 4, 4), Point3d(14, 6, 5)})
    doc.nerves().getNerve(0)->addMarkerPoint(marker, true, true);
  for (const auto& [scheme, tooth] : {std::pair{1, "36"}, std::pair{2, "19"}}) {
    SCOPED_TRACE(tooth);
    session.setCaseIntAttribute(scheme, "DentalNotationScheme");
    const ScratchFolder chosen;
    prompts.files = {{qPath(chosen.path())}};
    ASSERT_TRUE(doc.exports().exportStentStl(false));
    const auto [exportFolder, name] = exported(qPath(chosen.path()));
    const std::string file = (exportFolder + '/' + name + "-all.3dm").toStdString();
    if (scheme == 1) keepOutput(file, "planning.3dm");
    const nlohmann::json found = readWithRhino3dm(file);

    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& object : found["objects"]) {
      named.emplace_back(object["name"], found["layers"][object["layerIndex"].get<int>()]["name"]);
    }
    const std::string t = tooth;
    EXPECT_THAT(named,
                testing::UnorderedElementsAreArray(std::vector<std::pair<std::string, std::string>>{
                    {"Sleeve-" + t, "radiological"},
                    {"Implant-" + t, "radiological"},
                    {"DrillCutter-" + t, "radiological"},
                    {"Axis-" + t, "radiological"},
                    {"StentLJ", "template"},
                    {"RGuideLJ", "radiological"},
                    {"SleeveBody-" + t, "sleeves"},
                    {"SleeveBodyBore-" + t, "sleeves"},
                    {"SleeveOuter-" + t, "sleeves"},
                    {"GuideBody-" + t + "-1", "sleeves"},
                    {"GuideBody-" + t + "-2", "sleeves"},
                    {"ApexLine-" + t, "abutments"},
                    {"Model", "model"},
                    {"Nerve-left", "nerve"},
                }));
    // The turned guide bodies are subtracted from the template in a CAD program: closed meshes.
    for (const auto& object : found["objects"]) {
      if (object["name"].get<std::string>().starts_with("GuideBody")) {
        EXPECT_EQ(object["closed"], true) << object["name"];
      }
    }
  }
}

// The account's right to export templates rules both of the planning's files: without it neither
// the STL, combined or in components, nor the CAD file holds the template; the rest stays.
TEST_F(CadObjectNames, WithoutTheTemplateRightNeitherFileHoldsTheTemplate) {
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "with the right" : "without it");
    doc.account().settings.cf602Flag = right;
    const ScratchFolder chosen;
    prompts.files = {{qPath(chosen.path())}};
    ASSERT_TRUE(doc.exports().exportStentStl(false)) << prompts.text();
    const auto [exportFolder, name] = exported(qPath(chosen.path()));
    const nlohmann::json found =
        readWithRhino3dm((exportFolder + '/' + name + "-all.3dm").toStdString());
    std::set<std::string> cad;
    for (const auto& object : found["objects"]) cad.insert(object["name"].get<std::string>());
    std::set<std::string> components;
    const std::string suffix = '-' + name.toStdString() + ".stl";
    for (const auto& file : std::filesystem::directory_iterator(
             (exportFolder + "/Components of " + name + "-all.stl").toStdString())) {
      const std::string part = file.path().filename().string();
      components.insert(part.substr(0, part.size() - suffix.size()));
    }
    for (const auto* names : {&cad, &components}) {
      EXPECT_EQ(names->contains("StentLJ"), right);
      EXPECT_TRUE(names->contains("Model"));
      EXPECT_TRUE(names->contains("RGuideLJ"));
    }
    // The combined file holds what its components hold.
    vtkIdType parts = 0;
    for (const std::string& component : components)
      parts += readStl(exportFolder + "/Components of " + name + "-all.stl/" +
                       QString::fromStdString(component) + '-' + name + ".stl")
                   ->GetNumberOfCells();
    EXPECT_EQ(readStl(exportFolder + '/' + name + "-all.stl")->GetNumberOfCells(), parts);
  }
}

// Where no search found the canal its course is a guess. The CAD file, made interactively or in
// a batch from the stored case, holds the canal's tube as before and beside it, on the nerve layer,
// the amber tube of the views over the guessed stretch alone.
TEST_F(CadObjectNames, AGuessedStretchOfACanalIsAnAmberObjectOfItsOwn) {
  oxaNerve& nerve = *doc.nerves().getNerve(0);
  const Point3d first(2, 3, 4), from(8, 4, 4), to(14, 6, 5);
  for (const Point3d& marker : {first, from, to}) nerve.addMarkerPoint(marker, true, true);
  nerve.setUncertainStretches({{from, to, distanceBetween(from, to)}});
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));

  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false)) << prompts.text();
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  ScriptedPrompts quiet;
  QString error;
  const QFileInfo batch =
      exportPlanningBatch(qPath(folder / "4711"), {}, {}, CaseEnvironment{quiet}, error);
  ASSERT_TRUE(batch.exists()) << error.toStdString();

  // In the file's frame, the model scan's.
  const ON_Xform toFile = kModelPlacement.Inverse();
  const auto inBox = [&](const nlohmann::json& object, const Point3d& point) {
    const ON_3dPoint at = toFile * ON_3dPoint(point.x(), point.y(), point.z());
    for (int i = 0; i < 3; ++i) {
      if (at[i] < object["boundingBox"]["min"][i].get<double>() ||
          at[i] > object["boundingBox"]["max"][i].get<double>())
        return false;
    }
    return true;
  };
  for (const QString& file : {exportFolder + '/' + name + "-all.3dm", batch.filePath()}) {
    SCOPED_TRACE(file.toStdString());
    const nlohmann::json found = readWithRhino3dm(file.toStdString());
    std::map<std::string, nlohmann::json> named;
    for (const auto& object : found["objects"]) named[object["name"]] = object;
    ASSERT_TRUE(named.contains("Nerve-left") && named.contains("Nerve-left-uncertain"));
    const nlohmann::json &canal = named["Nerve-left"], &guessed = named["Nerve-left-uncertain"];
    for (const nlohmann::json* object : {&canal, &guessed}) {
      EXPECT_EQ(found["layers"][(*object)["layerIndex"].get<int>()]["name"], "nerve");
      EXPECT_EQ((*object)["type"], "Mesh");
      EXPECT_EQ((*object)["valid"], true);
    }
    // The canal keeps the layer's colour; the guess is amber (1, 0.78, 0), from the object.
    EXPECT_EQ(canal["colorSource"], 0);
    EXPECT_EQ(guessed["colorSource"], 1);
    EXPECT_EQ(guessed["color"], nlohmann::json::array({255, 199, 0}));
    for (const Point3d& point : {first, from, to}) EXPECT_TRUE(inBox(canal, point));
    EXPECT_TRUE(inBox(guessed, from));
    EXPECT_TRUE(inBox(guessed, to));
    EXPECT_FALSE(inBox(guessed, first));
  }
}

TEST_F(PlanningExport, AKitsSleeveLengthIsSetBeforeAnythingIsWrittenOrLocked) {
  oxaImplant* implant = getImplants(model, Scope::CurrentVersion).front();
  ASSERT_TRUE(implant->setSurgicalKit(4));
  implant->setLengthSleeve(4);
  prompts.files = {{qPath(folder.path())}};
  ASSERT_TRUE(doc.exports().exportStentStl(false));
  EXPECT_EQ(std::ranges::count_if(prompts.shown,
                                  [](const auto& shown) {
                                    return shown.text.contains("required value 5 of Straumann");
                                  }),
            1);
  EXPECT_EQ(implant->getLengthSleeve(), 5);
  // The STL's sleeve channel already has the new length, and the saved version holds it.
  const auto [exportFolder, name] = exported(qPath(folder.path()));
  const auto sleeve =
      readStl(exportFolder + "/Components of " + name + "-all.stl/Sleeve-36-" + name + ".stl");
  const ON_Xform toImplant = (kModelPlacement.Inverse() * kImplantPlacement).Inverse();
  const double start = implant->getDistSleeve(), radius = implant->getInnerRadiusSleeve();
  const double outer = implant->getSleeveOuterRadius();
  EXPECT_LT(offRing(sleeve, toImplant, start, start + 5, radius, outer), 1e-3);
  EXPECT_GT(offRing(sleeve, toImplant, start, start + 4, radius, outer), 0.5);
  EXPECT_TRUE(version().m_locked);
  EXPECT_FALSE(session.isModified());
}

// A printed plan locks the version first; the planning's export then only renews its date and
// counts. Closing a locked version asks nothing, so they must be on disk at once, and the lock's
// button (a new version) has no changes to ask about.
TEST_F(PlanningExport, AnExportOfALockedVersionLeavesItsMarksOnDiskAndNothingToAsk) {
  ScriptedPrompts quiet;
  ASSERT_TRUE(doc.exports().markExported(kSurgicalPlanExportMark));
  ASSERT_TRUE(session.isVersionLocked());
  ASSERT_FALSE(session.isModified());
  const int lockedVersion = session.getActiveVersionIndex();
  prompts.files = {{qPath(folder.path())}};
  doc.runGuiCommand(ExportCAD, kCommandOn);
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("error")));
  EXPECT_FALSE(session.isModified());

  // What a program that opens the case afterwards reads of it.
  const auto reopened = [&] {
    auto stored = std::make_unique<CTarveluneDoc>(quiet);
    test::makeCasesThrough(*stored, shell);
    EXPECT_TRUE(stored->storage().openCase(session.getFilePath()));
    return stored;
  };
  const std::unique_ptr<CTarveluneDoc> stored = reopened();
  const oxaDocument& storedModel = stored->session().model();
  EXPECT_TRUE(storedModel.getVersionLayer(lockedVersion)->m_locked);
  for (const auto& [layer, key] : {std::pair{lockedVersion, "cadexportdate"},
                                   {lockedVersion, "surgicalexportdate"},
                                   {lockedVersion, "export"},
                                   {0, "iPlanCount"},
                                   {0, "iExportCount"}}) {
    SCOPED_TRACE(key);
    const QString kept = attributeText(model.getVersionLayer(layer), key);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_EQ(attributeText(storedModel.getVersionLayer(layer), key), kept);
  }

  doc.storage().dialogs().askVersionComment = [](const QString&) { return "Changed plan"; };
  const std::size_t shown = prompts.shown.size();
  doc.storage().saveAsNewVersion();
  EXPECT_EQ(prompts.shown.size(), shown) << prompts.text();
  EXPECT_NE(session.getActiveVersionIndex(), lockedVersion);
  EXPECT_TRUE(reopened()->session().model().getVersionLayer(lockedVersion)->m_locked);

  // An exported version that its owner has opened again is left as the export leaves it: what
  // else is changed in it is the user's to save.
  prompts.files = {{qPath(folder.path())}};
  setAttribute(model.getCurrentVersionLayer(), "true", "export");
  doc.runGuiCommand(ExportCAD, kCommandOn);
  EXPECT_FALSE(session.isVersionLocked());
  EXPECT_TRUE(session.isModified());
}

// An order placed for a version that is locked already renews its date and counts only; the
// power button then quit with them unsaved, and the next start offered them as an autosave.
TEST_F(PlanningExport, AnOrderForALockedVersionLeavesItsDateAndCountOnDisk) {
  ScriptedPrompts quiet;
  ASSERT_TRUE(doc.exports().markExported(kSurgicalPlanExportMark));
  ASSERT_TRUE(session.isVersionLocked());
  const int lockedVersion = session.getActiveVersionIndex();
  ASSERT_TRUE(doc.exports().markPoExport());
  EXPECT_FALSE(session.isModified());

  const auto stored = std::make_unique<CTarveluneDoc>(quiet);
  test::makeCasesThrough(*stored, shell);
  ASSERT_TRUE(stored->storage().openCase(session.getFilePath()));
  const oxaDocument& storedModel = stored->session().model();
  for (const auto& [layer, key] : {std::pair{lockedVersion, "POexportdate"}, {0, "iExportCount"}}) {
    SCOPED_TRACE(key);
    const QString kept = attributeText(model.getVersionLayer(layer), key);
    EXPECT_FALSE(kept.isEmpty());
    EXPECT_EQ(attributeText(storedModel.getVersionLayer(layer), key), kept);
  }
}

TEST_F(PlanningExport, AFolderThatCannotBeWrittenFailsAndMarksNothing) {
  QFile taken(qPath(folder / "a-file"));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  const QString exportsBefore = attributeText(model.getVersionLayer(0), "iExportCount");
  for (const QString& chosen : {QStringLiteral("/proc"), taken.fileName()}) {
    prompts.files = {{chosen}};
    prompts.shown.clear();
    doc.runGuiCommand(ExportCAD, kCommandOn);
    // Once, with the file that failed.
    ASSERT_EQ(prompts.shown.size(), 1u) << prompts.text();
    EXPECT_THAT(prompts.text(), HasSubstr("There was an error exporting.")) << chosen.toStdString();
    EXPECT_THAT(prompts.text(), HasSubstr(chosen.toStdString() + "/Export-4711-"));
    EXPECT_FALSE(version().m_locked);
    EXPECT_TRUE(attributeText(&version(), "export").isEmpty());
    EXPECT_TRUE(attributeText(&version(), "cadexportdate").isEmpty());
    EXPECT_TRUE(attributeText(model.getVersionLayer(0), "iPlanCount").isEmpty());
    EXPECT_EQ(attributeText(model.getVersionLayer(0), "iExportCount"), exportsBefore);
  }
  // A cancelled choice is no attempt and no failure.
  prompts.files = {{}};
  EXPECT_TRUE(doc.exports().exportStentStl(false));
  EXPECT_EQ(doc.exports().exportAttempted(), 0);
}

TEST_F(PlanningExport, TwoImplantsAtOneToothAreNamedAndNothingLeavesForProduction) {
  const auto second = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&second->mesh);
  second->setCompany("Second");
  second->setDiameterText("3.5");
  second->setLengthText("8");
  model.addObject(second);
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));

  for (const oxaGuiCommand command : {ExportCAD, ExportStent, ExportSurgicalPlan, ExportX1}) {
    prompts.shown.clear();
    prompts.fileRequests.clear();
    doc.runGuiCommand(command, kCommandOn);
    EXPECT_THAT(prompts.text(), HasSubstr("More than one implant stands at these teeth"))
        << static_cast<int>(command);
    EXPECT_THAT(prompts.text(), HasSubstr("Tooth 36: "));
    EXPECT_THAT(prompts.text(), HasSubstr("Second unknown 3.5 × 8 mm"));
    EXPECT_TRUE(prompts.fileRequests.empty());
    EXPECT_FALSE(version().m_locked);
  }
  // The batch, which reads the case for nobody to see, refuses it as the window does: leaving the
  // second out would write a template and planning without its sleeve.
  ScriptedPrompts quiet;
  const QString caseFolder = qPath(folder / "4711");
  for (const char* format : {"stent", "stl", "3dm"}) {
    SCOPED_TRACE(format);
    QString error;
    const bool written =
        format == std::string_view("stent")
            ? !exportStentBatch(caseFolder, CaseEnvironment{quiet}, error).isEmpty()
            : exportPlanningBatch(caseFolder, {}, format, CaseEnvironment{quiet}, error).exists();
    EXPECT_FALSE(written);
    EXPECT_THAT(error.toStdString(), HasSubstr("More than one implant stands at these teeth"));
    EXPECT_THAT(error.toStdString(), HasSubstr("Second unknown 3.5 × 8 mm"));
    EXPECT_THAT(error.toStdString(), HasSubstr("Nothing was written"));
  }
  EXPECT_TRUE(QDir(caseFolder).entryList({"*.stl", "*.3dm"}, QDir::Files).isEmpty());

  // Opened again in the window, the case keeps the first and says which one it removed.
  CTarveluneDoc reopened(quiet);
  test::makeCasesThrough(reopened, shell);
  ASSERT_TRUE(reopened.storage().openCase(session.getFilePath()));
  EXPECT_THAT(quiet.text(), HasSubstr("Tooth 36, version 1: Second unknown 3.5 × 8 mm"));
  EXPECT_EQ(reopened.session().model().objectsOf<oxaImplant>(Scope::CurrentVersion).size(), 1u);
}

}  // namespace
