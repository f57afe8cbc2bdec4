#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "export/report/fq_plan.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/case/case_objects.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/export/exports.h"
#include "planning/export/surgical_plan.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "storage/new_case.h"
#include "support/dental/object_names.h"
#include "tests/casefile/samples.h"
#include "tests/support/case_store.h"
#include "tests/support/fake_shell.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;

struct Window : IWindowShell {};

const ON_Xform kBrickPlacement =
    ON_Xform::Translation({-7, 3, 2}) * ON_Xform::Rotation(-0.6, {0.2, 1, 0.4}, {0, 0, 0});

/// Case 4711 of the FQ edition, saved, with the lower jaw's brick, the bite spline and three
/// implants of the lower jaw and one of the upper.
class FqPlanExport : public testing::Test {
 protected:
  FqPlanExport() {
    shell->store = qPath(folder.path());
    test::makeCasesThrough(doc, shell);
    doc.surroundings().window = &window;
    doc.account().edition = Edition(8);
    // A listed service centre: its plans are marked for production.
    doc.account().serviceCentersText = doc.account().getUserId() + " 9999";
    doc.exports().showReport = [](const QString&) { return true; };
    session.setCurrentJaw(kLowerJaw);
    for (const auto& [quadrant, position, x] :
         {std::tuple{3, 4, 10.0}, {3, 6, 20.0}, {4, 5, -12.0}, {1, 6, 18.0}}) {
      const auto implant = std::make_shared<oxaImplant>(quadrant, position);
      getOxaUserData(&implant->mesh);
      const ON_Xform placement = ON_Xform::Translation({x, -20, 3.0 * position}) *
                                 ON_Xform::Rotation(0.1 * position, {1, 0.5, 0}, {0, 0, 0});
      setObjectUserDataXform(&implant->mesh, placement);
      implant->setDiameterText("4.0");
      implant->setLengthText("10");
      model.addObject(implant);
      implants.push_back(implant.get());
    }
    session.SetModifiedFlag(true);
    doc.executeCommand(CreateCase);
    EXPECT_EQ(session.getCaseID(), "4711");
  }

  void addBrick() {
    oxaPolyData* brick = addMesh(model, kFaltrumReferenceName);
    brick->setPolyData(tetrahedron(3));
    setObjectUserDataXform(brick, kBrickPlacement);
  }

  void addBiteSpline() {
    model.setCaseAttribute("3 -20 10 4", "BiteSplineP0", true);
    model.setCaseAttribute("3 1 -14 6", "BiteSplineP1", true);
    model.setCaseAttribute("3 22 12 5", "BiteSplineP2", true);
  }

  /// The plan, until its PDF is printed; its page's text.
  std::string print(bool surgical) {
    std::optional<bool> written;
    doc.exports().reportPrinted.add([&written](bool ok) { written = ok; });
    EXPECT_TRUE(doc.exports().exportFqPlan(surgical)) << prompts.text();
    EXPECT_TRUE(QTest::qWaitFor([&] { return written.has_value(); }, 60'000));
    const QString pdf = surgical ? doc.storage().m_surgicalPlanFile : doc.storage().m_x1PlanFile;
    EXPECT_TRUE(written.value_or(false) && QFileInfo(pdf).size() > 0) << pdf.toStdString();
    QFile page(reportFolder() + QFileInfo(pdf).completeBaseName() + ".html");
    EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    return page.readAll().toStdString();
  }

  const ON_Layer& version() { return *model.getCurrentVersionLayer(); }

  ScratchFolder folder;
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  ScriptedPrompts prompts;
  Window window;
  CTarveluneDoc doc{prompts};
  CaseSession& session = doc.session();
  oxaDocument& model = session.model();
  std::vector<oxaImplant*> implants;
};

TEST_F(FqPlanExport, WhatStopsThePlanIsToldAndLeavesTheVersionUnmarkedAndOpen) {
  const struct {
    const char* what;
    bool brick;
    bool spline;
    std::optional<QMessageBox::StandardButton> answer;
    const char* message;
  } cases[] = {
      {"no brick", false, true, {}, "Please insert and position the pyramid"},
      {"pyramid refused", true, true, QMessageBox::No, "Is the pyramid position ok?"},
      {"no bite spline", true, false, QMessageBox::Yes, "No occlusion spline found"},
  };
  for (const auto& c : cases) {
    if (c.brick && !doc.objects().getLegoBrick(kLowerJaw)) addBrick();
    if (c.spline) addBiteSpline();
    prompts.shown.clear();
    if (c.answer) prompts.answers = {*c.answer};
    EXPECT_FALSE(doc.exports().exportFqPlan(false)) << c.what;
    EXPECT_THAT(prompts.text(), HasSubstr(c.message)) << c.what;
    EXPECT_TRUE(attributeText(&version(), "FQexportdate").isEmpty()) << c.what;
    EXPECT_TRUE(attributeText(&version(), "export").isEmpty()) << c.what;
    EXPECT_FALSE(session.isVersionLocked()) << c.what;
    EXPECT_EQ(doc.exports().getExportCount(), 0) << c.what;
    for (const char* key : {"BiteSplineP0", "BiteSplineP1", "BiteSplineP2"})
      model.setCaseAttribute("", key, true);
  }
}

TEST_F(FqPlanExport, TheMillingPlanHoldsTheCurrentJawsImplantsInTheBricksFrameThenLocks) {
  addBrick();
  addBiteSpline();
  prompts.answers = {QMessageBox::Yes};  // the pyramid sits right
  const std::string page = print(false);
  EXPECT_TRUE(doc.objects().isJawBrickLocked(kLowerJaw));
  // Three entries of this jaw, none of the upper jaw's implant at 16.
  EXPECT_THAT(page, HasSubstr("Implant at (34, ISO)"));
  EXPECT_THAT(page, HasSubstr("Implant at (36, ISO)"));
  EXPECT_THAT(page, HasSubstr("Implant at (45, ISO)"));
  EXPECT_EQ(page.find("(16, ISO)"), std::string::npos);
  for (const oxaImplant* implant : {implants[0], implants[1], implants[2]}) {
    const ON_Xform inBrick = kBrickPlacement.Inverse() * getObjectUserDataXform(&implant->mesh);
    const double length = implant->getLengthRounded();
    const ON_3dPoint apex = inBrick * ON_3dPoint(0, 0, -length);
    const QString text = "A(" + fqCoordinateText(apex.x) + ", " + fqCoordinateText(apex.y) + ", " +
                         fqCoordinateText(apex.z) + ")";
    EXPECT_THAT(page, HasSubstr(text.toStdString()));
  }
  EXPECT_FALSE(attributeText(&version(), "FQexportdate").isEmpty());
  EXPECT_THAT(QString::fromStdU16String(version().m_name).toStdString(),
              HasSubstr(" FQ exported for production"));
  EXPECT_TRUE(session.isVersionLocked());
  EXPECT_EQ(doc.exports().getExportCount(), 1);
}

TEST_F(FqPlanExport, TheSurgicalPlanHoldsEveryImplantAndASecondPlanMarksNothingAgain) {
  addBrick();
  addBiteSpline();
  const std::string page = print(true);
  for (const char* position : {"(34, ISO)", "(36, ISO)", "(45, ISO)", "(16, ISO)"})
    EXPECT_THAT(page, HasSubstr(position));
  const std::u16string name = version().m_name;
  print(true);
  EXPECT_EQ(version().m_name, name);
  EXPECT_TRUE(session.isVersionLocked());
}

}  // namespace
