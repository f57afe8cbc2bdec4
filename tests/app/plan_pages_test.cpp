/*
 * Plans two implants with scan bodies in a scratch case, exports that case once as CAD and once as
 * STL through the real program, and compares the object names of the two results. The exports run
 * as child processes, so the case has to be on disk before the first command. What each command
 * prints is the path of the file it wrote, and the later steps open that path.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>
#include <QDir>
#include <nlohmann/json.hpp>
#include <set>

#include "app/start.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/part_names.h"
#include "storage/case_writing.h"
#include "tests/casefile/samples.h"
#include "tests/support/rhino3dm.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/small_volume_file.h"
#include "tests/support/test_files.h"

namespace {

// A lab takes the CAD file and the STLs of one request as one delivery: both hold the template,
// and both name each scan body by its implant's tooth.
TEST(PlanPages, TheBatchCadAndStlOfOneCaseHoldTheSameObjectsUnderTheSameNames) {
  const test::ScratchFolder folder;
  oxaDocument model;
  model.setCaseAttribute("4711", "caseID", true);
  model.addVersionLayer(-1, "plan", "Dr. Ö");
  setObjectUserDataXform(test::addMesh(model, "CommonLJ", test::tetrahedron(4)),
                         ON_Xform::Translation({3, -2, 5}));
  setObjectUserDataXform(test::addMesh(model, "StentLJ", test::tetrahedron(2)),
                         ON_Xform::Translation({3, -2, 25}));
  // Quadrant 3 with positions 5 and 6 makes teeth 35 and 36, the numbers looked for in the names
  // at the end.
  for (const int position : {5, 6}) {
    const auto implant = std::make_shared<oxaImplant>(3, position);
    getOxaUserData(&implant->mesh);
    setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({3.0 * position, -2, 15}));
    implant->setDiameterText("4.0");
    implant->setLengthText("10");
    implant->setSleeveSizes({.length = 5, .distance = 3, .innerRadius = 1.2, .thickness = 0.5});
    model.addObject(implant);
    oxaPolyData* body = test::addMesh(model, "ScanBody", test::tetrahedron(1));
    setObjectUserDataXform(body, ON_Xform::Translation({3.0 * position, -2, 18}));
    // Both bodies are added under the same name, "ScanBody". The implant's id kept here is what
    // ties a body to its tooth, so one becomes "ScanBody 35" and the other "ScanBody 36".
    setAttribute(body, toQString(implant->ModelObjectId()), kImplantOfPartKey);
  }
  ScriptedPrompts prompts;
  ASSERT_TRUE(test::writeSmallVolumeFile(test::qPath(folder / "a-vol.oxa")));
  ASSERT_TRUE(writeCaseFiles(model, test::qPath(folder / "a-geo.oxa"), prompts));

  const std::string program =
      "env -u DISPLAY '" + QCoreApplication::applicationDirPath().toStdString() + "/tarvelune' ";
  const std::string path = folder.path().string();
  const auto cad = test::runCommand(program + "-exportPlanningCAD=" + path);
  // The output is used as a path below, so a failed export has to stop here.
  ASSERT_EQ(cad.exitCode, kExitNormal) << cad.output;
  std::set<std::string> inCad;
  const nlohmann::json found = test::readWithRhino3dm(cad.output);
  for (const auto& object : found["objects"]) inCad.insert(object["name"].get<std::string>());

  const auto stl = test::runCommand(program + "-exportPlanningSTL=" + path);
  ASSERT_EQ(stl.exitCode, kExitNormal) << stl.output;
  const QFileInfo combined(QString::fromStdString(stl.output));
  // For a whole named "4711-#V1-all.stl" the base name loses its last four characters, "-all", and
  // the suffix becomes "-4711-#V1.stl".
  const QString suffix = '-' + combined.completeBaseName().chopped(4) + ".stl";
  std::set<std::string> inStl;
  for (QString name : QDir(combined.absolutePath() + "/Components of " + combined.fileName())
                          .entryList({"*.stl"})) {
    // Cuts by length: "StentLJ-4711-#V1.stl" leaves "StentLJ".
    inStl.insert(name.chopped(suffix.size()).toStdString());
  }

  for (const char* name : {"StentLJ", "ScanBody 35", "ScanBody 36"}) {
    EXPECT_TRUE(inStl.contains(name)) << name << " of " << testing::PrintToString(inStl);
    EXPECT_TRUE(inCad.contains(name)) << name << " of " << testing::PrintToString(inCad);
  }
}

}  // namespace
