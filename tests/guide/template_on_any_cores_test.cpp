#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guide/compute/guide_computation.h"
#include "kernel/base/parallel.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/test_files.h"

namespace {

constexpr const char* kAnswerTo = "TL_ONE_CORE_TEMPLATE_TO";

// The facet count and a hash of every vertex's bits and every facet's corners, in their order.
std::string facetsOf(const CFlatMesh& mesh) {
  std::uint64_t hash = 1469598103934665603ULL;
  const auto mix = [&](const void* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      hash = (hash ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ULL;
    }
  };
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex) {
    const auto point = mesh.getVertex(vertex);
    mix(&point, sizeof point);
  }
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    for (const auto corner : mesh.getPolygonVertices(polygon)) mix(&corner, sizeof corner);
  }
  std::ostringstream text;
  text << mesh.getNumberOfPolygons() << " facets, " << std::hex << hash;
  return text.str();
}

std::string phantomTemplate() {
  const auto scan = test::phantomScan();
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(test::phantomDesign(scan), quiet);
  if (!result.ok()) return "refused: " + result.message.toStdString();
  return facetsOf(*result.templateMesh);
}

// This test's own program, narrowed to one core before it starts, so that its loops run on one
// thread from the first.
std::string phantomTemplateOnOneCore(const std::filesystem::path& answer) {
  // All is made ready before the fork: the child of a process with threads may only call what
  // takes no lock until it starts the program anew.
  cpu_set_t one;
  CPU_ZERO(&one);
  {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    CPU_SET(first, &one);
  }
  std::vector<std::string> variables{std::string(kAnswerTo) + "=" + answer.string()};
  for (char** variable = environ; *variable; ++variable) variables.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", filter = "--gtest_filter=TemplateOnAnyCores.*";
  char* argv[] = {self.data(), filter.data(), nullptr};
  const pid_t child = fork();
  if (child == 0) {
    sched_setaffinity(0, sizeof one, &one);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the one-core run failed";
  std::ifstream in(answer);
  std::string line;
  std::getline(in, line);
  return line;
}

// Where blocks end and which thread takes them must not change the template: the same design on
// one core and on all gives the same vertices and facets, bit for bit.
TEST(TemplateOnAnyCores, OneCoreGivesTheSameFacetsAsAll) {
  if (const char* answer = std::getenv(kAnswerTo)) {
    ASSERT_EQ(parallelCores(), 1);
    std::ofstream(answer) << phantomTemplate() << '\n';
    return;
  }
  if (parallelCores() < 2) GTEST_SKIP() << "one core only: nothing to compare with";
  const test::ScratchFolder folder;
  const std::string onAll = phantomTemplate();
  // Two refusals alike say nothing of the facets.
  ASSERT_NE(onAll.rfind("refused", 0), 0u) << onAll;
  EXPECT_EQ(phantomTemplateOnOneCore(folder / "one-core.txt"), onAll);
}

}  // namespace
