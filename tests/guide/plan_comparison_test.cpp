/*
 * Checks how a file of plans is read, compared and printed, by writing small JSON texts to a
 * scratch folder and searching the captured diagnostics. The builders nest, legs into a position
 * and positions into a plan, and the tests add the outer list, so that a fault can be put in at
 * any level. The last test also compares the pose files written while logging with one that the
 * device writes itself.
 */
#include "guide/device/plan_comparison.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <sstream>

#include "guide/device/stewart_platform.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/test_files.h"

namespace {

using namespace test;
using ::testing::HasSubstr;
using ::testing::Not;

/// A position of six legs, each "coarse, fine".
std::string position(const std::string& name, const std::vector<std::string>& legs) {
  // Each leg is split at its comma and both halves are pasted in unquoted: "6,2.5" as second leg
  // becomes "L2": {"c": 6, "f": 2.5}. A leg that carries its own quotes therefore gives a string
  // where a number belongs, which the tests of refusals use.
  std::string text = "{\"" + name + "\": {";
  for (std::size_t i = 0; i < legs.size(); ++i) {
    text += (i ? ", " : "") + std::string("\"L") + std::to_string(i + 1) +
            "\": {\"c\": " + legs[i].substr(0, legs[i].find(',')) +
            ", \"f\": " + legs[i].substr(legs[i].find(',') + 1) + "}";
  }
  return text + "}}";
}

// Positions are parted by a comma and a line break, so a plan of several positions spans several
// lines of the file; with one position it stays on one line.
std::string plan(const std::string& name, const std::vector<std::string>& positions) {
  std::string text = "{\"" + name + "\": [";
  for (std::size_t i = 0; i < positions.size(); ++i) text += (i ? ",\n" : "") + positions[i];
  return text + "]}";
}

const std::vector<std::string> kHome{"6,0", "6,0", "6,0", "6,0", "6,0", "6,0"};
// One coarse step is 10 mm and the fine setting adds its own value: "6,0" is 299.035, "5,0" is
// 289.035 and "6,2.5" is 301.535.
const std::vector<std::string> kMixed{"5,0", "6,2.5", "6,0", "5,5", "6,1", "7,0"};

struct PlanRun {
  bool read = false;
  std::string text;
};

// Writes over the plans of an earlier call in the same folder. The capture has to begin before the
// read and its text be taken while it still stands.
PlanRun readPlans(const ScratchFolder& folder, const std::string& contents) {
  writeBytes(folder / "plans.ab", contents);
  CapturedDiagnostics diagnostics;
  PlanRun run;
  run.read = readPlanFile(folder / "plans.ab");
  run.text = diagnostics.text();
  return run;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(PlanComparison, TwoPlansAreComparedPositionByPositionWithTheirLegLengths) {
  const ScratchFolder folder;
  const PlanRun run = readPlans(
      folder,
      "# the study\n\n[" + plan("A", {position("p1", kMixed)}) + ",\n" +
          plan("B", {position("p2", kHome), position("p1", kMixed), position("p1", kHome)}) +
          "]\n");
  ASSERT_TRUE(run.read) << run.text;
  EXPECT_THAT(run.text, HasSubstr("skipping line=# the study\nskipping line=\nreading 2plans\n"));
  EXPECT_THAT(run.text, HasSubstr("Name of Plan A=A\n"));
  EXPECT_THAT(run.text, HasSubstr("LegName=L1 LA = 289.035\nLegName=L2 LA = 301.535\n"));
  // Each namesake in B is evaluated, the other position is not.
  EXPECT_EQ(occurrences(run.text, "name of Position=p1 relocated in plan B \n"), 2u);
  EXPECT_THAT(run.text, HasSubstr("LegName=L2 LB = 301.535\n"));
  // Six legs for each of the two positions p1 in B; p2 would make it 18.
  EXPECT_EQ(occurrences(run.text, "LB = "), 12u);
  EXPECT_THAT(run.text, Not(HasSubstr("p2 relocated")));
  // Then both plans as they stand.
  EXPECT_THAT(run.text, HasSubstr("Name of Plan=B\nPlan contains 3 Coordinate values\n"
                                  "name of Position=p2\nLegName=L1 value=6 0\n"));
  EXPECT_THAT(run.text, HasSubstr("LegName=L2 value=6 2.5\n"));
}

TEST(PlanComparison, OneOrThreePlansArePrintedAndNotCompared) {
  const ScratchFolder folder;
  const PlanRun one = readPlans(folder, "[" + plan("A", {position("p1", kHome)}) + "]");
  ASSERT_TRUE(one.read) << one.text;
  EXPECT_THAT(one.text, HasSubstr("reading 1plans\nName of Plan=A\n"));
  // The heading of a comparison reads "Name of Plan A=", that of a plain print "Name of Plan=A",
  // so this text tells them apart.
  EXPECT_THAT(one.text, Not(HasSubstr("Plan A=")));

  // The three plans share the position p1, so a comparison would have found namesakes to evaluate.
  const std::string each = plan("A", {position("p1", kHome)});
  const PlanRun three = readPlans(folder, "[" + each + "," + each + "," + each + "]");
  EXPECT_EQ(occurrences(three.text, "Name of Plan=A\n"), 3u);
  EXPECT_THAT(three.text, Not(HasSubstr("LA = ")));
}

TEST(PlanComparison, LongLinesAreReadWhole) {
  const ScratchFolder folder;
  // One line of 3000 characters: the plans and the blanks between them.
  std::string line = "[" + plan("A", {position("p1", kHome)}) + std::string(2500, ' ') + "," +
                     plan("B", {position("p1", kMixed)}) + "]";
  // The text is 2827 characters before this, so blanks are added after the closing bracket and
  // nothing is cut off. Plan B starts beyond character 2600 and is lost if the line is read only
  // in part.
  line.resize(3000, ' ');
  const PlanRun run = readPlans(folder, line + "\n");
  ASSERT_TRUE(run.read) << run.text;
  EXPECT_THAT(run.text, HasSubstr("reading 2plans\n"));
  EXPECT_THAT(run.text, HasSubstr("relocated in plan B"));
}

TEST(PlanComparison, WhatIsNoPlanIsNamedWhereItStands) {
  const ScratchFolder folder;
  struct Case {
    std::string contents;
    std::string message;
  };
  // A sound plan stands before the faulty one in the first four cases: one fault later in the list
  // still makes the whole read fail, and the message must name B.
  const std::string good = plan("A", {position("p1", kHome)});
  for (const Case& c : {
           Case{"[" + good + "," + plan("B", {position("p1", {"6,0", "\"6\",0"})}) + "]",
                "stops at plan \"B\", position \"p1\", leg \"L2\": the coarse setting must be an "
                "integer"},
           Case{"[" + good + "," + plan("B", {position("p1", {"6,0", "6,\"x\""})}) + "]",
                "leg \"L2\": the fine setting must be a number"},
           Case{"[" + good + ", {\"B\": 5}]", "stops at plan \"B\": a list of positions"},
           Case{"[" + good + ", {\"B\": [{\"p1\": 7}]}]",
                "plan \"B\", position \"p1\": an object of legs is expected"},
           Case{"{\"A\": []}", "holds no list of plans"},
           Case{"[{\"A\": [}", "holds no list of plans"},
       }) {
    SCOPED_TRACE(c.contents);
    const PlanRun run = readPlans(folder, c.contents);
    EXPECT_FALSE(run.read);
    EXPECT_THAT(run.text, HasSubstr(c.message));
  }
  // This file was never written, so the read is called directly with a capture of its own.
  CapturedDiagnostics diagnostics;
  EXPECT_FALSE(readPlanFile(folder / "none.ab"));
  EXPECT_THAT(diagnostics.text(), HasSubstr("cannot be opened"));
}

TEST(PlanComparison, APositionWithoutSixLegsIsNotEvaluated) {
  const ScratchFolder folder;
  // The last leg has a third member and so no length.
  const std::string legs =
      "{\"p1\": {\"L1\": {\"c\": 6, \"f\": 0}, \"L2\": {\"c\": 6, \"f\": 0, "
      "\"x\": 1}}}";
  const PlanRun run =
      readPlans(folder, "[{\"A\": [" + legs + "]}," + plan("B", {position("p1", kHome)}) + "]");
  ASSERT_TRUE(run.read) << run.text;
  // The leg's name is printed before its length is known, so the complaint follows on the same
  // line. The read still succeeds.
  EXPECT_THAT(run.text, HasSubstr("LegName=L1 LA = 299.035\nLegName=L2 Not all six legs of "
                                  "position \"p1\" of plan \"A\" are given"));
  // In the plain print too, L2 has no value and no line break, and the next plan's heading runs on
  // behind it.
  EXPECT_THAT(run.text, HasSubstr("LegName=L2 Name of Plan=B\n"));
}

// The text form numbers every object it writes.
std::string withoutObjectIds(const std::string& text) {
  std::istringstream lines(text);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("HOID=") == std::string::npos) kept += line + '\n';
  }
  return kept;
}

// With logging on, each evaluated pose is a debug file named for its plan and position, in the
// debug folder alone; the file shows the legs as the device took them, the first leg in the
// device's last slot.
bool posesAreWrittenToTheDebugFolderOnly() {
  const ScratchFolder folder;
  // The folder and the variable are set before the log is opened, and the check after it ends the
  // run early if logging did not start.
  logfile::setDebugFolder(folder / "debug");
  std::filesystem::create_directories(folder / "work");
  setenv("ITORV_LOGGING", "1", 1);
  logfile::open("", "");
  if (!logfile::isLogging()) return false;

  // Used as it stands, the name "../x" would lead out of the debug folder to x-p1.out beside it.
  // The file is expected inside, with the slash turned into an underscore: ".._x-p1.out".
  writeBytes(folder / "work" / "plans.ab", "[" + plan("../x", {position("p1", kMixed)}) + "," +
                                               plan("B", {position("p1", kHome)}) + "]");
  CapturedDiagnostics diagnostics;
  if (!readPlanFile(folder / "work" / "plans.ab")) return false;
  if (std::filesystem::exists(folder / "x-p1.out") ||
      std::filesystem::exists(folder / "debug/../x-p1.out"))
    return false;

  CSPlatform device;
  device.computePlan({5, 5, 5, 5, 5, 5});
  device.drillPointHeight = 97.5;
  // The lengths of kMixed from L2 to L6, then L1 with 289.035 in the last slot.
  const LegLengths modelOrder{301.535, 299.035, 294.035, 300.035, 309.035, 289.035};
  C3DTransformation pose;
  Vec3d angles;
  if (!device.findTrafo(modelOrder, pose, angles)) return false;
  device.writeDeviceGeometry(pose, "expected.out");
  const std::string written = withoutObjectIds(readBytes(folder / "debug" / ".._x-p1.out"));
  // Two empty texts would compare equal, so an empty pose file is ruled out first.
  return !written.empty() &&
         written == withoutObjectIds(readBytes(folder / "debug" / "expected.out")) &&
         std::filesystem::exists(folder / "debug" / "B-p1.out");
}

// In a process of its own, because logging cannot be switched off again.
TEST(PlanComparisonDeathTest, PosesAreWrittenToTheDebugFolderOnly) {
  // The child process reports only through its exit code, so any failed step shows as 1 without
  // saying which. The variable and the open log end with the child.
  EXPECT_EXIT(std::exit(posesAreWrittenToTheDebugFolderOnly() ? 0 : 1), testing::ExitedWithCode(0),
              "");
}

}  // namespace
