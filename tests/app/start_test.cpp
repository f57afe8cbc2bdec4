#include "app/start.h"

#include <gmock/gmock.h>

#include <QCoreApplication>

#include "app/application.h"
#include "casefile/document.h"
#include "mainwindow/main_window.h"
#include "planning/case/case_session.h"
#include "storage/case_writing.h"
#include "tests/casefile/samples.h"
#include "tests/support/qt_printers.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "volume/volume_data.h"

namespace {

TEST(CommandLine, SwitchesGoByTheirBeginningAndABatchSwitchEndsTheLine) {
  const auto line =
      CommandLine::parse({"a.oxa", "", "-P=pipe", "-dicomdir=/ct", "-mode=Prentix", "-SplashType=7",
                          "b.oxa", "-skipopenglcheck", "-ListImplants=x", "-daemon", "c.oxa"});
  EXPECT_EQ(line.caseFile, "b.oxa");
  EXPECT_EQ(line.pipeName, "pipe");
  EXPECT_EQ(line.dicomDirectory, "/ct");
  EXPECT_EQ(line.mode, "Prentix");
  EXPECT_TRUE(line.edition().isFaltrumEdition());
  EXPECT_EQ(line.batchRequest, "-ListImplants=x");
  EXPECT_FALSE(line.daemon || line.skipOpenGLCheck);
  EXPECT_EQ(CommandLine::parse({"-SplashType=-3"}).edition().code(), 4);
}

TEST(Program, FailuresEndWithTheirCodeAndKeepDiagnosticsOutOfTheAnswer) {
  const std::string program =
      "'" + QCoreApplication::applicationDirPath().toStdString() + "/tarvelune' ";
  EXPECT_EQ(test::runCommand(program + "-daemon /nowhere/case-vol.oxa").exitCode,
            kExitCaseUnreadable);
  EXPECT_EQ(test::runCommand(program + "-daemon -openCase=4711").exitCode, kExitCaseUnreadable);

  for (const char* request :
       {"-listImplants=/nowhere", "-exportStentSTL=/nowhere", "-caseCompare=one"}) {
    const auto run = test::runCommand("(env -u DISPLAY " + program + request + " 2>/dev/null)");
    EXPECT_EQ(run.exitCode, kExitFailure) << request;
    EXPECT_THAT(run.output, testing::AnyOf("", "no -geo.oxa file in /nowhere\n")) << request;
  }
}

TEST(Program, ACaseQueryPrintsItsAnswerAloneWithoutDisplayOrShell) {
  const test::ScratchFolder folder;
  oxaDocument model;
  model.setCaseAttribute("4711", "caseID", true);
  model.addVersionLayer(-1, "Müller \"Jo\"", "Dr. Ö");
  test::addMesh(model, "CommonLJ", test::tetrahedron());
  ScriptedPrompts prompts;
  ASSERT_TRUE(writeCaseFiles(model, test::qPath(folder / "a-geo.oxa"), prompts));

  const std::string program =
      "env -u DISPLAY '" + QCoreApplication::applicationDirPath().toStdString() + "/tarvelune' ";
  const std::string path = folder.path().string();
  const auto information = test::runCommand(program + "-caseInformation=" + path);
  EXPECT_EQ(information.exitCode, kExitNormal);
  EXPECT_THAT(
      information.output,
      testing::AllOf(testing::StartsWith(R"({"Command":"getCaseInformation","caseID":"4711",)"),
                     testing::HasSubstr(R"("versionDescription":"Müller \"Jo\"",)"),
                     testing::EndsWith("}\n")));
  EXPECT_EQ(std::ranges::count(information.output, '\n'), 1);
  const auto comparison = test::runCommand(program + "-caseComparePair=" + path + ',' + path);
  EXPECT_EQ(comparison.exitCode, kExitNormal);
  EXPECT_EQ(comparison.output, "{\"Command\":\"getCaseCompare\"}\n");
}

TEST(Program, ADicomFolderComesOnScreenAndTheAutosaveCanBeSuspended) {
  const test::ScratchFolder folder;
  phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder / "ct");
  DialogPrompts prompts;
  prompts.setUnattended(true);
  CTarveluneApp app({.dicomDirectory = (folder / "ct").c_str()}, prompts);
  EXPECT_FALSE(app.stopAutosaveTimer());

  ASSERT_EQ(startUp(app), std::nullopt);
  EXPECT_TRUE(app.getMainWindow().isVisible());
  EXPECT_TRUE(getVolumeData(app.getDoc().session().model()));
  EXPECT_EQ(app.grabMainWindowImage(300, false).width(), 300);
  EXPECT_TRUE(app.stopAutosaveTimer());
  EXPECT_FALSE(app.stopAutosaveTimer());
}

}  // namespace
