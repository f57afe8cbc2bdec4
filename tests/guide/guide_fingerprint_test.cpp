/*
 * Builds one small planning in memory, takes its fingerprint, alters a second copy and checks the
 * sentences that describe the difference. The fingerprint stands for the planning as it was
 * computed and the snapshot for the planning as it is now, so each comparison needs both. The
 * expected lists fix what counts as a change: shifts and turns of an implant are told with their
 * amount, while a tiny shift or the printer's correction is not told. Points that an implant
 * carries are placed from its placement, so a change that moves such an implant has to place them
 * again.
 */
#include "guide/compute/guide_fingerprint.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "kernel/mesh/flat_mesh.h"
#include "tests/support/mesh_shapes.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Row by row: entries 3, 7 and 11 hold the shift in x, y and z, and the tests below add to these
// entries to move an implant.
GuideXform translation(double x, double y, double z) {
  return {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
}

// The id depends on the tooth alone, so two separately built plannings agree on it and a carried
// point finds its implant again.
ON_UUID implantId(int tooth) { return {.Data1 = static_cast<std::uint32_t>(tooth)}; }

/// The carried points placed where the implants' placements carry them, as reading the design
/// does.
void placeCarriedPoints(GuideSnapshot& snapshot) {
  placePointsOnImplants(snapshot, [&](const ON_UUID& id) -> std::optional<GuideXform> {
    for (const GuideImplantSnapshot& implant : snapshot.implants) {
      if (implant.id == id) return implant.placement;
    }
    // An id that none of the implants has gives no placement.
    return std::nullopt;
  });
}

/// Two implants, a wire of three points, an arch between the sleeve supports of both, which carry
/// its ends, and a small scan.
GuideSnapshot planning() {
  GuideSnapshot snapshot;
  GuideElementSnapshot wire;
  wire.kind = BuccalWire;
  wire.name = "BuccalWire";
  for (const double x : {-10.0, 0.0, 10.0})
    wire.points.push_back({Vec3d(x, -30, -4), Vec3d(0, -1, 0)});
  snapshot.elements.push_back(wire);
  GuideElementSnapshot arch;
  arch.kind = Bridge;
  arch.name = "Bridge-1";
  for (const int tooth : {36, 46}) {
    DesignPoint picked;
    picked.object = implantId(tooth);
    picked.bound = true;
    picked.objectPosition = {0, 3.5, 8};
    picked.objectNormal = {0, 1, 0};
    // The two indices are taken before the push_backs that make them valid: the wire is element 0,
    // so the arch will be element 1, and its ends become points 0 and 1.
    snapshot.carried.push_back({snapshot.elements.size(), arch.points.size(), picked});
    // Left empty here, as its place follows from the implant, which is added further down.
    arch.points.emplace_back();
  }
  snapshot.elements.push_back(arch);
  for (const int tooth : {36, 46}) {
    GuideImplantSnapshot implant;
    implant.id = implantId(tooth);
    implant.toothNumber = tooth;
    // With 36 at (-20, -10, -12), the picked point (0, 3.5, 8) in the implant's frame comes to lie
    // at (-20, -6.5, -4).
    implant.placement = translation(tooth == 36 ? -20 : 20, -10, -12);
    implant.sleeve.diameter = 4.1;
    implant.sleeve.length = 10;
    implant.sleeve.sleeve = {.length = 5, .distance = 1, .innerRadius = 2.6, .thickness = 0.5};
    snapshot.implants.push_back(implant);
  }
  // Each call makes a mesh of its own, so two plannings count as unchanged only if their scans are
  // compared by content and not by pointer.
  snapshot.scan = std::make_shared<const CFlatMesh>(test::boxMesh({-20, -40, -10}, {20, -10, 0}));
  snapshot.label = "Roe";
  // Has to follow the loop over the implants, since the lookup searches the snapshot's own list.
  placeCarriedPoints(snapshot);
  return snapshot;
}

// Both plannings are built anew for each call, so a change made for one case cannot reach the
// next.
QStringList changesAfter(const std::function<void(GuideSnapshot&)>& change) {
  GuideSnapshot now = planning();
  change(now);
  return describeChanges(fingerprintOf(planning()), now);
}

TEST(GuideFingerprint, AnUnchangedPlanningReadBackFromItsTextShowsNoChange) {
  const GuideFingerprint computed = fingerprintOf(planning());
  const auto read = readFingerprint(fingerprintText(computed));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, computed);
  EXPECT_THAT(describeChanges(*read, planning()), IsEmpty());
  // A case from before, or a text that is not one, cannot be checked.
  for (const char* text : {"", "2 a b", "1 zz 1", "1 a b 36,1,2"})
    EXPECT_FALSE(readFingerprint(text)) << text;
}

TEST(GuideFingerprint, EachChangeOfThePlanningIsNamed) {
  const double turn = 5 * std::numbers::pi / 180;
  // An empty expected list means that the change must go unreported.
  const struct {
    const char* what;
    std::function<void(GuideSnapshot&)> change;
    QStringList expected;
  } cases[] = {
      {"moved 2 mm",
       [](GuideSnapshot& s) { s.implants[1].placement[3] += 2; },
       {"The implant at 46 was moved by 2.00 mm."}},
      // The end of the arch on its sleeve support follows it: the design is as it was.
      {"moved 2 mm, its support carrying the arch's end",
       [](GuideSnapshot& s) {
         s.implants[0].placement[7] += 2;
         // Takes the arch's end along with the implant. Only the implant's move is expected, so a
         // carried point may not count by its place in space.
         placeCarriedPoints(s);
       },
       {"The implant at 36 was moved by 2.00 mm."}},
      {"moved 2 mm, and the arch's end picked anew on its support",
       [](GuideSnapshot& s) {
         s.implants[0].placement[7] += 2;
         // This is in the implant's frame, so it alters the design itself, and a second sentence
         // is expected beside that of the move.
         s.carried[0].picked.objectPosition[2] -= 1;
         placeCarriedPoints(s);
       },
       {"The implant at 36 was moved by 2.00 mm.",
        "The template's design elements, working direction, label or reduction surface were "
        "changed."}},
      {"moved 3 um, as a case read back may be",
       [](GuideSnapshot& s) { s.implants[1].placement[3] += 0.003; },
       {}},
      {"turned 5 degrees about x",
       [turn](GuideSnapshot& s) {
         GuideXform& p = s.implants[0].placement;
         // The block of rows and columns y and z is a turn about x. The shift in entries 3, 7 and
         // 11 stays, so no move is told.
         p[5] = std::cos(turn), p[6] = -std::sin(turn), p[9] = std::sin(turn),
         p[10] = std::cos(turn);
       },
       {"The implant at 36 was turned by 5.0°."}},
      {"turned 0.03 degrees about z, told as such and not as 0.0",
       [](GuideSnapshot& s) {
         // About 0.00052 rad: the cosine is less than 1 by only 1.4e-7, so nearly all of this turn
         // shows in the sines.
         const double small = 0.03 * std::numbers::pi / 180;
         GuideXform& p = s.implants[1].placement;
         p[0] = std::cos(small), p[1] = -std::sin(small), p[4] = std::sin(small),
         p[5] = std::cos(small);
       },
       {"The implant at 46 was turned by 0.03°."}},
      {"wider",
       [](GuideSnapshot& s) { s.implants[0].sleeve.diameter = 4.8; },
       {"The implant at 36 or its sleeve was changed (kind, size, sleeve or its support)."}},
      {"other sleeve",
       [](GuideSnapshot& s) { s.implants[0].sleeve.sleeve.innerRadius = 2.3; },
       {"The implant at 36 or its sleeve was changed (kind, size, sleeve or its support)."}},
      {"thicker support",
       [](GuideSnapshot& s) { s.implants[1].options.topThickness += 0.25; },
       {"The implant at 46 or its sleeve was changed (kind, size, sleeve or its support)."}},
      {"deleted",
       [](GuideSnapshot& s) { s.implants.erase(s.implants.begin()); },
       {"The implant at 36 was removed."}},
      {"moved to another tooth",
       [](GuideSnapshot& s) { s.implants[1].toothNumber = 45; },
       {"The implant at 46 was removed.", "An implant was added at 45."}},
      {"wire point moved",
       [](GuideSnapshot& s) { s.elements[0].points[1].position[2] += 0.5; },
       {"The template's design elements, working direction, label or reduction surface were "
        "changed."}},
      {"label",
       [](GuideSnapshot& s) { s.label = "Doe"; },
       {"The template's design elements, working direction, label or reduction surface were "
        "changed."}},
      {"scan moved",
       [](GuideSnapshot& s) {
         // The snapshot holds its scan as const, so a copy is shifted and put in its place.
         CFlatMesh moved(*s.scan);
         for (int v = 0; v < moved.getNumberOfVertices(); ++v) {
           Point3f p = moved.getVertex(v);
           p[0] += 0.5f;
           moved.setVertex(v, p);
         }
         s.scan = std::make_shared<const CFlatMesh>(std::move(moved));
       },
       {"The model scan was moved or replaced."}},
      {"printer's correction",
       [](GuideSnapshot& s) { s.printerOffset = 40, s.implants[0].options.printerOffset = 0.04; },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The lists are compared in order: a changed tooth number must give the removal first and then
    // the addition.
    EXPECT_EQ(changesAfter(c.change), c.expected);
  }
}

}  // namespace
