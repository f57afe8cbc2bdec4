#include <gmock/gmock.h>

#include <QUndoStack>

#include <cmath>
#include <numbers>
#include <sstream>

#include <tinyxml2.h>

#include "guide/design/design_picking.h"
#include "guide/design/design_values.h"
#include "guide/stent.h"
#include "kernel/base/log.h"
#include "tests/guide/phantom_design.h"
#include "tests/guide/stand_in_host.h"

namespace {

ON_Xform identity() {
  ON_Xform xform;
  for (int i = 0; i < 4; ++i) xform[i][i] = 1;
  return xform;
}

// Object and world coordinates get the same values, which holds because the fixture places the
// model with the identity. A point without a normal gets one that points straight up.
DesignPoint designPoint(const GuidePoint& point) {
  const Vec3d normal = point.normal.value_or(Vec3d{0, 0, 1});
  return {ON_nil_uuid, point.position, normal, point.position, normal, false};
}

/// The phantom's lower jaw with a design on it, picked through the design's own pick handling and
/// pushed onto an undo stack as the controller does.
struct PickedDesign {
  PickedDesign() {
    // The host is set before the design document is first asked for and before any pick, since
    // refusals are told through it.
    stent.setHost(&host);
    stent.getDesignDocument();
    context.model = scan;
    context.placement = identity();
    for (const auto& p : phantom::truth().arch) context.biteSpline.push_back({p[0], p[1], p[2]});
  }

  /// The scan seen from the cheek (1), the tongue (-1), or from above at the tooth's cusp (0).
  DesignPoint at(int fdi, int side, double z = -3.5) const {
    if (side != 0) {
      // Hits the scan from the side at the tooth's place along the arch. A miss fails the test but
      // returns an empty point, so the test runs on to its end.
      const auto hit = test::pickOnScan(*scan, test::alongOf(fdi), side, z);
      if (!hit) ADD_FAILURE() << "nothing of the scan at " << fdi << " side " << side << " z " << z;
      return hit ? designPoint(*hit) : DesignPoint{};
    }
    for (const phantom::Tooth& tooth : phantom::truth().teeth) {
      if (tooth.fdi != fdi) continue;
      // Starts 5 above the cusp and looks straight down.
      const Point3f from(float(tooth.cusp[0]), float(tooth.cusp[1]), float(tooth.cusp[2] + 5));
      // Looks at the context's model, not at the fixture's own scan, so a test that swaps the
      // model gets points on the new one. Picks from the side keep to the fixture's scan.
      const auto hit = findNearestForwardHit(*context.model, from, Vec3f{0, 0, -1});
      const Point3d position((*hit)[0], (*hit)[1], (*hit)[2]);
      return designPoint({position, test::scanNormal(position), false});
    }
    ADD_FAILURE() << "no tooth " << fdi;
    return {};
  }

  // The outcome is settled by pickOnModel, but the design changes in push, which runs the
  // command's redo at once and takes ownership of it. A result without a command leaves the stack
  // as it is.
  PickOutcome pick(const DesignPoint& point) {
    PickResult result = pickOnModel(stent, point, context);
    if (result.command) undo.push(result.command.release());
    return result.outcome;
  }

  // Closes the element in hand first, so that the next picks start a new one and do not extend the
  // old. Clamps and the kinds made of contact points are entered through different calls.
  void begin(int kind) {
    stent.commitCurrentElement();
    stent.setElementType(NoProcess);
    if (kind == Clamp) {
      stent.activateElementKind(Clamp);
    } else {
      stent.selectElement(kind, true, true);
    }
  }

  std::shared_ptr<CFlatMesh> scan = test::phantomScan();
  // Declared before the stent, which keeps a pointer to it, and so destroyed after it. The undo
  // stack comes last for the same reason: its commands refer to the stent and go first.
  test::StandInHost host;
  oxaStent stent;
  ModelPickContext context;
  QUndoStack undo;
};

double distanceToScan(const Point3d& p) {
  return std::abs(phantom::distanceToScanSurface({p[0], p[1], p[2]}));
}

// Each pick is a step of undo, told in the words of its kind.
TEST(DesignPicks, EachKindOfElementLiesOnTheScan) {
  PickedDesign design;
  std::vector<QString> told;
  // Reads the newest step on the stack. After a row of picks that is the step of the last contact
  // point, so each kind is heard once.
  const auto lastStep = [&] { told.push_back(design.undo.text(design.undo.count() - 1)); };
  design.begin(Clamp);
  EXPECT_EQ(design.pick(design.at(44, 0)), PickOutcome::Added);
  lastStep();
  design.begin(BuccalWire);
  for (const int fdi : {45, 44, 43, 33, 34}) design.pick(design.at(fdi, 1));
  lastStep();
  design.begin(LingualWire);
  for (const int fdi : {45, 43, 33}) design.pick(design.at(fdi, -1));
  lastStep();
  design.begin(Bridge);
  for (const int fdi : {35, 37}) design.pick(design.at(fdi, 1, -1));
  lastStep();
  design.begin(MucosaSupport);
  for (const int fdi : {47, 44, 42}) design.pick(design.at(fdi, -1, -6));
  lastStep();
  // Closes the mucosal support, which no further begin() would do.
  design.stent.commitCurrentElement();
  EXPECT_THAT(told, testing::ElementsAre("the adding of the clamp.",
                                         "the insertion of the buccal wire contact point.",
                                         "the insertion of the oral wire contact point.",
                                         "the insertion of the arch contact point.",
                                         "the insertion of the mucosal support contact point."));

  const struct {
    int kind;
    int points;
  } expected[] = {{Clamp, 4}, {BuccalWire, 5}, {LingualWire, 3}, {Bridge, 2}, {MucosaSupport, 3}};
  // One pick makes a whole clamp of four points; the other kinds have one point for each pick. The
  // points are read back from the document's nodes, and each has to lie within 0.1 of the
  // phantom's surface, whatever the pick was.
  for (const auto& [kind, count] : expected) {
    const tinyxml2::XMLElement* node = design.stent.findElementNode(kind, 0);
    ASSERT_NE(node, nullptr) << kind;
    EXPECT_EQ(countDesignPoints(node), count) << kind;
    std::vector<DesignPoint> points;
    design.stent.readPoints(node, points);
    for (const DesignPoint& point : points) {
      EXPECT_LT(distanceToScan(point.worldPosition), 0.1) << kind;
    }
  }
  EXPECT_TRUE(design.host.messages.empty());
}

TEST(DesignPicks, WireContactPointsGoInTheirOrderAlongTheArch) {
  PickedDesign design;
  design.begin(BuccalWire);
  // Picked out of order on purpose; along the arch the teeth follow as 45, 44, 43, 33, 34.
  for (const int fdi : {45, 33, 43, 34, 44}) design.pick(design.at(fdi, 1));
  std::vector<double> along;
  for (const DesignPoint& p : design.stent.getCurrentPoints()) {
    along.push_back(phantom::toArch(p.worldPosition[0], p.worldPosition[1]).along);
  }
  ASSERT_EQ(along.size(), 5U);
  // The wire may run from either end, so both directions count as sorted.
  EXPECT_TRUE(std::ranges::is_sorted(along) || std::ranges::is_sorted(along, std::greater<>()));
}

TEST(DesignPicks, UndoAndRedoGiveBackTheDesignOfEachStep) {
  PickedDesign design;
  // The text before any pick comes first, so texts[i] is the design after i steps. Undoing step 4
  // has to give texts[3], and redoing it texts[4] again.
  std::vector<QByteArray> texts{design.stent.writeDesignText()};
  const auto step = [&] { texts.push_back(design.stent.writeDesignText()); };
  design.begin(Clamp);
  design.pick(design.at(44, 0));
  step();
  design.begin(BuccalWire);
  for (const int fdi : {45, 44, 43}) {
    design.pick(design.at(fdi, 1));
    step();
  }
  // One step for the clamp and one for each of three contact points; beginning an element adds
  // none.
  ASSERT_EQ(design.undo.count(), 4);
  for (int i = design.undo.count(); i > 0; --i) {
    design.undo.undo();
    EXPECT_EQ(design.stent.writeDesignText(), texts[i - 1]) << i;
  }
  for (int i = 1; i <= 4; ++i) {
    design.undo.redo();
    EXPECT_EQ(design.stent.writeDesignText(), texts[i]) << i;
  }
}

TEST(DesignPicks, UndoingADeletionGivesBackTheElementsOwnRadiiAndHeight) {
  PickedDesign design;
  design.begin(MucosaSupport);
  for (const int fdi : {47, 44, 42}) design.pick(design.at(fdi, -1, -6));
  // Set straight on the design and not through the stack, so undo can bring these values back only
  // if the deletions kept them.
  ASSERT_TRUE(design.stent.setFootRadius(1.35));
  ASSERT_TRUE(design.stent.setHeight(2.7));
  const QByteArray before = design.stent.writeDesignText();
  // Two deletions are stacked, one through the current point and one of the whole element, and
  // both are undone in reverse. The written text has to match to the byte, radii and height
  // included.
  design.undo.push(new UndoStentOp(
      design.stent, [](oxaStent& stent) { return stent.deleteCurrentPointOrElement(); }, "delete"));
  design.stent.setCurrentElement(0);
  design.undo.push(new UndoStentOp(
      design.stent,
      [](oxaStent& stent) {
        stent.setCurrentElement(0);
        stent.removeElement(0);
        return true;
      },
      "delete"));
  EXPECT_EQ(design.stent.findElementNode(MucosaSupport, 0), nullptr);
  design.undo.undo();
  design.undo.undo();
  EXPECT_EQ(design.stent.writeDesignText(), before);
  design.stent.setCurrentElement(0);
  EXPECT_DOUBLE_EQ(design.stent.getFootRadius(), 1.35);
  EXPECT_DOUBLE_EQ(design.stent.getHeight(), 2.7);
}

TEST(DesignPicks, LimitsRefuseTheNextPointWithTheirMessage) {
  const struct {
    int kind;
    int limit;
    const char* message;
  } cases[] = {
      {BuccalWire, kMaxWirePoints,
       "it is not possible to use more than 28 contact points for the "
       "wire."},
      {MucosaSupport, kMaxMucosaPoints,
       "it is not possible to use more than 73 points for a mucosal support."},
  };
  for (const auto& c : cases) {
    PickedDesign design;
    design.begin(c.kind);
    for (int i = 0; i < c.limit; ++i) {
      // Fills the element directly, past the pick handling, with an index that starts at -1 for
      // the first point. All points may share one place, as it is the number that counts.
      design.stent.insertElementPoint(design.at(44, 1), i - 1);
    }
    // The pick just beyond the limit, for a wire the 29th: it has to be refused with its message
    // and leave the number of points as it was.
    EXPECT_EQ(design.pick(design.at(43, 1)), PickOutcome::Refused) << c.kind;
    EXPECT_THAT(design.host.messages, testing::ElementsAre(c.message));
    EXPECT_EQ(std::ssize(design.stent.getCurrentPoints()), c.limit);
  }

  PickedDesign clamps;
  for (int i = 0; i < kMaxClamps; ++i) {
    clamps.begin(Clamp);
    // Clamps on one and the same tooth are accepted, so tooth 44 serves for all of them; the
    // refusal on tooth 45 below is due to the number alone.
    ASSERT_EQ(clamps.pick(clamps.at(44, 0)), PickOutcome::Added);
  }
  clamps.begin(Clamp);
  EXPECT_EQ(clamps.pick(clamps.at(45, 0)), PickOutcome::Refused);
  EXPECT_THAT(clamps.host.messages,
              testing::ElementsAre(
                  "It is not possible to create more than 12 clamps in a single template"));
  EXPECT_EQ(clamps.stent.countElementsOfType(Clamp), kMaxClamps);

  // The last of 32 arches takes no third point, which would begin the 33rd.
  PickedDesign arches;
  for (int i = 0; i < kMaxArches; ++i) {
    arches.begin(Bridge);
    arches.stent.insertElementPoint(arches.at(44, 1), -1);
    // Two points fill an arch, and the commit closes it so that the next round starts another.
    arches.stent.insertElementPoint(arches.at(43, 1), 0);
    arches.stent.commitCurrentElement();
  }
  ASSERT_EQ(arches.stent.countElementsOfType(Bridge), kMaxArches);
  arches.stent.selectElement(Bridge, false, false);
  // Makes the last arch current again, so the pick below is aimed at a full arch and not at a new
  // element.
  arches.stent.setCurrentElement(static_cast<int>(arches.stent.elements().size()) - 1);
  ASSERT_EQ(arches.stent.getCurrentPoints().size(), 2U);
  EXPECT_EQ(arches.pick(arches.at(42, 1)), PickOutcome::Refused);
  EXPECT_THAT(arches.host.messages,
              testing::ElementsAre("it is not possible to create more than 32 arches."));
  EXPECT_EQ(arches.stent.countElementsOfType(Bridge), kMaxArches);
}

TEST(DesignPicks, AClampOnASteepFlankOrFarFromTheArchIsRefused) {
  PickedDesign design;
  design.begin(Clamp);
  // A point on the cheek side of the tooth, where the surface stands too steep for a clamp.
  EXPECT_EQ(design.pick(design.at(44, 1)), PickOutcome::Refused);
  DesignPoint far = design.at(44, 0);
  // Only the world position moves; the normal stays that of the cusp, so the slope passes and the
  // distance decides.
  far.worldPosition[1] -= 30;
  EXPECT_EQ(design.pick(far), PickOutcome::Refused);
  EXPECT_THAT(
      design.host.messages,
      testing::ElementsAre("The picked position has too much slope. Please pick again.",
                           "Pick is too far from bite spline. Please click closer to bite spline"));
  EXPECT_EQ(design.stent.countElementsOfType(Clamp), 0);
}

TEST(DesignPicks, AClampIsRefusedWhereTheSurfaceLeansMoreThanFiftyDegreesFromUp) {
  // Angles of the pick's normal from the working direction: either sign and either face count.
  const struct {
    double degrees;
    bool placed;
  } cases[] = {{0, true},   {49, true},   {-49, true},  {131, true},
               {51, false}, {-51, false}, {129, false}, {90, false}};
  for (const auto& c : cases) {
    PickedDesign design;
    // Fixes the direction the angles are measured from, so the normals built below lean by exactly
    // the degrees in the table.
    ASSERT_TRUE(design.stent.setWorkingDirection(Vec3d{0, 0, 1}, false));
    design.begin(Clamp);
    DesignPoint pick = design.at(44, 0);
    const double a = c.degrees * std::numbers::pi / 180;
    // The size of the cosine decides, not its sign: 131 degrees gives the same 0.656 as 49 and is
    // placed, 129 gives 0.629 as 51 does and is refused. The limit at 50 degrees is 0.643.
    pick.worldNormal = pick.objectNormal = Vec3d{std::sin(a), 0, std::cos(a)};
    std::ostringstream diagnostics;
    // The log is caught for the pick alone. The former stream has to be put back before the local
    // one ends with this round, or later output would go to a destroyed stream.
    std::ostream& former = logfile::setDiagnosticStream(diagnostics);
    const PickOutcome outcome = design.pick(pick);
    logfile::setDiagnosticStream(former);
    EXPECT_EQ(outcome, c.placed ? PickOutcome::Added : PickOutcome::Refused) << c.degrees;
    EXPECT_EQ(diagnostics.str().find("invalid pick (too steep)\n") != std::string::npos, !c.placed)
        << c.degrees;
    EXPECT_EQ(design.stent.countElementsOfType(Clamp), c.placed ? 1 : 0) << c.degrees;
  }
}

TEST(DesignPicks, AClampSeatsOnTheScanThatIsThereNow) {
  PickedDesign design;
  design.begin(Clamp);
  design.pick(design.at(44, 0));
  // The scan is replaced by one that lies lower; the next clamp must seat on that one.
  phantom::ScanOptions options;
  options.scanToVolume = phantom::Pose{};
  options.scanToVolume.translation = {0, 0, 1.5};
  options.triangles = 20'000;
  const auto lowered = std::make_shared<CFlatMesh>(test::meshOf(phantom::makeScan(options)));
  // Taken before the model is swapped, since at() reads whichever model the context holds at that
  // moment.
  const double before = design.at(34, 0).worldPosition[2];
  design.context.model = lowered;
  const DesignPoint pick = design.at(34, 0);
  // Measured from the two picks rather than taken from the pose, so the test does not depend on
  // the direction in which the pose moves the scan. The check below makes sure that the scans lie
  // clearly apart.
  const double shift = pick.worldPosition[2] - before;
  ASSERT_GT(std::abs(shift), 1.0);
  design.begin(Clamp);
  design.pick(pick);
  // The second clamp, after the one on tooth 44 seated on the first scan.
  const StentElement* clamp = design.stent.findElementByType("Clamp-2");
  ASSERT_NE(clamp, nullptr);
  ASSERT_EQ(clamp->points.size(), 4U);
  for (const DesignPoint& point : clamp->points) {
    Point3d raised = point.objectPosition;
    // Takes the shift back out, because the distance is measured to the phantom's surface in its
    // first place. A clamp still seated on the old scan would end up off that surface here.
    raised[2] -= shift;
    EXPECT_LT(distanceToScan(raised), 0.1);
  }
}

TEST(DesignPicks, ADraggedPointIsFoundByItsObjectAndMovesInTheDesign) {
  PickedDesign design;
  design.begin(BuccalWire);
  for (const int fdi : {44, 43, 33, 34}) design.pick(design.at(fdi, 1));
  design.stent.commitCurrentElement();
  // A copy, so it keeps the old place after the move and can show that nothing is found there any
  // more.
  DesignPoint from = design.stent.findElementByType("BuccalWire-1")->points[1];
  const DesignPoint to = design.at(42, 1);

  // Picks on one object 0.03 apart are the same point, 0.04 apart or on another object they are
  // not.
  DesignPoint near = from;
  int position = -1;
  near.objectPosition[0] += 0.03;
  EXPECT_NE(design.stent.findElementPoint(near, &position), nullptr);
  EXPECT_EQ(position, 1);
  near.objectPosition[0] += 0.01;
  EXPECT_EQ(design.stent.findElementPoint(near, &position), nullptr);
  near = from;
  near.object = ON_CreateUuid();
  EXPECT_EQ(design.stent.findElementPoint(near, &position), nullptr);

  ASSERT_TRUE(design.stent.moveElementPoint(from, to));
  std::vector<DesignPoint> stored;
  // Read from the document's node, to show that the move reached the stored design and not just
  // the element in hand.
  design.stent.readPoints(design.stent.findElementNode(BuccalWire, 0), stored);
  ASSERT_EQ(stored.size(), 4U);
  EXPECT_LT((stored[1].worldPosition - to.worldPosition).length(), 1e-9);
  EXPECT_EQ(design.stent.currentPointPosition(), 1);
  EXPECT_FALSE(design.stent.moveElementPoint(from, to));  // nothing is there any more
}

TEST(DesignPicks, APickOnTheCurrentArchGoesIntoItsNearestSegment) {
  const auto point = [](double x) {
    return DesignPoint{ON_nil_uuid, {x, 0, 0}, {0, 0, 1}, {x, 0, 0}, {0, 0, 1}, false};
  };
  const std::vector<DesignPoint> arch{point(0), point(10), point(20), point(30)};
  DesignPoint pick = point(24);
  pick.worldPosition[1] = 2;
  // The pick at (24, 2) has its foot at x = 24, within the segment from 20 to 30, whose index is
  // 2.
  EXPECT_EQ(nearestSegmentIndex(arch, pick), 2);
  pick.worldPosition[0] = -5;  // beyond the ends no segment has its foot
  EXPECT_EQ(nearestSegmentIndex(arch, pick), 0);
  // A single point forms no segment at all, and the index is still 0.
  EXPECT_EQ(nearestSegmentIndex({point(0)}, pick), 0);
}

}  // namespace
