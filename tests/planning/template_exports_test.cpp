#include <gmock/gmock.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <regex>

#include "casefile/texts/user_strings.h"
#include "planning/export/planning_batch.h"
#include "storage/case_environment.h"
#include "support/dental/surgical_kits.h"
#include "tests/planning/export_fixtures.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
      << path.toStdString();
}

QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(TemplateExport, TemplateAndGuideSeatOnTheScansOriginalFile) {
  const QString path = qPath(folder / "out.stl");
  prompts.files = {{path}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_EQ(prompts.text(), "");

  // Where the scan's own file has the vertices that the balls were built around.
  const auto scanFile = readStl(original);
  double fileSeat[3], fileGuideSeat[3];
  scanFile->GetPoint(scanFile->FindPoint(seat), fileSeat);
  scanFile->GetPoint(scanFile->FindPoint(guideSeat), fileGuideSeat);
  EXPECT_LT(distance(centreOf(readStl(path)), fileSeat), 1e-3);
  EXPECT_LT(distance(centreOf(readStl(qPath(folder / "out-rguide.stl"))), fileGuideSeat), 1e-3);

  // The order of the two placements matters here: the other order lands elsewhere.
  const ON_3dPoint otherOrder =
      kStentPlacement * kModelPlacement.Inverse() *
      (kStentPlacement.Inverse() * kModelPlacement * ON_3dPoint(seat[0], seat[1], seat[2]));
  EXPECT_GT(distance({otherOrder.x, otherOrder.y, otherOrder.z}, fileSeat), 1.0);

  const std::string report = runCommand("admesh '" + path.toStdString() + "'").output;
  EXPECT_TRUE(std::regex_search(report, std::regex(R"(Number of parts\s*:\s*1\b)"))) << report;
  EXPECT_TRUE(std::regex_search(report, std::regex(R"(1 disconnected edge\s*:\s*0\b)"))) << report;

  EXPECT_EQ(attributeText(&version(), "export"), "true");
  EXPECT_FALSE(attributeText(&version(), "stentExportDate").isEmpty());
  EXPECT_TRUE(version().m_locked);
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "iStentExportCount"), "1");
  EXPECT_FALSE(session.isModified());
}

// The user is warned once which file failed and why, before any guess at the cause, and nothing
// says that the template was written.
TEST_F(TemplateExport, ATargetThatCannotBeWrittenFailsAndLocksNothing) {
  std::filesystem::create_directory(folder / "taken.stl");
  std::filesystem::create_directory(folder / "guide-rguide.stl");
  // The user's file of the template's name, which the save dialog let the export replace.
  const QByteArray earlier = "an earlier export's template";
  writeFile(qPath(folder / "guide.stl"), earlier);
  const struct {
    QString target;
    QString failed;
    const char* why;
    QByteArray before;
  } cases[] = {
      // Read-only, even for root.
      {"/proc/4711-Stent.stl", "/proc/4711-Stent.stl", "cannot be written: ", {}},
      {qPath(folder / "taken.stl"), qPath(folder / "taken.stl"), "cannot be replaced: ", {}},
      {qPath(folder / "none/4711.stl"), qPath(folder / "none/4711.stl"), "cannot be written: ", {}},
      // The template does not take the name without the guide that cannot be written.
      {qPath(folder / "guide.stl"), qPath(folder / "guide-rguide.stl"), "Neither file was saved",
       earlier},
  };
  for (const auto& [target, failed, why, before] : cases) {
    SCOPED_TRACE(target.toStdString());
    prompts.files = {{target}};
    prompts.shown.clear();
    doc.runGuiCommand(ExportStent, kCommandOn);
    ASSERT_EQ(prompts.shown.size(), 1u) << prompts.text();
    EXPECT_EQ(prompts.shown[0].icon, QMessageBox::Warning);
    EXPECT_THAT(prompts.text(), HasSubstr("There was an error exporting the stent."));
    EXPECT_THAT(prompts.text(),
                testing::StartsWith(QDir::toNativeSeparators(failed).toStdString()));
    EXPECT_THAT(prompts.text(), HasSubstr(why));
    EXPECT_THAT(prompts.text(), testing::Not(testing::ContainsRegex("was written|were written")));
    if (before.isEmpty()) {
      EXPECT_FALSE(QFileInfo(target).isFile());
    } else {
      EXPECT_EQ(fileBytes(target), before);
    }
    EXPECT_TRUE(
        QDir(qPath(folder.path())).entryList({".*.stl.*"}, QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(doc.exports().exportAttempted(), 1);
    EXPECT_FALSE(version().m_locked);
    EXPECT_TRUE(attributeText(&version(), "export").isEmpty());
    EXPECT_TRUE(attributeText(&version(), "stentExportDate").isEmpty());
    EXPECT_TRUE(attributeText(model.getVersionLayer(0), "iStentExportCount").isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(qPath(folder / "taken-rguide.stl")));
}

// A template of a version without implants has no bore: it is not printed unasked, whatever the
// calculation left.
TEST_F(TemplateExport, ATemplateOfAVersionWithoutImplantsIsNotExportedUnasked) {
  for (oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) model.removeObject(implant);
  const QString path = qPath(folder / "out.stl");
  prompts.answers = {QMessageBox::No};
  doc.runGuiCommand(ExportStent, kCommandOn);
  ASSERT_EQ(prompts.shown.size(), 1u) << prompts.text();
  EXPECT_EQ(prompts.shown[0].icon, QMessageBox::Warning);
  EXPECT_THAT(prompts.text(), HasSubstr("This version has no implants"));
  EXPECT_TRUE(prompts.fileRequests.empty());
  EXPECT_FALSE(version().m_locked);

  prompts.shown.clear();
  prompts.answers = {QMessageBox::Yes};
  prompts.files = {{path}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_TRUE(QFileInfo(path).isFile());
  EXPECT_TRUE(version().m_locked);
}

// An export that stops before a file is chosen blames no open file, whatever an export before it
// left behind.
TEST_F(TemplateExport, AnExportWithoutAChosenFileAfterAFailedOneBlamesNoOpenFile) {
  prompts.files = {{QStringLiteral("/proc/4711-Stent.stl")}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  ASSERT_THAT(prompts.text(), HasSubstr("still open in another application"));
  prompts.shown.clear();
  addMesh(model, "Stent-old")->setPolyData(tetrahedron(2));
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_EQ(prompts.fileRequests.size(), 1u);
  EXPECT_THAT(prompts.text(), testing::Not(HasSubstr("still open in another application")));
}

TEST_F(TemplateExport, ACancelledChoiceIsNoAttemptAndOnlyOneTemplateIsExported) {
  prompts.files = {{}};
  EXPECT_FALSE(doc.exports().exportStentStl(true));
  EXPECT_EQ(doc.exports().exportAttempted(), 0);

  addMesh(model, "Stent-old")->setPolyData(tetrahedron(2));
  EXPECT_FALSE(doc.exports().exportStentStl(true));
  EXPECT_EQ(prompts.fileRequests.size(), 1u);  // no file is asked for
}

// Each export's marks as the case keeps them: the date under its own key, and on a version's first
// export for production the flag, the name, the comment, the stamp and the lock.
TEST_F(TemplateExport, EachKindOfExportMarksTheVersionAsItsRowSays) {
  ON_Layer& layer = *model.getCurrentVersionLayer();
  setAttribute(&layer, "Version 1", "comment");
  const std::u16string name = layer.m_name;
  const std::regex utcSeconds(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  const std::regex milliseconds(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
  const auto date = [&](const char* key) { return attributeText(&layer, key).toStdString(); };

  EXPECT_TRUE(doc.exports().markExported(kPlanningExportMark));
  EXPECT_TRUE(std::regex_match(date("cadexportdate"), utcSeconds)) << date("cadexportdate");
  EXPECT_EQ(date("export"), "true");
  EXPECT_EQ(layer.m_name, name + u" exported for production (CAD)");
  EXPECT_EQ(attributeText(&layer, "comment"), "Version 1 Locked by exporting surgical plan.");
  EXPECT_TRUE(session.isVersionLocked());

  // Later exports of the version renew their dates and change neither name nor comment; the
  // template and the surgical plan lock it each time.
  doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
  EXPECT_TRUE(doc.exports().markExported(kPlanningExportMark));
  EXPECT_FALSE(session.isVersionLocked());
  for (const ExportMark* mark : {&kStentExportMark, &kSurgicalPlanExportMark}) {
    SCOPED_TRACE(mark->dateKey);
    doc.storage().versions().setVersionLock(session.getActiveVersionIndex(), false, false, false);
    EXPECT_TRUE(doc.exports().markExported(*mark));
    EXPECT_TRUE(session.isVersionLocked());
  }
  EXPECT_TRUE(std::regex_match(date("stentExportDate"), utcSeconds));
  EXPECT_TRUE(std::regex_match(date("surgicalexportdate"), milliseconds));
  EXPECT_EQ(layer.m_name, name + u" exported for production (CAD)");
  EXPECT_EQ(attributeText(&layer, "comment"), "Version 1 Locked by exporting surgical plan.");
}

TEST_F(TemplateExport, AnEarlyOrderLeavesTheNewVersionOpenAndALaterOneOnlyRenewsItsDate) {
  ON_Layer& layer = *model.getCurrentVersionLayer();
  setAttribute(&layer, "Version 1", "comment");
  doc.exports().earlyPurchaseOrder = true;
  EXPECT_TRUE(doc.exports().markPoExport());
  EXPECT_EQ(attributeText(&layer, "export"), "true");
  EXPECT_FALSE(attributeText(&layer, "POexportdate").isEmpty());
  EXPECT_EQ(attributeText(&layer, "comment"), "Version 1 Exported, but not locked (early PO).");
  EXPECT_TRUE(QString::fromStdU16String(layer.m_name).endsWith(" exported for production (CAD)"));
  EXPECT_FALSE(session.isVersionLocked());
  EXPECT_FALSE(session.isModified());  // saved
  EXPECT_FALSE(doc.exports().earlyPurchaseOrder);
  EXPECT_EQ(attributeText(model.getVersionLayer(0), "iExportCount"), "1");

  // The version is exported now: a second order only renews the date, and leaves the flag be.
  setAttribute(&layer, "2000-01-01 00:00:00", "POexportdate");
  doc.exports().earlyPurchaseOrder = true;
  EXPECT_TRUE(doc.exports().markPoExport());
  EXPECT_NE(attributeText(&layer, "POexportdate"), "2000-01-01 00:00:00");
  EXPECT_EQ(attributeText(&layer, "comment"), "Version 1 Exported, but not locked (early PO).");
  EXPECT_FALSE(session.isVersionLocked());
  EXPECT_TRUE(doc.exports().earlyPurchaseOrder);
}

TEST_F(TemplateExport, TheExportAndReferenceStepsPutAwayTheBitePlanesAndTheCanals) {
  DisplayState& display = doc.display();
  for (const oxaGuiCommand step : {Export, Reference}) {
    display.setShowImplicitPlanes(true);
    display.setNerveShown(true, 0);
    display.setNerveShown(true, 1);
    doc.runGuiCommand(step, kCommandOn);
    EXPECT_FALSE(session.options().m_bShowImplicitPlanes) << static_cast<int>(step);
    EXPECT_FALSE(display.isNerveShown(0)) << static_cast<int>(step);
    EXPECT_FALSE(display.isNerveShown(1)) << static_cast<int>(step);
  }
}

TEST_F(TemplateExport, TheDefaultNameCannotLeaveTheExportFolder) {
  doc.window().settings().cadExportDir = qPath(folder.path());
  model.setCaseAttribute("../../4711", "caseID", true);
  prompts.files = {{}};
  doc.exports().exportStentStl(true);
  ASSERT_EQ(prompts.fileRequests.size(), 1u);
  EXPECT_EQ(QFileInfo(prompts.fileRequests[0].start).absolutePath(), qPath(folder.path()));
}

// Before any export the chooser opens beside the case, neither at the root nor in the program's
// working folder.
TEST_F(TemplateExport, BeforeAnyExportTheNameIsProposedInTheCasesFolder) {
  doc.window().settings().cadExportDir.clear();
  model.setCaseAttribute("4711", "caseID", true);
  prompts.files = {{}};
  doc.exports().exportStentStl(true);
  ASSERT_EQ(prompts.fileRequests.size(), 1u);
  EXPECT_EQ(prompts.fileRequests[0].start,
            QFileInfo(session.getFilePath()).absolutePath() + "/4711-Stent.stl");
  EXPECT_TRUE(QFileInfo(session.getFilePath()).exists());
}

TEST_F(TemplateExport, TheBatchExportWritesTheTemplateInCaseCoordinatesBesideTheCase) {
  ScriptedPrompts quiet;
  oxaDocument batch;
  QString error;
  const QString caseFolder = qPath(folder / "4711");
  QString warning = QStringLiteral("left from before");
  const QFileInfoList written =
      exportStentForPrinter(caseFolder, batch, CaseEnvironment{quiet}, error, &warning);
  ASSERT_EQ(written.size(), 1) << error.toStdString();
  ASSERT_EQ(written[0].filePath(), caseFolder + "/4711-Stent.stl");
  EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
  const ON_3dPoint inCase = kModelPlacement * ON_3dPoint(seat[0], seat[1], seat[2]);
  EXPECT_LT(distance(centreOf(readStl(written[0].filePath())), &inCase.x), 1e-3);
}

// A template computed again goes in after a copy of the one before it: the batch prints the jaw's
// template, not the copy that comes first.
TEST_F(TemplateExport, TheBatchExportPrintsTheJawsTemplateBeforeACopyOfAnEarlierOne) {
  place(addMesh(model, "Stent-old"), ballStoredUnder(kGuidePlacement, guideSeat), kGuidePlacement);
  model.removeObject(model.findObjectsByName(QStringLiteral("StentLJ")).front());
  place(addMesh(model, "StentLJ"), ballStoredUnder(kStentPlacement, seat), kStentPlacement);
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  ScriptedPrompts quiet;
  oxaDocument batch;
  QString error;
  const QString caseFolder = qPath(folder / "4711");
  const QFileInfoList written =
      exportStentForPrinter(caseFolder, batch, CaseEnvironment{quiet}, error);
  ASSERT_EQ(written, QFileInfoList{QFileInfo(caseFolder + "/4711-Stent.stl")})
      << error.toStdString();
  const ON_3dPoint inCase = kModelPlacement * ON_3dPoint(seat[0], seat[1], seat[2]);
  EXPECT_LT(distance(centreOf(readStl(written[0].filePath())), &inCase.x), 1e-3);
}

// The only template of the case, under a name of its own, is asked about in the window as the
// jaw's template would be; the batch, which cannot ask, refuses it and writes nothing.
TEST_F(TemplateExport, TheBatchRefusesATemplateUnderAnotherNameThatTheWindowAsksAbout) {
  setObjectUserDataName(model.findObjectsByName(QStringLiteral("StentLJ")).front(), "Stent-old");
  for (oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) model.removeObject(implant);
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  prompts.answers = {QMessageBox::No};
  doc.runGuiCommand(ExportStent, kCommandOn);
  ASSERT_THAT(prompts.text(), HasSubstr("This version has no implants"));

  ScriptedPrompts quiet;
  QString error;
  const QString caseFolder = qPath(folder / "4711");
  EXPECT_TRUE(exportStentBatch(caseFolder, CaseEnvironment{quiet}, error).isEmpty());
  EXPECT_THAT(error.toStdString(), HasSubstr("This version has no implants"));
  EXPECT_THAT(error.toStdString(), HasSubstr("Nothing was written"));
  EXPECT_TRUE(QDir(caseFolder).entryList({"*.stl"}, QDir::Files).isEmpty());
}

// What the window's exports refuse whatever is answered, a kit mix that is not allowed, the batch
// refuses too, and writes nothing.
TEST_F(TemplateExport, TheBatchRefusesAMixOfKitsAsTheWindowDoes) {
  setIntAttribute(getImplants(model, Scope::CurrentVersion).front(), oxaSurgicalKit::Travex_Tandel,
                  "SurgicalKitEnum");
  const auto other = std::make_shared<oxaImplant>(4, 6);
  getOxaUserData(&other->mesh);
  setObjectUserDataXform(&other->mesh, ON_Xform::Translation({20, 0, 0}) * kImplantPlacement);
  model.addObject(other);
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  doc.runGuiCommand(ExportStent, kCommandOn);
  ASSERT_THAT(prompts.text(), HasSubstr("a mix of Tandel kit elements"));
  ASSERT_TRUE(prompts.fileRequests.empty());

  ScriptedPrompts quiet;
  const CaseEnvironment environment{quiet};
  QString error;
  const QString caseFolder = qPath(folder / "4711");
  EXPECT_TRUE(exportStentBatch(caseFolder, environment, error).isEmpty());
  EXPECT_THAT(error.toStdString(), HasSubstr("a mix of Tandel kit elements"));
  EXPECT_THAT(error.toStdString(), HasSubstr("Nothing was written"));
  error.clear();
  EXPECT_TRUE(exportPlanningBatch(caseFolder, {}, "stl", environment, error).filePath().isEmpty());
  EXPECT_THAT(error.toStdString(), HasSubstr("a mix of Tandel kit elements"));
  EXPECT_TRUE(QDir(caseFolder).entryList({"*.stl", "*.3dm"}, QDir::Files).isEmpty());
}

/// Case 4711 with a template on each jaw, saved: the upper one seats elsewhere and was designed for
/// a printer of its own.
class TemplatesOfBothJaws : public TemplateExport {
 protected:
  TemplatesOfBothJaws() {
    oxaPolyData* upper = addMesh(model, "StentUJ");
    place(upper, ballStoredUnder(kGuidePlacement, guideSeat), kGuidePlacement);
    setAttribute(upper, QStringLiteral("Form3"), "printerName");
    setAttribute(upper, QStringLiteral("2"), "printerOffset");
    session.SetModifiedFlag(true);
    EXPECT_TRUE(doc.storage().saveCase(true, false, false));
  }

  const QString caseFolder = qPath(folder / "4711");
};

// Each jaw's template goes to a file of its own, named for its jaw and its printer, and each file
// holds its jaw's template where the case places it.
TEST_F(TemplatesOfBothJaws, TheBatchExportWritesEachJawsTemplateToItsOwnFile) {
  ScriptedPrompts quiet;
  QString error;
  // As the program's batch request judges them, each with its jaw chosen.
  const QFileInfoList written = exportStentBatch(caseFolder, CaseEnvironment{quiet}, error);
  const QString lowerFile = caseFolder + "/4711-LJ-Stent.stl";
  const QString upperFile = caseFolder + "/4711Form32-UJ-Stent.stl";
  ASSERT_EQ(written, QFileInfoList({QFileInfo(lowerFile), QFileInfo(upperFile)}))
      << error.toStdString() << QDir(caseFolder).entryList({"*.stl"}).join(' ').toStdString();
  const ON_3dPoint lower = kModelPlacement * ON_3dPoint(seat[0], seat[1], seat[2]);
  const ON_3dPoint upper = kModelPlacement * ON_3dPoint(guideSeat[0], guideSeat[1], guideSeat[2]);
  EXPECT_LT(distance(centreOf(readStl(lowerFile)), &lower.x), 1e-3);
  EXPECT_LT(distance(centreOf(readStl(upperFile)), &upper.x), 1e-3);
  EXPECT_FALSE(QFileInfo::exists(caseFolder + "/4711-Stent.stl"));

  // A jaw's template that is no solid stops both, and the reason names the jaw.
  for (const QFileInfo& file : written) QFile::remove(file.filePath());
  model.findObjectsByName(QStringLiteral("StentUJ"))
      .front()
      ->setPolyData(crossingBallsUnder(kGuidePlacement, guideSeat));
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  oxaDocument again;
  EXPECT_TRUE(exportStentForPrinter(caseFolder, again, CaseEnvironment{quiet}, error).isEmpty());
  EXPECT_THAT(error.toStdString(), HasSubstr("The upper jaw's template: The template is not one "
                                             "closed solid"));
  EXPECT_TRUE(QDir(caseFolder).entryList({"*.stl"}).isEmpty());

  // A jaw's file that cannot be put in place leaves the other jaw's as it was, and says so: the
  // lower jaw's file of an earlier export is neither replaced nor taken away.
  model.findObjectsByName(QStringLiteral("StentUJ"))
      .front()
      ->setPolyData(ballStoredUnder(kGuidePlacement, guideSeat));
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  const QByteArray earlier = "the lower jaw's template of an earlier export";
  writeFile(lowerFile, earlier);
  ASSERT_TRUE(QDir().mkpath(upperFile));
  oxaDocument third;
  EXPECT_TRUE(exportStentForPrinter(caseFolder, third, CaseEnvironment{quiet}, error).isEmpty());
  EXPECT_THAT(error.toStdString(), HasSubstr(upperFile.toStdString() + " cannot be replaced: "));
  EXPECT_THAT(error.toStdString(), HasSubstr("Neither jaw's template was saved"));
  EXPECT_EQ(fileBytes(lowerFile), earlier);
  EXPECT_EQ(QDir(caseFolder).entryList({"*.stl", ".*.stl.*"}, QDir::Files | QDir::Hidden),
            QStringList{QFileInfo(lowerFile).fileName()});
}

using TemplateAdvice = TemplateExport;

// A case that had one template, exported under the case's name, and gains the other jaw's: the
// earlier file is the user's and stays, but is named by the batch export and the window's, since
// either jaw's could be taken for it.
TEST_F(TemplateAdvice, TheOneTemplateFileOfBeforeIsNamedBesideTheJawsFiles) {
  const QString caseFolder = qPath(folder / "4711");
  const QString before = caseFolder + "/4711-Stent.stl";
  oxaPolyData* upper = addMesh(model, "StentUJ");
  place(upper, ballStoredUnder(kGuidePlacement, guideSeat), kGuidePlacement);
  setAttribute(upper, QStringLiteral("Form3"), "printerName");
  setAttribute(upper, QStringLiteral("2"), "printerOffset");
  session.SetModifiedFlag(true);
  ASSERT_TRUE(doc.storage().saveCase(true, false, false));
  {
    QFile file(before);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("solid earlier\nendsolid earlier\n");
  }
  ScriptedPrompts quiet;
  QString error, warning;
  oxaDocument batch;
  const QFileInfoList written =
      exportStentForPrinter(caseFolder, batch, CaseEnvironment{quiet}, error, &warning);
  ASSERT_EQ(written.size(), 2) << error.toStdString();
  EXPECT_THAT(warning.toStdString(),
              HasSubstr(QDir::toNativeSeparators(before).toStdString() + " is still beside"));
  EXPECT_THAT(warning.toStdString(), testing::Not(HasSubstr("Form32-Stent.stl")));
  EXPECT_TRUE(QFileInfo::exists(before));

  // So does the export from the window that writes a jaw's template beside it.
  prompts.files = {{caseFolder + "/4711-LJ-Stent.stl"}};
  doc.runGuiCommand(ExportStent, kCommandOn);
  EXPECT_TRUE(QFileInfo::exists(caseFolder + "/4711-LJ-Stent.stl")) << prompts.text();
  EXPECT_THAT(prompts.text(),
              HasSubstr(QDir::toNativeSeparators(before).toStdString() + " is still beside"));
  EXPECT_TRUE(QFileInfo::exists(before));

  // Without it there is nothing to tell.
  QFile::remove(before);
  oxaDocument again;
  ASSERT_EQ(
      exportStentForPrinter(caseFolder, again, CaseEnvironment{quiet}, error, &warning).size(), 2);
  EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();
}

// Without an implant there is nothing to build a reduction surface over: the command says so
// before it asks for its values, where it used to ask for all three and end without a word.
TEST_F(TemplateAdvice, InsertingAReductionSurfaceWithoutImplantsSaysWhyNoneResults) {
  // Each question that comes is confirmed, up to three. The timer goes with the test: one left
  // behind accepted the next test's busy dialog.
  int asked = 0;
  QTimer confirming;
  QObject::connect(&confirming, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (++asked == 3) confirming.stop();
    dialog->accept();
  });
  for (oxaImplant* implant : getImplants(model, Scope::CurrentVersion)) model.removeObject(implant);
  confirming.start(0);
  EXPECT_FALSE(doc.templateWorkflow().insertReductionSurface());
  EXPECT_EQ(asked, 0);
  EXPECT_NE(prompts.text().find("plan an implant first"), std::string::npos) << prompts.text();
  EXPECT_EQ(session.findObjectByName("red.surf-1"), nullptr);
}

// The template export proposes each jaw's file under its jaw's name, so that one jaw's template
// is not offered to replace the other's.
TEST_F(TemplatesOfBothJaws, EachJawsTemplateIsProposedUnderItsJawsName) {
  for (const int jaw : {kLowerJaw, kUpperJaw}) {
    session.setCurrentJaw(jaw);
    prompts.files = {{}};
    prompts.fileRequests.clear();
    EXPECT_FALSE(doc.exports().exportStentStl(true));
    ASSERT_EQ(prompts.fileRequests.size(), 1u) << prompts.text();
    EXPECT_EQ(QFileInfo(prompts.fileRequests[0].start).fileName(),
              jaw == kLowerJaw ? "4711-LJ-Stent.stl" : "4711-UJ-Stent.stl");
  }
}

}  // namespace
