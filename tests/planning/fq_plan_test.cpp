/*
 * Drives the export of FQ plans, milling and surgical, on a case built in code and saved to a
 * scratch folder. A shared fixture sets up the case, and each test adds the brick and the bite
 * spline it needs, then exports with scripted answers to the prompts. Results are checked in the
 * live document, in the saved case as read back from disk, and in the printed page or PDF. The
 * milling figures are also worked out a second time in Python from the saved placements and
 * compared with the printed ones.
 */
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
#include "implants/implant_lookups.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/export/exports.h"
#include "planning/export/surgical_plan.h"
#include "planning/objects/case_objects.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "storage/case_environment.h"
#include "storage/case_reading.h"
#include "storage/new_case.h"
#include "support/dental/object_names.h"
#include "tests/casefile/samples.h"
#include "tests/planning/plan_export.h"
#include "tests/support/case_store.h"
#include "tests/support/fake_shell.h"
#include "tests/support/python.h"
#include "tests/support/rhino3dm.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"

namespace {

using namespace test;
using enum oxaGuiCommand;
using testing::HasSubstr;

// The translation is the left factor, so the brick is turned about the origin first and then
// moved. The slanted axis mixes all three coordinates, so a plan written in world coordinates
// could not pass for one in the brick's frame.
const ON_Xform kBrickPlacement =
    ON_Xform::Translation({-7, 3, 2}) * ON_Xform::Rotation(-0.6, {0.2, 1, 0.4}, {0, 0, 0});

/// Case 4711 of the FQ edition, saved, with the lower jaw's brick, the bite spline and three
/// implants of the lower jaw and one of the upper.
class FqPlanExport : public testing::Test {
 protected:
  // All members exist before this body runs. The command that creates the case comes last, so the
  // implants are already in the model by then.
  FqPlanExport() {
    shell->store = qPath(folder.path());
    test::makeCasesThrough(doc, shell);
    doc.surroundings().window = &window;
    doc.account().edition = Edition(8);
    // A listed service centre: its plans are marked for production.
    doc.account().serviceCentersText = doc.account().getUserId() + " 9999";
    // Returning true tells the export that the report was shown. On false it tells the user where
    // the PDF went, which one test below relies on.
    doc.exports().showReport = [](const QString&) { return true; };
    session.setCurrentJaw(kLowerJaw);
    // Quadrant, position and x give the teeth 34, 36, 45 and 16. Height and tilt grow with the
    // position: 34 sits at (10, -20, 12) turned by 0.4, 36 at (20, -20, 18) turned by 0.6, so no
    // two implants share a placement.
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
      // Only a raw pointer is kept, and the local shared pointer ends with this pass. The pointer
      // stays good only as long as the model holds the implant.
      implants.push_back(implant.get());
    }
    session.SetModifiedFlag(true);
    doc.executeCommand(CreateCase);
    // This must be an EXPECT, since a fatal ASSERT returns from the function and does not compile
    // in a constructor.
    EXPECT_EQ(session.getCaseID(), "4711");
  }

  void addBrick() {
    // The milling test finds the brick in the saved case by this same name.
    oxaPolyData* brick = addMesh(model, kFaltrumReferenceName);
    brick->setPolyData(tetrahedron(3));
    setObjectUserDataXform(brick, kBrickPlacement);
  }

  void addBiteSpline() {
    model.setCaseAttribute("3 -20 10 4", "BiteSplineP0", true);
    model.setCaseAttribute("3 1 -14 6", "BiteSplineP1", true);
    model.setCaseAttribute("3 22 12 5", "BiteSplineP2", true);
  }

  // Ask only after an export: the stored path changes with each new plan, so an earlier answer
  // names an earlier file.
  QString pdf(bool surgical) const {
    return surgical ? doc.storage().m_surgicalPlanFile : doc.storage().m_x1PlanFile;
  }

  /// The plan, until its PDF is printed; its page's text.
  std::string print(bool surgical) {
    // The result is empty or false when no PDF came out, and value_or(false) below treats both as
    // a failure.
    const std::optional<bool> written =
        prints.run([&] { EXPECT_TRUE(doc.exports().exportFqPlan(surgical)) << prompts.text(); });
    // The local variable hides the method of the same name, hence the explicit this.
    const QString pdf = this->pdf(surgical);
    EXPECT_TRUE(written.value_or(false) && QFileInfo(pdf).size() > 0) << pdf.toStdString();
    // The page lies in the report folder under the PDF's base name, with .html in place of .pdf.
    QFile page(reportFolder() + QFileInfo(pdf).completeBaseName() + ".html");
    EXPECT_TRUE(page.open(QIODevice::ReadOnly)) << page.fileName().toStdString();
    return page.readAll().toStdString();
  }

  const ON_Layer& version() { return *model.getCurrentVersionLayer(); }

  /// The current version as rhino3dm reads it out of the saved case.
  nlohmann::json savedVersion() {
    // Reading from disk shows what was really saved, which the layer in memory cannot prove.
    const nlohmann::json saved =
        readWithRhino3dm(doc.storage().getGeometryFilePath().toStdString());
    const std::string id = ON_UuidToString(version().m_layer_id);
    for (const nlohmann::json& layer : saved["layers"]) {
      // The ids come from two libraries, so the case of their hex digits must not matter.
      if (QString::fromStdString(layer["id"]).compare(id.c_str(), Qt::CaseInsensitive) == 0)
        return layer;
    }
    ADD_FAILURE() << "no version " << id << " in the saved case";
    return {};
  }

  // The order of these members matters. The document is built on the prompts, session and model
  // are references into the document, and the prints use its exports, so each must come after what
  // it uses. Destruction runs the other way round.
  ScratchFolder folder;
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  ScriptedPrompts prompts;
  NoWindow window;
  CTarveluneDoc doc{prompts};
  CaseSession& session = doc.session();
  oxaDocument& model = session.model();
  // In the order they were added: 34, 36, 45, 16. The milling test picks them by index.
  std::vector<oxaImplant*> implants;
  PlanPrints prints{doc.exports()};
};

TEST_F(FqPlanExport, WhatStopsThePlanIsToldAndLeavesTheVersionUnmarkedAndOpen) {
  const struct {
    const char* what;
    bool brick;
    bool spline;
    // Empty where the export should stop before it asks anything.
    std::optional<QMessageBox::StandardButton> answer;
    const char* message;
  } cases[] = {
      {"no brick", false, true, {}, "Please insert and position the pyramid"},
      {"pyramid refused", true, true, QMessageBox::No, "Is the pyramid position ok?"},
      {"no bite spline", true, false, QMessageBox::Yes, "No occlusion spline found"},
  };
  // The cases build on each other: the brick added for the second stays for the third, while the
  // spline is taken out after each pass. The third answers Yes, so that the pyramid question is
  // not what stops it.
  for (const auto& c : cases) {
    if (c.brick && !doc.objects().getLegoBrick(kLowerJaw)) addBrick();
    if (c.spline) addBiteSpline();
    // Without this, a message left from the case before could satisfy the check.
    prompts.shown.clear();
    if (c.answer) prompts.answers = {*c.answer};
    EXPECT_FALSE(doc.exports().exportFqPlan(false)) << c.what;
    EXPECT_THAT(prompts.text(), HasSubstr(c.message)) << c.what;
    EXPECT_TRUE(attributeText(&version(), "FQexportdate").isEmpty()) << c.what;
    EXPECT_TRUE(attributeText(&version(), "export").isEmpty()) << c.what;
    EXPECT_FALSE(session.isVersionLocked()) << c.what;
    EXPECT_EQ(doc.exports().getExportCount(), 0) << c.what;
    // What the user saves next holds no mark and no lock either.
    ASSERT_TRUE(doc.storage().saveCase(true, false, false)) << c.what;
    const nlohmann::json saved = savedVersion();
    EXPECT_EQ(saved["locked"], false) << c.what;
    for (const char* key : {"FQexportdate", "export"})
      EXPECT_FALSE(saved["userStrings"].contains(key)) << c.what << ' ' << key;
    for (const char* key : {"BiteSplineP0", "BiteSplineP1", "BiteSplineP2"})
      model.setCaseAttribute("", key, true);
  }
}

/// What numpy works out from the brick and the implants of the saved case, beside what the
/// printed plan says: per tooth number A, B, C, then roll, pitch and yaw.
struct MillingNumbers {
  // Twelve values per tooth: indices 0 to 8 are the coordinates of A, B and C, 9 to 11 the angles.
  std::map<int, std::vector<double>> expected, printed;
};

// The inverse of the brick's matrix brings each implant into the brick's frame. A, B and C lie on
// the implant's own z axis at minus its length, at the guide number and at 0. Normalised axes and
// a cross product drop any scale before the angles are taken. The upper jaw adds a half turn about
// Y without wrapping the angles: roll 10, pitch 5, yaw 20 become 190, -5, -200. Whitespace in the
// printed text is collapsed first, so line breaks cannot split an entry.
constexpr const char* kMillingScript = R"(
import json, re
import numpy as np

case = json.load(open('case.json'))
text = ' '.join(open('plan.txt', encoding='utf-8').read().split())
brick = np.array(case['brick']).reshape(4, 4)

expected = {}
for implant in case['implants']:
    m = np.linalg.inv(brick) @ np.array(implant['placement']).reshape(4, 4)
    at = lambda z: (m @ np.array([0, 0, z, 1.0]))[:3]
    a, b, c = at(-implant['length']), at(implant['guide']), at(0)
    x = m[:3, 0] / np.linalg.norm(m[:3, 0])
    y = m[:3, 1] / np.linalg.norm(m[:3, 1])
    r = np.column_stack([x, y, np.cross(x, y)])
    roll = np.degrees(np.arctan2(r[2, 1], r[2, 2]))
    pitch = np.degrees(np.arcsin(-r[2, 0]))
    yaw = np.degrees(np.arctan2(r[1, 0], r[0, 0]))
    if case['upper']:
        for p in (a, b, c):
            p[0], p[2] = -p[0], -p[2]
        roll, pitch, yaw = roll + 180, -pitch, -180 - yaw
    expected[implant['position']] = [*a, *b, *c, roll, pitch, yaw]

n = r'(-?[0-9.e+-]+)'
point = r'\(' + n + ', ' + n + ', ' + n + r'\)'
entry = (r'(?<!for )Implant at \((\d+), ISO\), GN=\S+ Nest type: .*? A' + point + ' B' + point +
         ' C' + point + r' Angle I\(roll\), rotation about X-Axis =' + n +
         r' degree Angle J\(pitch\), rotation about Y-Axis=' + n +
         r' degree Angle K\(yaw\), rotation about Z-Axis=' + n)
printed = {int(m.group(1)): [float(v) for v in m.groups()[1:]] for m in re.finditer(entry, text)}
print(json.dumps({'expected': expected, 'printed': printed}))
)";

// Writes the 16 values row by row, the order in which numpy's reshape(4, 4) reads them. Column by
// column would transpose the matrix and lose the translation.
std::vector<double> row(const ON_Xform& xform) {
  std::vector<double> values;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) values.push_back(xform.m_xform[i][j]);
  return values;
}

TEST_F(FqPlanExport, TheMillingPlanHoldsTheCurrentJawsImplantsInTheBricksFrameThenLocks) {
  addBrick();
  addBiteSpline();
  // One full round for a jaw: export, reload the saved case, compute in Python, and return the
  // page with both sets of numbers. Nothing here saves the case, so the round relies on the export
  // having written the current state to disk.
  const auto numbers = [&](bool upper) {
    prompts.answers = {QMessageBox::Yes};  // the pyramid sits right
    const std::string page = print(false);
    // The placements as the saved case holds them.
    oxaDocument saved;
    QString error;
    EXPECT_TRUE(loadGeometryFile(saved, doc.storage().getGeometryFilePath(), {prompts}, error))
        << error.toStdString();
    nlohmann::json input = {{"upper", upper}, {"implants", nlohmann::json::array()}};
    for (const oxaPolyData* surface : saved.getPolyDataList(Scope::CurrentVersion)) {
      if (getObjectUserDataName(surface) == kFaltrumReferenceName)
        input["brick"] = row(getObjectUserDataXform(surface));
    }
    for (const oxaImplant* implant : getImplants(saved, Scope::CurrentVersion)) {
      // Quadrants 1 and 2 are the upper jaw. In the lower round 16 is skipped, in the upper round
      // whatever stands in quadrants 3 and 4.
      if ((implant->quadrant <= 2) != upper) continue;
      // Length and guide number come from the implant's own getters, so the script checks the
      // geometry independently but not these two inputs.
      input["implants"].push_back({{"position", implant->getFdiNumber()},
                                   {"length", implant->getLengthRounded()},
                                   {"guide", implant->getGuideNumber()},
                                   {"placement", row(getObjectUserDataXform(&implant->mesh))}});
    }
    writeBytes(folder / "case.json", input.dump());
    writeBytes(folder / "plan.txt", printedText(pdf(false)));
    const auto found = nlohmann::json::parse(runPython(folder.path(), kMillingScript));
    MillingNumbers result;
    // JSON turns the integer tooth numbers into string keys, so they are converted back.
    for (const auto& [key, values] : found["expected"].items())
      result.expected[std::stoi(key)] = values.get<std::vector<double>>();
    for (const auto& [key, values] : found["printed"].items())
      result.printed[std::stoi(key)] = values.get<std::vector<double>>();
    return std::pair{page, result};
  };
  const auto expectPrintedAsComputed = [](const MillingNumbers& numbers) {
    // Each round has three implants in its jaw. Without this count, an empty result would pass the
    // loop unnoticed.
    EXPECT_EQ(numbers.expected.size(), 3u);
    for (const auto& [tooth, expected] : numbers.expected) {
      ASSERT_TRUE(numbers.printed.contains(tooth)) << tooth;
      // Rounding an angle to two decimals can shift it by up to 0.005, which the tolerance of 6e-3
      // just covers.
      const std::vector<double>& printed = numbers.printed.at(tooth);
      // Five decimals and six digits for the points, two decimals for the angles.
      for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_NEAR(printed[k], expected[k], k < 9 ? 1e-3 : 6e-3) << tooth << ' ' << k;
    }
  };

  const auto [page, lower] = numbers(false);
  EXPECT_TRUE(doc.objects().isJawBrickLocked(kLowerJaw));
  // Three entries of this jaw, none of the upper jaw's implant at 16.
  EXPECT_THAT(lower.printed,
              testing::ElementsAre(testing::Key(34), testing::Key(36), testing::Key(45)));
  // Searches the whole page, so a mention of 16 outside a full entry would be caught too.
  EXPECT_EQ(page.find("(16, ISO)"), std::string::npos);
  expectPrintedAsComputed(lower);
  EXPECT_FALSE(attributeText(&version(), "FQexportdate").isEmpty());
  EXPECT_THAT(QString::fromStdU16String(version().m_name).toStdString(),
              HasSubstr(" FQ exported for production"));
  EXPECT_TRUE(session.isVersionLocked());
  EXPECT_EQ(doc.exports().getExportCount(), 1);
  const nlohmann::json saved = savedVersion();
  EXPECT_EQ(saved["locked"], true);
  EXPECT_TRUE(saved["userStrings"].contains("FQexportdate"));

  // The same implants in the upper jaw, whose nest holds the brick turned over.
  for (oxaImplant* implant : {implants[0], implants[1], implants[2]})
    implant->quadrant = implant->quadrant == 3 ? 2 : 1;
  // The fourth implant goes from 16 to 46, so this round also has one implant of the other jaw to
  // leave out.
  implants[3]->quadrant = 4;
  session.setCurrentJaw(kUpperJaw);
  const MillingNumbers upper = numbers(true).second;
  EXPECT_THAT(upper.printed,
              testing::ElementsAre(testing::Key(15), testing::Key(24), testing::Key(26)));
  expectPrintedAsComputed(upper);
  // Turning the brick over negates X and Z of each point and keeps Y, the index with k % 3 == 1:
  // (2, -7, 11) becomes (-2, -7, -11). Both sides are printed figures with the same rounding, so
  // the tolerance can be tiny.
  for (const auto& [from, to] : {std::pair{34, 24}, {36, 26}, {45, 15}}) {
    const std::vector<double>& l = lower.printed.at(from);
    const std::vector<double>& u = upper.printed.at(to);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(u[k], k % 3 == 1 ? l[k] : -l[k], 1e-9) << to << k;
    EXPECT_NEAR(u[9], l[9] + 180, 1e-9) << to;
  }
}

TEST_F(FqPlanExport, TheSurgicalPlanHoldsEveryImplantAndASecondPlanMarksNothingAgain) {
  addBrick();
  addBiteSpline();
  const std::string page = print(true);
  for (const char* position : {"(34, ISO)", "(36, ISO)", "(45, ISO)", "(16, ISO)"})
    EXPECT_THAT(page, HasSubstr(position));
  // A copy, not a reference, so that a name extended by the second export would show up as a
  // difference.
  const std::u16string name = version().m_name;
  print(true);
  EXPECT_EQ(version().m_name, name);
  EXPECT_TRUE(session.isVersionLocked());
}

class PlanFiles : public FqPlanExport {};

// In the case folder, a list by name is a list by age: the newest plan comes last.
TEST_F(PlanFiles, FqPlansAreNamedSoThatTheNewestSortsLast) {
  addBrick();
  addBiteSpline();
  QStringList names;
  // Covers the same kind twice running as well as a change of kind in both directions.
  for (const bool surgical : {true, true, false, true}) {
    if (!surgical) prompts.answers = {QMessageBox::Yes};  // the pyramid sits right
    print(surgical);
    names.push_back(QFileInfo(pdf(surgical)).fileName());
    const QString base = QFileInfo(pdf(surgical)).completeBaseName();
    expectPlanFilesWhole(pdf(surgical), reportFolder() + base + ".html",
                         surgical ? "FQPlan_Surgical" : "FQPlan_Milling");
  }
  // The figures have a fixed width and stand before the kind, so text order follows them: _042
  // sorts before _107, whichever plan it is.
  const std::regex pattern(R"(\d{4}-\d\d-\d\d_\d{6}_\d{3}_oxaFQPlan_(Surgical|Milling)\.pdf)");
  for (const QString& name : names)
    EXPECT_TRUE(std::regex_match(name.toStdString(), pattern)) << name.toStdString();
  QStringList sorted = names;
  sorted.sort();
  EXPECT_EQ(sorted, names);
  // Equal names would pass the sorting check, so they are ruled out here. The call changes the
  // list and therefore comes last.
  EXPECT_EQ(names.removeDuplicates(), 0);
}

TEST_F(FqPlanExport, APlanThatNothingShowsSaysWhereItsPdfWent) {
  addBrick();
  addBiteSpline();
  doc.exports().showReport = [](const QString&) { return false; };
  print(true);
  // The message gives the path with the platform's own separators, so the expected text must be
  // converted too.
  const QString pdf = QDir::toNativeSeparators(doc.storage().m_surgicalPlanFile);
  EXPECT_THAT(prompts.text(), HasSubstr("It was written to " + pdf.toStdString()));
}

// The lower jaw's template lost the sleeve support of 36: both plans say so over its entry alone.
class SleeveLeftOutFq : public FqPlanExport {};

TEST_F(SleeveLeftOutFq, BothPlansNameTheImplantWhoseSleeveTheTemplateLacks) {
  addBrick();
  addBiteSpline();
  oxaPolyData* stent = addMesh(model, getStentObjectName(kLowerJaw).toStdString());
  stent->setPolyData(tetrahedron(3));
  setAttribute(stent, QStringLiteral("36"), "sleevesLeftOut");
  // The surgical plan is printed second, from the version that the milling plan has already
  // locked.
  for (const bool surgical : {false, true}) {
    SCOPED_TRACE(surgical);
    prompts.answers = {QMessageBox::Yes};
    print(surgical);
    const std::string printed = printedText(pdf(surgical));
    const std::string sentence = "the template has no sleeve for it";
    // If the sentence is missing, at + 1 wraps to 0 and the second search finds nothing either, so
    // only the HasSubstr check reports it.
    const std::size_t at = printed.find(sentence);
    EXPECT_THAT(printed, HasSubstr("Implant 36: " + sentence)) << printed;
    EXPECT_EQ(printed.find(sentence, at + 1), std::string::npos) << printed;
  }
}

}  // namespace
