// The trial of seeded template designs, run as its users run it: on a cast in its scanner's frame
// and again far from it, compared. Its counts are read from its summary and held to one another
// and to admesh's reading of the files that it wrote.
#include <gmock/gmock.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/test_files.h"

namespace {

using test::runCommand;

constexpr int kDesigns = 2;

/// The trial's command, with its standard error sent to `log`.
std::string trial(const std::string& arguments, const std::filesystem::path& log) {
  return test::buildPath("bin/guide_trial").string() + " " + arguments + " 2>" + log.string();
}

/// The whole numbers of the first line that `pattern` matches, by its groups.
std::vector<int> figures(const std::string& output, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(output, match, std::regex(pattern))) return {};
  std::vector<int> numbers;
  for (std::size_t k = 1; k < match.size(); ++k) numbers.push_back(std::stoi(match[k].str()));
  return numbers;
}

/// How many refusals a line "refused by ...:" counts, by its kinds.
int refusals(const std::string& output, const std::string& by) {
  std::smatch match;
  if (!std::regex_search(output, match, std::regex("refused by " + by + ":([^\n]*)"))) return -1;
  int count = 0;
  const std::string kinds = match[1].str();
  const std::regex each(" (\\d+) [^;]*;");
  for (auto it = std::sregex_iterator(kinds.begin(), kinds.end(), each);
       it != std::sregex_iterator(); ++it) {
    count += std::stoi((*it)[1].str());
  }
  return count;
}

/// The written files that admesh reads as one part without an open edge.
int closedByAdmesh(const std::filesystem::path& folder) {
  int closed = 0;
  for (int seed = 1; seed <= kDesigns; ++seed) {
    const std::filesystem::path file = folder / ("design-" + std::to_string(seed) + ".stl");
    if (!std::filesystem::exists(file)) continue;
    const std::string report =
        runCommand("admesh --exact --normal-directions --normal-values " + file.string()).output;
    closed += std::regex_search(report, std::regex("Number of parts\\s*:\\s*1\\b")) &&
              std::regex_search(report, std::regex("Total disconnected facets\\s*:\\s*0\\b")) &&
              std::regex_search(report, std::regex("Facets reversed\\s*:\\s*0\\b"));
  }
  return closed;
}

/// Every design is built or refused; each built one is written as one closed solid that admesh
/// reads as such; the trial exits with 0.
void expectEachDesignAccountedFor(const test::CommandResult& run,
                                  const std::filesystem::path& folder) {
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::vector<int> summary = figures(
      run.output,
      "(\\d+) of (\\d+) designs built, (\\d+) files written \\((\\d+) closed, \\d+ with nothing "
      "left out\\), (\\d+) kept their clearance[^,]*, (\\d+) of them one closed solid[^\\n]*?, "
      "(\\d+) with a side under");
  ASSERT_EQ(summary.size(), 7u) << run.output;
  const int built = summary[0], written = summary[2];
  EXPECT_EQ(summary[1], kDesigns);
  EXPECT_GE(built, 1) << "a cast with room for a template on it";
  EXPECT_EQ(built + refusals(run.output, "the computation"), kDesigns) << run.output;
  EXPECT_EQ(refusals(run.output, "the template file"), 0) << run.output;
  EXPECT_EQ(written, built);
  EXPECT_EQ(summary[3], written) << "closed";
  EXPECT_EQ(summary[4], written) << "kept their clearance";
  EXPECT_EQ(summary[5], written) << "closed solids";
  EXPECT_EQ(summary[6], 0) << "fine facets";
  EXPECT_EQ(closedByAdmesh(folder), written);
}

TEST(GuideTrial, CountsEveryDesignOfACastAndComparesTwoPlacements) {
  const test::ScratchFolder folder;
  ASSERT_EQ(runCommand(test::buildPath("bin/phantom").string() + " " + folder.path().string() +
                       " --cast lower --triangles 8000")
                .exitCode,
            0);
  const std::string scan = (folder / "cast.stl").string();
  const std::string designs = " --designs " + std::to_string(kDesigns);

  const test::CommandResult given = runCommand(
      trial(scan + designs + " --out " + (folder / "given").string(), folder / "given.log"));
  expectEachDesignAccountedFor(given, folder / "given");

  const test::CommandResult far =
      runCommand(trial(scan + designs + " --out " + (folder / "far").string() +
                           " --move 500,-300,-400 --against " + (folder / "given").string(),
                       folder / "far.log"));
  expectEachDesignAccountedFor(far, folder / "far");
  int both = 0;
  for (int seed = 1; seed <= kDesigns; ++seed) {
    const std::string name = "given-design-" + std::to_string(seed) + ".stl";
    both += std::filesystem::exists(folder / "given" / name) &&
            std::filesystem::exists(folder / "far" / name);
  }
  EXPECT_GE(both, 1);
  const std::vector<int> compared =
      figures(far.output, "(\\d+) compared: (\\d+) with fitting sides over 5 µm apart");
  ASSERT_EQ(compared.size(), 2u) << far.output;
  EXPECT_EQ(compared[0], both);
  EXPECT_EQ(compared[1], 0) << far.output;
}

// A scan that is not there, or none, ends the trial with its reason before any design.
TEST(GuideTrial, EndsWithoutADesignWhereItHasNoScan) {
  const test::ScratchFolder folder;
  const struct {
    std::string arguments;
    int exitCode;
  } cases[] = {{"", 2}, {(folder / "none.stl").string(), 1}};
  for (const auto& [arguments, exitCode] : cases) {
    SCOPED_TRACE(arguments);
    const test::CommandResult run = runCommand(trial(arguments, "/dev/stdout"));
    EXPECT_EQ(run.exitCode, exitCode);
    EXPECT_THAT(run.output, testing::HasSubstr(exitCode == 2 ? "usage:" : "cannot read"));
    EXPECT_THAT(run.output, testing::Not(testing::HasSubstr("design 1")));
  }
}

}  // namespace
