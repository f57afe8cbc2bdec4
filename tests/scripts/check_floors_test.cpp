/*
 * Runs the floor check script on small source trees written to a scratch folder and judges it by
 * its exit code and its output. A tree holds just the files that its test has written, so each
 * finding can be traced to a planted include. Two tests cover which includes are refused, the last
 * the counts of pairs and circles.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

/// A source tree with one file for each of its folders, and the floor check run on it.
struct FloorCheck : testing::Test {
  test::ScratchFolder tree;

  void write(const std::string& name, const std::string& text = "") {
    fs::create_directories((tree / name).parent_path());
    test::writeBytes(tree / name, text);
  }
  void include(const std::string& from, const std::string& header) {
    write(from, "#include \"" + header + "\"\n");
  }
  // The options stay unquoted so that the shell splits them into words. Error output is joined to
  // the output, so that the tests see messages from either stream.
  test::CommandResult run(const std::string& options) const {
    return test::runCommand("'" + test::sourcePath("scripts/check_floors").string() + "' --root '" +
                            tree.path().string() + "' " + options + " 2>&1");
  }
};

TEST_F(FloorCheck, InsidePlanningAnIncludeMayPointOnlyDownAFloor) {
  struct Case {
    const char* from;
    const char* header;
    bool refused;
  };
  // The planning document's header may be included from commands but not from novel, a folder that
  // no other row names.
  for (const auto& [from, header, refused] : {
           Case{"src/planning/case/loading.cpp", "planning/workflow/workflow.h", true},
           Case{"src/planning/workflow/workflow.cpp", "planning/case/case_session.h", false},
           Case{"src/planning/arch/jaw.cpp", "planning/anatomy/nerves.h", true},
           Case{"src/planning/refresh_queue.cpp", "planning/commands/router.h", true},
           Case{"src/planning/commands/router.cpp", "planning/tarvelune_doc.h", false},
           Case{"src/planning/case/loading.cpp", "views/view.h", false},
           Case{"src/planning/case/loading.cpp", "mainwindow/main_window.h", true},
           Case{"src/planning/novel/thing.cpp", "planning/tarvelune_doc.h", true},
       }) {
    SCOPED_TRACE(std::string(from) + " includes " + header);
    // Without this a refused file of an earlier row would make the later ones fail too.
    fs::remove_all(tree.path() / "src");
    // The header itself is not written, so the check has to judge by the path in the include line.
    include(from, header);
    const auto result = run("--inner planning");
    EXPECT_EQ(result.exitCode != 0, refused) << result.output;
    if (refused) {
      // Any exit code but 0 counts as a refusal, even that of a script that did not start; the
      // file's name in the output shows that the include was the reason.
      EXPECT_THAT(result.output, HasSubstr(from));
    }
  }
}

TEST_F(FloorCheck, APlantedIncludeOfTheWorkflowFromTheCaseIsNamed) {
  include("src/planning/workflow/workflow.cpp", "planning/case/case_session.h");
  write("src/planning/case/case_session.h", "#pragma once\n\n#include \"kernel/base/box.h\"\n");
  // The tree passes first, so the failure below comes from the include added after it.
  EXPECT_EQ(run("").exitCode, 0);

  include("src/planning/case/case_session.cpp", "planning/workflow/workflow.h");
  const auto result = run("");
  EXPECT_NE(result.exitCode, 0);
  EXPECT_THAT(result.output,
              HasSubstr("src/planning/case/case_session.cpp:1: includes planning/workflow/"
                        "workflow.h, but planning/workflow is not below planning/case"));
  // The allowed file is still in the tree and must not be named along with the bad one.
  EXPECT_THAT(result.output, Not(HasSubstr("workflow.cpp")));
}

TEST_F(FloorCheck, CountsThePairsThatRunBothWaysAndTheCircles) {
  // a and b include each other; b, c and d make a circle; e hangs below them all.
  for (const auto& [from, header] : std::initializer_list<std::pair<const char*, const char*>>{
           {"a/one.cpp", "b/two.h"},
           {"b/two.cpp", "a/one.h"},
           {"b/two.h", "c/three.h"},
           {"c/three.cpp", "d/four.h"},
           {"d/four.cpp", "b/two.h"},
           {"d/four.h", "e/five.h"},
           {"e/five.cpp", "own.h"},
           {"own.cpp", "a/one.h"},
       }) {
    include(std::string("src/planning/") + from, std::string("planning/") + header);
  }
  const auto result = run("--pairs planning");
  // Circles are counted here, not refused, so the exit code stays 0.
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_THAT(result.output, HasSubstr("a <-> b (1 / 1)"));
  // The pair a and b shares b with the circle b, c, d, so all four can reach each other and count
  // as one.
  EXPECT_THAT(result.output, HasSubstr("4: a b c d\n"));
  // The six pairs are a-b, b-a, b-c, c-d, d-b and d-e. The header own.h and the file own.cpp lie
  // in planning itself, so their includes add no sub-folder and no pair.
  EXPECT_THAT(result.output, HasSubstr("under 5 sub-folders; 6 directed pairs between them, 1 both "
                                       "ways, 1 circles through 4 sub-folders"));
}

}  // namespace
