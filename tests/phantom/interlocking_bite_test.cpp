#include <gmock/gmock.h>

#include <cmath>
#include <thread>

#include "tests/support/test_files.h"
#include "tools/phantom/arch.h"
#include "tools/phantom/bite.h"

namespace phantom {
namespace {

bool isUpper(int fdi) { return fdi / 10 <= 2; }

const CrownMesh& meshOf(int fdi, const Bite& bite) {
  const auto& meshes = placedCrownMeshes(bite);
  return *std::ranges::find(meshes, fdi, &CrownMesh::fdi);
}

const Tooth& toothOf(int fdi, const Bite& bite) {
  return *std::ranges::find(biteTruth(bite).teeth, fdi, &Tooth::fdi);
}

// How far two crowns stand apart, negative where one reaches into the other, as their vertices
// see each other's surfaces.
double gapBetween(int a, int b, const Bite& bite) {
  double least = 1e9;
  for (const auto& [from, to] : {std::pair(a, b), std::pair(b, a)}) {
    const CrownTooth& other = placedCrown(to, bite);
    for (const Vec3& p : meshOf(from, bite).points) least = std::min(least, other.crownDistance(p));
  }
  return least;
}

Vec3 outwardAt(const Vec3& p) { return archFrame(toArch(p.x(), p.y()).along).outward; }

// Of the standing teeth, crowns and roots, how much lies in each horizontal layer `step` mm apart
// from `low` up, over the columns of the truth's parting and `step` apart.
std::vector<double> toothInLayers(const Bite& bite, double low, int layers, double step) {
  const Truth::Parting& parting = biteTruth(bite).parting;
  const int columns = static_cast<int>(parting.size[0] * parting.step / step);
  const int rows = static_cast<int>(parting.size[1] * parting.step / step);
  const unsigned workers = std::max(2u, std::thread::hardware_concurrency() / 3);
  std::vector<std::vector<double>> parts(workers, std::vector<double>(layers));
  {
    std::vector<std::jthread> threads;
    for (unsigned w = 0; w < workers; ++w) {
      threads.emplace_back([&, w] {
        for (int j = static_cast<int>(w); j < rows; j += static_cast<int>(workers)) {
          for (int i = 0; i < columns; ++i) {
            for (int k = 0; k < layers; ++k) {
              const Point at{parting.x + i * step, parting.y + j * step, low + k * step};
              parts[w][k] += nearestTooth(at, true, 0, bite).distance < 0;
            }
          }
        }
      });
    }
  }
  std::vector<double> area(layers);
  for (const auto& part : parts) {
    for (int k = 0; k < layers; ++k) area[k] += part[k] * step * step;
  }
  return area;
}

// Of the layers between the rows' meeting, the least tooth any holds against the thinner of the
// rows within 10 mm below and above it.
double thinnestLayerShare(const Bite& bite) {
  const Truth& truth = biteTruth(bite);
  constexpr double kStep = 0.5, kRows = 10;
  const double low = truth.occlusionLow - kRows;
  const int layers =
      static_cast<int>((truth.occlusionHigh - truth.occlusionLow + 2 * kRows) / kStep);
  const std::vector<double> area = toothInLayers(bite, low, layers, kStep);
  const int reach = static_cast<int>(kRows / kStep);
  double least = 1e9;
  for (int k = reach; k + reach < layers; ++k) {
    const double below = *std::max_element(area.begin() + k - reach, area.begin() + k);
    const double above = *std::max_element(area.begin() + k + 1, area.begin() + k + reach + 1);
    least = std::min(least, area[k] / std::min(below, above));
  }
  return least;
}

class InterlockingBite : public testing::TestWithParam<Bite> {};

// Every upper crown rests on the lower row, none reaches into another, and the upper incisors
// stand over the lower ones by the bite's depth and 2 to 3 mm in front of them, as in a patient's
// mouth; the upper crowns over the gaps at 35, 36 and 46 rest where the lost teeth stood.
TEST_P(InterlockingBite, EveryUpperCrownRestsOnTheLowerRowAndNoneIsInAnother) {
  const Bite& bite = GetParam();
  const Truth& truth = biteTruth(bite);
  std::vector<int> upper, lower;
  for (const Tooth& tooth : truth.teeth) {
    if (tooth.present) (isUpper(tooth.fdi) ? upper : lower).push_back(tooth.fdi);
  }
  ASSERT_EQ(upper.size(), 14u);
  for (const int crown : upper) {
    SCOPED_TRACE(crown);
    double toLower = 1e9;
    for (const int other : lower) toLower = std::min(toLower, gapBetween(crown, other, bite));
    EXPECT_GT(toLower, -0.05) << "in a lower crown";
    const bool overAGap = crown == 15 || crown == 16 || crown == 25 || crown == 26;
    // Thin at their edges, the incisors of a shallow bite stand clear of the lower ones at their
    // overjet, below.
    const bool incisor = crown % 10 <= 2;
    if (!overAGap && !incisor) {
      EXPECT_LT(toLower, 0.12) << "does not rest on the lower row";
    }
    for (const int other : upper) {
      if (other != crown) {
        EXPECT_GT(gapBetween(crown, other, bite), -0.05) << other;
      }
    }
  }
  // The lower crowns, set up and down to the bite's curve, none in its neighbour either.
  for (const int crown : lower) {
    for (const int other : lower) {
      if (other > crown) {
        EXPECT_GT(gapBetween(crown, other, bite), -0.05) << crown << " in " << other;
      }
    }
  }
  // Over the lower incisors by the bite's depth, and in front of them by 2 to 3 mm.
  for (const auto& [incisor, antagonist] : {std::pair(11, 41), std::pair(21, 31)}) {
    SCOPED_TRACE(incisor);
    const Vec3 edge = toVec(toothOf(incisor, bite).cusp);
    EXPECT_NEAR(toothOf(antagonist, bite).cusp[2] - edge.z(), bite.overbite, 0.35);
    double labial = -1e9;
    // The lower incisor's lip side at the height of the upper edge.
    for (const Vec3& p : meshOf(antagonist, bite).points) {
      if (std::abs(p.z() - edge.z()) < 0.5) labial = std::max(labial, p.dot(outwardAt(edge)));
    }
    const double overjet = edge.dot(outwardAt(edge)) - labial;
    EXPECT_GE(overjet, 2) << "in front of the lower incisor";
    EXPECT_LE(overjet, 3);
  }
  // The upper buccal cusps stand outside the lower ones.
  for (const int crown : upper) {
    const int antagonist = crown + (crown / 10 == 1 ? 30 : 10);
    if (crown % 10 < 4 || !std::ranges::count(lower, antagonist)) continue;
    const Vec3 outward = outwardAt(toVec(toothOf(crown, bite).neck));
    double upperMost = -1e9, lowerMost = -1e9;
    for (const Vec3& p : meshOf(crown, bite).points)
      upperMost = std::max(upperMost, p.dot(outward));
    for (const Vec3& p : meshOf(antagonist, bite).points)
      lowerMost = std::max(lowerMost, p.dot(outward));
    EXPECT_GT(upperMost, lowerMost) << crown;
  }
}

// No horizontal layer parts the rows: the thinnest holds most of the thinner row's tooth. A
// patient's held about two thirds; with the crowns' own curve, whose second molars stand over the
// lost first ones' neighbours, more than four fifths; with half of it, as a patient's. Yet in
// every column a surface passes between them, and the truth says where.
TEST_P(InterlockingBite, NoFlatLayerPartsTheRowsButEveryColumnDoes) {
  const Bite& bite = GetParam();
  const double share = thinnestLayerShare(bite);
  std::cerr << "the thinnest layer holds " << share << " of the thinner row's tooth\n";
  EXPECT_GT(share, 0.6);
  if (bite.curve < 1) {
    EXPECT_LT(share, 0.8);
  } else {
    EXPECT_GT(share, 0.8);
  }
  const Truth::Parting& parting = biteTruth(bite).parting;
  int both = 0, crossed = 0;
  for (std::size_t i = 0; i < parting.lowerTop.size(); ++i) {
    if (std::isnan(parting.lowerTop[i]) || std::isnan(parting.upperBottom[i])) continue;
    ++both;
    crossed += parting.lowerTop[i] > parting.upperBottom[i] + 0.05;
  }
  EXPECT_EQ(crossed, 0);
  EXPECT_GT(both * parting.step * parting.step, 300) << "mm² where the rows stand over each other";
  for (const Tooth& tooth : biteTruth(bite).teeth) {
    if (!tooth.present) continue;
    const int i = static_cast<int>(std::lround((tooth.cusp[0] - parting.x) / parting.step));
    const int j = static_cast<int>(std::lround((tooth.cusp[1] - parting.y) / parting.step));
    const double kept =
        (isUpper(tooth.fdi) ? parting.upperBottom : parting.lowerTop)[j * parting.size[0] + i];
    EXPECT_NEAR(kept, tooth.cusp[2], 0.6) << tooth.fdi;
  }
}

INSTANTIATE_TEST_SUITE_P(, InterlockingBite,
                         testing::Values(Bite(2), Bite(4), Bite(2, 0.5), Bite(4, 0.5)),
                         [](const auto& info) {
                           return "overbite" +
                                  std::to_string(static_cast<int>(info.param.overbite)) +
                                  (info.param.curve < 1 ? "HalfCurve" : "");
                         });

}  // namespace
}  // namespace phantom

namespace phantom {
namespace {

TEST(InterlockingBiteTool, WritesWhereTheRowsPart) {
  const test::ScratchFolder folder;
  ASSERT_EQ(
      test::runCommand(test::buildPath("bin/phantom").string() + " " + folder.path().string() +
                       " --bite --overbite 4 --voxel 2 --triangles 2000 --upper")
          .exitCode,
      0);
  test::writeBytes(folder / "check.py", R"(
import json
t = json.load(open("truth.json"))
p = t["parting"]
both = [l < u for l, u in zip(p["lowerTop"], p["upperBottom"]) if l is not None and u is not None]
print(t["overbite"], p["size"][0] * p["size"][1] == len(p["upperBottom"]), len(both) > 1000,
      all(both))
)");
  EXPECT_EQ(
      test::runCommand("cd " + folder.path().string() + " && /usr/bin/python3 -X utf8 check.py")
          .output,
      "4.0 True True True\n");
  EXPECT_EQ(test::runCommand(test::buildPath("bin/phantom").string() + " " +
                             folder.path().string() + "/other --overbite 2")
                .exitCode,
            2)
      << "an overbite needs the patient who bites";
}

}  // namespace
}  // namespace phantom
