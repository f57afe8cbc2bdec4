/*
 * Computes templates from designs of a phantom jaw, mostly spoiled in one respect, and checks
 * which outcome comes back. A fault that prevents a usable template must give a status and a
 * message but no mesh, while a lesser one leaves the template built and adds a warning. The
 * designs are values that a test may alter freely, but they share one scan mesh, which has to be
 * copied before its vertices are changed. The last test takes a design through the stent's text
 * and back and compares the volumes of the templates computed on either side.
 */
#include <gmock/gmock.h>

#include <tinyxml2.h>

#include <limits>

#include "casefile/objects/poly_data.h"
#include "guide/compute/guide_computation.h"
#include "guide/design/design_values.h"
#include "guide/stent.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/guide/phantom_design.h"
#include "tests/guide/stand_in_host.h"

namespace {

using testing::HasSubstr;

// Cancels at a repeatable point and not by time: the computation reports its progress here, and
// the answer depends on the last value reported. CancelAt(3) lets it run on while that value is
// below 3 and stops it from 3 on.
class CancelAt : public GuideObserver {
 public:
  explicit CancelAt(int value) : m_value(value) {}
  void setProgressValue(int value) override { m_reached = value; }
  bool isCancelled() const override { return m_reached >= m_value; }

 private:
  int m_value;
  // Starts below the smallest step used, 1, so that no computation counts as cancelled before it
  // has reported progress.
  int m_reached = 0;
};

// Made on the first call and then kept for the other tests. The pointer is const but the mesh is
// not, so writing through it would change the scan for the tests that follow.
const std::shared_ptr<CFlatMesh>& sharedScan() {
  static const std::shared_ptr<CFlatMesh> scan = test::phantomScan();
  return scan;
}

// The words need only occur somewhere in the message, so its remaining text may change without
// breaking the tests.
void expectNoTemplate(const GuideResult& result, GuideStatus status, const char* words) {
  EXPECT_EQ(result.status, status);
  EXPECT_FALSE(result.templateMesh);
  EXPECT_FALSE(result.reductionGuide);
  EXPECT_THAT(result.message.toStdString(), HasSubstr(words));
}

TEST(GuideOutcomes, NoWireCancelAndFailuresGiveNoTemplateButTheReason) {
  GuideSnapshot noWire = test::phantomDesign(sharedScan());
  std::erase_if(noWire.elements, [](const GuideElementSnapshot& e) {
    return e.kind == BuccalWire || e.kind == LingualWire;
  });
  GuideObserver quiet;
  expectNoTemplate(computeGuideMesh(noWire, quiet), GuideStatus::noWire,
                   "lingual or a buccal wire");

  GuideSnapshot oneWirePoint = test::phantomDesign(sharedScan(), {.clamp = false, .arch = false});
  // The wires are still there but have one point each, which makes no curve; this must count as
  // having no wire.
  for (GuideElementSnapshot& e : oneWirePoint.elements) e.points.resize(1);
  expectNoTemplate(computeGuideMesh(oneWirePoint, quiet), GuideStatus::noWire, "wire");

  const GuideSnapshot design = test::phantomDesign(sharedScan());
  // Stops at several stages. If the progress never reached one of these values, the computation
  // would run to its end and the check of the status would fail.
  for (int step : {1, 3, 6, 9}) {
    CancelAt cancel(step);
    expectNoTemplate(computeGuideMesh(design, cancel), GuideStatus::cancelled, "cancelled");
  }

  GuideSnapshot noScan = design;
  // Lets go of this copy's pointer only; the design used below keeps its scan.
  noScan.scan.reset();
  expectNoTemplate(computeGuideMesh(noScan, quiet), GuideStatus::noScan, "model scan");

  // A sleeve whose kit needs a definition that it lacks cannot be seated.
  GuideSnapshot badSleeve = design;
  // The text breaks off after a comma with its braces open, so it cannot be read as JSON.
  test::implantOf(badSleeve, 36).sleeve.definition = "{\"Sleeve\": {\"holeR\": 2.5,";
  test::implantOf(badSleeve, 36).sleeve.sleeveName = "Listed sleeve";
  expectNoTemplate(computeGuideMesh(badSleeve, quiet), GuideStatus::failed, "tooth 36");
}

// A boolean that fails must end the computation, not leave out what it could not add.
TEST(GuideOutcomes, FailingBooleanGivesNoTemplateButTheReason) {
  // Without implants, no sleeve can be the cause of the failure.
  GuideSnapshot design = test::phantomDesign(sharedScan(), {.implants = false});
  // A copy of the mesh, not of the pointer, as the shared scan must stay whole.
  auto broken = std::make_shared<CFlatMesh>(*sharedScan());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int vertex = 0; vertex < broken->getNumberOfVertices(); vertex += 7) {
    broken->setVertex(vertex, Point3f(nan, nan, nan));
  }
  design.scan = broken;
  GuideObserver quiet;
  expectNoTemplate(computeGuideMesh(design, quiet), GuideStatus::failed, "could not be built");
}

// An element that cannot be made must not simply be missing from the template.
TEST(GuideOutcomes, AnElementThatCannotBeMadeIsNamed) {
  GuideSnapshot design = test::phantomDesign(sharedScan(), {.implants = false});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (GuideElementSnapshot& element : design.elements) {
    // The number of points stays as it was, so the clamp looks complete until its shape is
    // calculated.
    if (element.kind == Clamp) element.points[1].position = Vec3d{nan, nan, nan};
  }
  GuideObserver quiet;
  expectNoTemplate(computeGuideMesh(design, quiet), GuideStatus::failed, "Clamp-1");
}

// The template keeps its largest part, and a support that hangs on nothing else would be lost.
TEST(GuideOutcomes, ASleeveSupportLeftOutIsNamed) {
  GuideSnapshot design = test::phantomDesign(sharedScan(), {.clamp = false});
  // Entry 11 of the placement is its shift in z.
  test::implantOf(design, 36).placement[11] += 20;  // high above the teeth, in the air
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  std::string warnings;
  // Joined into one text, so that the search finds the sentence whichever warning holds it.
  for (const QString& warning : result.warnings) warnings += warning.toStdString() + "\n";
  EXPECT_THAT(warnings, HasSubstr("Nothing of the design reaches the sleeve support of tooth 36, "
                                  "which was left out"));
  // The plans are to say it of that implant, and of no other.
  EXPECT_EQ(result.sleevesLeftOut, std::vector<int>{36});

  // Without a single sleeve the template guides no drill: it is no product to lock and print.
  for (GuideImplantSnapshot& implant : design.implants) implant.placement[11] += 20;
  // The support of 36 is now 40 up in all and the others 20. What was a warning while other
  // sleeves remained becomes a failure once none is left.
  expectNoTemplate(computeGuideMesh(design, quiet), GuideStatus::failed, "no sleeve support");
}

/// The case as the design sees it: the scan is one object at its place.
class ScanHost final : public test::StandInHost {
 public:
  // A fixed id, by which the stored points refer to the scan. No mesh is set on this object;
  // volumeOf hands the computation its mesh separately.
  ScanHost() { scan.setUuidFromString("0b7c1a52-3f2e-4b8e-9d61-4c2a7e5f9a10"); }
  QString getUserName() const override { return "Dr. Test"; }
  std::optional<ON_UUID> getModelUuid() const override { return scan.ModelObjectId(); }
  const ON_Object* findObjectByUuid(const ON_UUID& id) const override {
    return id == scan.ModelObjectId() ? &scan : nullptr;
  }

  oxaPolyData scan;
};

void storeElement(oxaStent& stent, const GuideElementSnapshot& element, const ON_UUID& scan) {
  std::vector<DesignPoint> points;
  for (const GuidePoint& point : element.points) {
    const Point3d at(point.position);
    const Vec3d normal = point.normal.value_or(Vec3d{});
    // The same position and normal serve for the scan's frame and for space, which agree as long
    // as the scan is not moved. A free point lies on no object and gets the nil id.
    points.push_back({point.free ? ON_nil_uuid : scan, at, normal, at, normal});
  }
  const std::string name = element.name;
  tinyxml2::XMLElement* group = stent.ensureGroupNode(element.kind);
  // A tinyxml2 node belongs to the document that made it and can be inserted only there, so the
  // group's own document has to create it.
  tinyxml2::XMLElement* node = group->GetDocument()->NewElement(name.c_str());
  group->InsertEndChild(node);
  writeDesignPoints(node, points);
  setNumberChild(node, "FootRadius", element.parameters.footRadius);
  setNumberChild(node, "TubeRadius", element.parameters.tubeRadius);
}

double volumeOf(oxaStent& stent) {
  GuideCaseFacts facts;
  facts.scan = sharedScan();
  facts.caseId = "T-1";
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(takeGuideSnapshot(stent, facts), quiet);
  EXPECT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  // Without a mesh the volume is 0 and the caller goes on: the ASSERT macros cannot be used in a
  // function that returns a value.
  return result.templateMesh ? meshVolume(*result.templateMesh) : 0;
}

// A template of a design without implants may be built, but it is not to pass for one that guides.
TEST(GuideOutcomes, ATemplateWithoutImplantsSaysThatItHasNoBore) {
  const GuideSnapshot design =
      test::phantomDesign(sharedScan(), {.clamp = false, .implants = false});
  GuideObserver quiet;
  const GuideResult result = computeGuideMesh(design, quiet);
  ASSERT_EQ(result.status, GuideStatus::built) << result.message.toStdString();
  std::string warnings;
  for (const QString& warning : result.warnings) warnings += warning.toStdString() + "\n";
  EXPECT_THAT(warnings, HasSubstr("The template has no bore: this version has no implants."));
}

TEST(GuideOutcomes, DesignTextRoundTripsToTheSameTemplate) {
  // Declared before the stents, which are given its address, so that it is destroyed after them.
  ScanHost host;
  oxaStent stent;
  stent.setHost(&host);
  const GuideSnapshot design =
      test::phantomDesign(sharedScan(), {.wireHeight = -3, .implants = false});
  for (const GuideElementSnapshot& element : design.elements) {
    storeElement(stent, element, host.scan.ModelObjectId());
  }
  // Measured on the stored design and not on the snapshot, so parameters that storeElement does
  // not write cannot make the two volumes differ.
  const double volume = volumeOf(stent);
  // Keeps two failed computations, each with volume 0, from passing as equal.
  EXPECT_GT(volume, 100);

  oxaStent read;
  read.setHost(&host);
  ASSERT_TRUE(read.readDesignText(stent.writeDesignText()));
  ASSERT_TRUE(read.parseDesign());
  EXPECT_EQ(read.elements().size(), design.elements.size());
  // Equal to within a few units in the last place, so the text must not round the coordinates
  // noticeably, and the same design must compute to the same template each time.
  EXPECT_DOUBLE_EQ(volumeOf(read), volume);
}

}  // namespace
