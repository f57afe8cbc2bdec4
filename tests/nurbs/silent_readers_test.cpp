// A face text read back is the face that was written, or the read fails: an edge that cannot be
// read takes no hole away unnoticed, and no count runs on past the end of the text.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <random>
#include <regex>
#include <sstream>

#include "kernel/nurbs/faces/face.h"
#include "tests/nurbs/face_cases.h"
#include "tests/support/damage_table.h"
#include "tests/support/text_damage.h"

namespace {

std::string textOf(const CFace& face) {
  std::ostringstream out;
  EXPECT_TRUE(face.writeText(out));
  return out.str();
}

/// The text of the face that was read, or none.
/// The numbers of a text by value, which is what a face keeps of it. Its words are names and
/// marks that a writer writes anew.
std::vector<double> numbersOf(const std::string& text) {
  std::vector<double> numbers;
  // Where a point goes is checked by the reader, and a knot vector's range stands beside its knots.
  static const std::regex index(R"(P [^=\n]*=|\n\[[^\n]*\])");
  std::string spaced = std::regex_replace(text, index, " ");
  std::ranges::replace_if(
      spaced, [](char c) { return c == ',' || c == '[' || c == ']'; }, ' ');
  std::istringstream words(spaced);
  for (std::string word; words >> word;) {
    double value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error == std::errc() && end == word.data() + word.size()) numbers.push_back(value);
  }
  return numbers;
}

/// The writer gives 16 decimals: what lies beyond them is not kept.
bool sameNumbers(const std::vector<double>& a, const std::vector<double>& b) {
  return std::ranges::equal(a, b, [](double x, double y) { return std::abs(x - y) <= 1e-15; });
}

/// The text of the face that was read, or none; `read` gets the part of `text` that it took.
std::optional<std::string> readBack(const std::string& text, std::string* read = nullptr) {
  CFace face;
  std::istringstream in(text);
  if (!readFace(face, in)) return std::nullopt;
  if (read) *read = text.substr(0, in.eof() ? text.size() : std::size_t(in.tellg()));
  std::ostringstream out;
  if (!face.writeText(out)) return "";
  return out.str();
}

std::string replacedAt(std::string text, std::size_t at, std::size_t length, const char* by) {
  return text.replace(at, length, by);
}

TEST(SilentReaders, AFaceTextWithAnUnreadableEdgeOrAnEndlessCountFails) {
  const std::string text = textOf(*test::squareWithHole(10, 2.5));
  ASSERT_EQ(readBack(text), text);
  // The hole is the last loop: its one edge's uv curve, the circle, follows its count of edges.
  const std::size_t holeKnots = text.rfind("p=", text.find("CyclicEnd"));
  const std::size_t holeEdges = text.rfind("\n1\nGeoObject", holeKnots) + 1;
  const std::size_t freeCurves = text.find("ListOfCONS 0");
  const std::size_t loopCount = text.find("\n2\n", text.find("P 1,1")) + 1;
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"the hole's uv curve without its degree", replacedAt(text, holeKnots, 2, "q=")},
      {"the hole's uv curve with a point too few", replacedAt(text, holeKnots + 2, 1, "9")},
      {"an edge count of the largest int", replacedAt(text, holeEdges, 1, "2147483647")},
      {"a loop count of the largest int", replacedAt(text, loopCount, 1, "2147483647")},
      {"a negative edge count", replacedAt(text, holeEdges, 1, "-1")},
      {"a free curve cut short",
       replacedAt(text, freeCurves, 12, "ListOfCONS 1\np=1 n=1 ClampedEnd Uniform\n")},
  };
  for (const auto& [what, damaged] : cases) {
    EXPECT_FALSE(readBack(damaged)) << what << "\n" << damaged;
  }
}

std::string insertedAt(std::string text, std::size_t at, const char* what) {
  return text.insert(at, what);
}

// Damage that leaves a text readable as another face: each fails the read where it once gave a
// face of other numbers, of a part that the reader made up, or of an edge that the surface's
// border takes in place of its own.
TEST(SilentReaders, AFaceTextThatReadsAsAnotherFaceFails) {
  const std::string text = textOf(*test::squareWithHole(10, 2.5));
  ASSERT_EQ(readBack(text), text);
  const std::size_t outerEdges = text.find("\n4\n") + 1;
  const std::size_t firstEdgeEnd = text.find("P 1,0 = [  10.0000000000000000,", outerEdges);
  const std::size_t circleKnots = text.find("CyclicEnd");
  const std::size_t closingKnot = text.find("1.00003118266111 2");
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"numbers run together where a comma was lost",
       replacedAt(text, text.find("10.0000000000000000,   0.0000000000000000") + 14, 10, "")},
      {"an edge that no longer meets the next", replacedAt(text, firstEdgeEnd + 30, 4, "   1")},
      {"a knot more often than the vector holds",
       replacedAt(text, text.find("\n4 2\n", circleKnots) + 3, 1, "3")},
      {"a cyclic vector's closing knot other than its period gives",
       replacedAt(text, closingKnot, 16, "1.00003")},
      {"an end condition of no known name", replacedAt(text, circleKnots, 9, "CyclicEnx")},
      {"a word in front of the knots", insertedAt(text, text.find("p=1 n=1"), "Layer\n")},
      {"a further header within a header",
       insertedAt(text, text.find("Layer -1\n") + 9, "GeoObject Begin\n")},
      {"a layer that is no number", replacedAt(text, text.find("Layer -1"), 8, "Layer5-1")},
      {"a setting in the place of another",
       replacedAt(text, text.find("MeshDistance"), 12, "MeshArcTol")},
      {"a damaged word where the free curves are listed",
       replacedAt(text, text.find("ListOfCONS"), 10, "List9fCONS")},
      {"a uv corner beyond the surface's domain",
       replacedAt(text, text.find("P 0,0 = [  10.0000000000000000,  10.0", outerEdges) + 33, 2,
                  "11")},
      {"a negative count of constraints",
       replacedAt(text, text.find("Begin(Constraints)\n1") + 19, 1, "-1")},
  };
  for (const auto& [what, damaged] : cases) {
    EXPECT_FALSE(readBack(damaged)) << what << "\n" << damaged;
  }
}

/// The square with its hole and two curves drawn on it that bound nothing: a line and a circle.
std::unique_ptr<CFace> squareWithFreeCurves() {
  auto face = test::squareWithHole(10, 2.5);
  face->addCurveOnSurface(makeNurbsLineFromVertices(Point3d(1, 1, 0), Point3d(9, 2, 0)));
  face->addCurveOnSurface(test::uvCircle(2, 8, 1));
  return face;
}

// Damage that once took the free curves away, or turned the hole, while the rest read: each fails
// the read.
TEST(SilentReaders, AFaceTextThatLosesAFreeCurveOrTurnsItsHoleFails) {
  const std::string text = textOf(*squareWithFreeCurves());
  ASSERT_EQ(readBack(text), text);
  const std::size_t freeCurves = text.find("ListOfCONS 2");
  const std::size_t line = text.find("p=1 n=1", freeCurves);
  const std::size_t lineEnd = text.find("P 1,0 = [   9.0000000000000000", line);
  const std::size_t holeCorner =
      text.find("P 3,0 = [   2.5000000000000000,   2.5000000000000000", text.find("CyclicEnd"));
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"the list of free curves lost", text.substr(0, freeCurves)},
      {"a point of the hole's curve where the list begins",
       insertedAt(text, freeCurves, "P 51,0 = [   7.3,   5.9,   0.0 ]   1.0\n")},
      {"a free curve that names a point more than it holds", replacedAt(text, line, 7, "p=1 n=2")},
      {"a free curve beyond the surface's domain", replacedAt(text, lineEnd + 12, 1, "19")},
      {"a corner of the hole moved, which turns it", replacedAt(text, holeCorner + 34, 1, "12")},
  };
  for (const auto& [what, damaged] : cases) {
    EXPECT_FALSE(readBack(damaged)) << what << "\n" << damaged;
  }
}

// A gap within the loops' tolerance, where the first edge ends, lets the reader's order start at
// the next edge: the loop is the one written all the same.
TEST(SilentReaders, AFaceTextsLoopMayBeReadFromAnotherEdgeOn) {
  std::string text = textOf(*test::squareWithHole(1, 0.25));
  const std::size_t firstEdgeEnd = text.find("P 1,0 = [   1.0000000000000000", text.find("\n4\n"));
  ASSERT_NE(firstEdgeEnd, std::string::npos);
  text.replace(firstEdgeEnd + 12, 6, "0.9700");
  CFace face;
  std::istringstream in(text);
  ASSERT_TRUE(readFace(face, in)) << text;
  ASSERT_EQ(face.loops().count(), 2);
  EXPECT_EQ(face.loops().front()->curves.count(), 4);
}

TEST(SilentReaders, ACurveReadFromAnExhaustedStreamFailsTheStream) {
  for (const char* text : {"", "p=1 n=1 ClampedEnd Uniform\n", "p=1 n=1 ClampedEnd Uniform\nP 0"}) {
    std::istringstream in(text);
    const iTorv::NurbsSurf curve(in);
    EXPECT_FALSE(curve.isComplete()) << text;
    EXPECT_TRUE(in.fail()) << text;
  }
}

std::string damaged(const std::string& sound, std::mt19937& random) {
  static constexpr test::TextDamage kDamage{.shortLoss = 10,
                                            .longLoss = 300,
                                            .changedTo = "\n 0159-.,=Pp[",
                                            .added = "\n 07-.P",
                                            .repeated = 200,
                                            .largestCount = true};
  return test::damagedOnce(sound, random, kDamage);
}

/// The objects' numbers grow with every face made: fixed, texts of one face compare equal.
std::string withFixedIds(const std::string& text) {
  return std::regex_replace(text, std::regex("[0-9]+HOID=[0-9]+"), "5HOID=1");
}

// A damaged text that reads must give back itself, or the sound face: what a reread face writes
// is what its text said, or what the text said before it was damaged. Where it gives back
// something else, the reader dropped or mended part of it silently.
TEST(SilentReaders, NoDamagedFaceTextReadsAsAnotherFaceWhereItsTextShowsTheDamage) {
  // Fixed, the damage falls on the same bytes whatever tests ran before.
  const std::string sound = withFixedIds(textOf(*test::squareWithHole(10, 2.5)));
  ASSERT_EQ(withFixedIds(readBack(sound).value_or("")), sound);
  std::mt19937 random(66);
  test::DamageTable table("face text");
  for (int trial = 0; trial < 1500; ++trial) {
    const std::string text = damaged(sound, random);
    std::string read;
    const std::optional<std::string> back = readBack(text, &read);
    // Written anew, what was read says what the text said, in the writer's words; or the damage
    // fell where it changes nothing, as on a layer line of the default layer or on the blank
    // before a point's index.
    const bool noLoss =
        back && (sameNumbers(numbersOf(*back), numbersOf(read)) || withFixedIds(*back) == sound);
    table.add(back.has_value(), false, noLoss, false);
  }
  table.print();
  EXPECT_EQ(table.silentWhereSeen, 0);
}

}  // namespace
