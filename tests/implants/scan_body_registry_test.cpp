#include <gmock/gmock.h>

#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <optional>

#include <functional>
#include <numbers>
#include <sstream>

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "catalogue/database/database.h"
#include "implants/scanbodies/generic_scan_body.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "implants/scanbodies/scan_body_seat.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/implants/implant_fixture.h"
#include "tests/support/comma_locale.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/thread_starts.h"

namespace {

using testing::ElementsAre;

/// The sample catalogue's scan bodies.
class ScanBodyRegistry : public ImplantTest {
 protected:
  ScanBodyRegistry() { environment.scanBodies = &registry; }

  std::vector<std::string> namesOf(const oxaImplant& implant) {
    const auto names = registry.getScanBodyNames(implant);
    return {names.begin(), names.end()};
  }

  oxaScanBodyRegistry registry{catalogue.implants, catalogue.scanbodies};
};

TEST_F(ScanBodyRegistry, TheDefaultComesFirstAndTheListsFollowTheMakersBodies) {
  auto straight = planned("SMP-ST-40-100");
  EXPECT_THAT(namesOf(*straight), ElementsAre("SMP-SB-IMPLANT"));
  straight->setOrderCodeAbutment("SMP-AB-STRAIGHT");
  EXPECT_THAT(namesOf(*straight), ElementsAre("SMP-SB-IMPLANT", "SMP-SB-ABUTMENT"));
  const auto chosen = registry.getScanBodyForImplant(*straight);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->getName(), "SMP-SB-IMPLANT");
  EXPECT_FALSE(chosen->isForAbutment());
  EXPECT_TRUE(registry.findScanBodies(*straight).back()->isForAbutment());

  // Without a default, the first of the list.
  auto tapered = planned("SMP-TP-40-100");
  EXPECT_EQ(registry.getScanBodyForImplant(*tapered)->getName(), "SMP-SB-IMPLANT");
  auto unknown = unlisted({"Nobody", "None", 4, 10});
  EXPECT_EQ(registry.getScanBodyForImplant(*unknown), nullptr);
}

TEST_F(ScanBodyRegistry, QueriesHandOutTheSameBodiesAndKeepThemAlive) {
  auto implant = planned("SMP-ST-40-100");
  const auto first = registry.getScanBodyForImplant(*implant);
  for (int k = 0; k < 3; ++k) registry.getScanBodyNames(*implant);
  EXPECT_EQ(registry.getScanBodyForImplant(*implant), first);
  EXPECT_EQ(registry.findScanBodies(*implant).front(), first);
  EXPECT_TRUE(first->hasModel());
  EXPECT_GT(first->getPolyData()->GetNumberOfPolys(), 0);
  // The catalogue wins over a maker's body of the same name.
  EXPECT_NE(dynamic_cast<const zarn::GenericScanbody*>(
                registry.getScanBodyByName("SMP-SB-IMPLANT", "").get()),
            nullptr);
}

TEST_F(ScanBodyRegistry, AnImplantKeepsItsBodyByNameAndLosesOneThatNoLongerFits) {
  auto implant = planned("SMP-ST-40-100");
  implant->updateScanBody(true);
  ASSERT_TRUE(implant->getScanBody());
  EXPECT_EQ(implant->getScanBodyID(), "SMP-SB-IMPLANT");
  EXPECT_FALSE(registry.setImplantScanBodyID(*implant, "SMP-SB-IMPLANT"));
  EXPECT_FALSE(implant->setScanBodyByName("SMP-SB-ABUTMENT"))
      << "does not fit without the abutment";
  implant->setOrderCodeAbutment("SMP-AB-STRAIGHT");
  EXPECT_TRUE(implant->setScanBodyByName("SMP-SB-ABUTMENT"));
  EXPECT_EQ(implant->getScanBodyID(), "SMP-SB-ABUTMENT");

  // A reopened implant has the name alone, and gets that body back.
  oxaImplant reopened(3, 6);
  reopened = *implant;
  EXPECT_FALSE(reopened.getScanBody());
  reopened.updateScanBody(true);
  ASSERT_TRUE(reopened.getScanBody());
  EXPECT_EQ(reopened.getScanBody()->getName(), "SMP-SB-ABUTMENT");

  EXPECT_TRUE(registry.setImplantScanBodyID(*implant, "No Scanbody"));
  EXPECT_FALSE(implant->getScanBody());
  auto foreign = unlisted({"Nobody", "None", 4, 10});
  foreign->setScanBody(registry.getScanBodyForImplant(*implant));
  foreign->updateScanBody(true);
  EXPECT_FALSE(foreign->getScanBody());
}

TEST_F(ScanBodyRegistry, TheOralBuccalReferenceIsThreeNumbersInAText) {
  const CommaLocale comma;
  EXPECT_TRUE(zarn::readOralBuccal(R"({"oral_buccal": "1 0 0"})"));
  EXPECT_EQ(zarn::readOralBuccal(R"({"oral_buccal": " 0.5 -1 0 more"})")->x, 0.5);
  for (const char* text : {R"({"oral_buccal": "1,0,0"})", R"({"oral_buccal": [1, 0, 0]})",
                           R"({"oral_buccal": "1 0"})", "", "not json"}) {
    EXPECT_FALSE(zarn::readOralBuccal(text)) << text;
  }
}

TEST_F(ScanBodyRegistry, TheCataloguePlacesItsBodyOnTheTopTurnedToTheCheek) {
  environment.archDirectionsAt = [](const ON_3dPoint&) {
    return ArchDirections{ON_3dVector(0, 1, 0), ON_3dVector(1, 0, 0)};
  };
  auto implant = planned("SMP-TP-40-100");
  const ON_Xform placement = registry.getScanBodyForImplant(*implant)->computePlacement(*implant);
  // The reference +x turns to the cheek at +y by whole sixths of the hex: 90 degrees lies midway
  // between two of them, and a tie goes up.
  EXPECT_NEAR(std::atan2(placement[1][0], placement[0][0]) * 180 / std::numbers::pi, 120, 1e-9);
  EXPECT_NEAR(placement[2][3], 0, 1e-12);
  // A relation's transformation holds over the body's own.
  auto spaced = planned("SMP-TP-50-150");
  EXPECT_NEAR(registry.getScanBodyForImplant(*spaced)->computePlacement(*spaced)[2][3], 0.5, 1e-12);
}

// A body on the implant itself sits there whatever abutment is planned on it, and can be chosen by
// its name while the abutment has bodies of its own.
TEST_F(ScanBodyRegistry, AnImplantsOwnBodyKeepsItsPlaceAndItsNameUnderAnAbutment) {
  environment.archDirectionsAt = [](const ON_3dPoint&) {
    return ArchDirections{ON_3dVector(0, 1, 0), ON_3dVector(1, 0, 0)};
  };
  auto implant = planned("SMP-ST-40-100");
  const auto body = registry.getScanBodyForImplant(*implant);
  ASSERT_TRUE(body);
  const ON_Xform alone = body->computePlacement(*implant);
  EXPECT_FALSE(alone.IsIdentity()) << "turned to the cheek";
  implant->setOrderCodeAbutment("SMP-AB-STRAIGHT");
  EXPECT_EQ(registry.getScanBodyForImplant(*implant)->computePlacement(*implant), alone);
  ASSERT_TRUE(implant->setScanBodyByName("SMP-SB-ABUTMENT"));
  ASSERT_TRUE(implant->setScanBodyByName("SMP-SB-IMPLANT"));
  ASSERT_TRUE(implant->getScanBody());
  EXPECT_EQ(implant->getScanBody()->getName(), "SMP-SB-IMPLANT");
  EXPECT_EQ(implant->getScanBody()->computePlacement(*implant), alone);
}

// Where the system can start no thread, a scan body's mesh is read when it is first asked for, and
// comes out as beside the window's thread; a resource that is missing still gives none.
TEST(ScanBodyModel, AMeshIsReadWhereNoThreadCanStart) {
  std::ostringstream box;
  ASSERT_TRUE(test::boxMesh({0, 0, 0}, {1, 2, 3}).writePolStream(box));
  const struct {
    const char* what;
    std::function<void(oxaScanBodyModel&)> load;
    int polygons;
  } cases[] = {
      {"bytes", [&](oxaScanBodyModel& model) { model.loadFromPolData(box.str()); }, 12},
      {"a missing resource",
       [](oxaScanBodyModel& model) { model.loadFromResource("none.pol", "nowhere"); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    oxaScanBodyModel model;
    {
      const test::NoThreadStarts none;
      ASSERT_NO_THROW(c.load(model));
      EXPECT_GT(none.refused(), 0);
    }
    const CFlatMesh* mesh = model.getMesh();
    EXPECT_EQ(mesh ? mesh->getNumberOfPolygons() : 0, c.polygons);
  }
}

/// Seats on abutments: synthetic ones through the implant's axis text, and the sample's.
class ScanBodySeat : public ScanBodyRegistry {
 protected:
  static std::string polBytes(const CFlatMesh& mesh) {
    std::ostringstream bytes;
    mesh.writePolStream(bytes);
    return std::move(bytes).str();
  }
};

TEST_F(ScanBodySeat, TheSeatFollowsTheAbutmentsAxisFromWhereItMeetsTheImplants) {
  // An axis from (dx, 0, h), tilted about y: an abutment nearly straight is seated level with its
  // start, where a crossing far below would put the body into the implant (17 mm at 1 degree and
  // 0.3 mm); a tilted one where the axes cross.
  struct Case {
    double degrees, dx, h;
    ON_3dPoint seat;
  };
  const double crossing10 = 2 - 0.3 / std::tan(10 * std::numbers::pi / 180);
  const Case cases[] = {
      {0, 0.3, 2, {0, 0, 2}},
      {0, 0, 2, {0, 0, 2}},
      {1, 0.3, 2, {0, 0, 2}},
      {1, -0.3, 2, {0, 0, 2}},
      {4.9, 0.3, 2, {0, 0, 2}},
      {179, 0.3, 2, {0, 0, 2}},
      {5.1, 0, 2, {0, 0, 2}},
      {10, 0.3, 2, {0, 0, crossing10}},
      {17, 0, 1.5, {0, 0, 1.5}},
      {17,
       2 * std::sin(17 * std::numbers::pi / 180),
       1.5 + 2 * std::cos(17 * std::numbers::pi / 180),
       {0, 0, 1.5}},
  };
  auto implant = unlisted({"Nobody", "None", 4, 10});
  for (const Case& c : cases) {
    const double tilt = c.degrees * std::numbers::pi / 180;
    const ON_3dPoint start(c.dx, 0, c.h);
    const ON_3dPoint end = start + 8 * ON_3dVector(std::sin(tilt), 0, std::cos(tilt));
    std::ostringstream axis;
    axis.precision(17);
    axis << start.x << ' ' << start.y << ' ' << start.z << ' ' << end.x << ' ' << end.y << ' '
         << end.z;
    implant->setAbutmentAxisText(axis.str());
    const ON_Xform seat = matchOrderCodePatterns(nullptr, *implant, false);
    const ON_3dPoint origin = seat * ON_3dPoint(0, 0, 0);
    EXPECT_LT(origin.DistanceTo(c.seat), 1e-9) << c.degrees << " degrees, " << c.dx << " beside";
    // The body follows the abutment's own tilt.
    const ON_3dVector up = seat * ON_3dVector(0, 0, 1);
    EXPECT_NEAR(up.x, std::sin(tilt), 1e-9) << c.degrees;
    EXPECT_NEAR(up.z, std::cos(tilt), 1e-9) << c.degrees;
  }

  implant->setAbutmentAxisText("");
  EXPECT_EQ(matchOrderCodePatterns(nullptr, *implant, true), ON_Xform::Identity());

  const C3DTransformation down = transformationFromAxis(Vector(0, 0, -1), Vector(0, 0, 3));
  EXPECT_EQ(down.rotateVector(Vector(1, 0, 0)).toVertex(), Vec3d(1, 0, 0));
  EXPECT_EQ(down.rotateVector(Vector(0, 1, 0)).toVertex(), Vec3d(0, -1, 0));
}

TEST_F(ScanBodySeat, TheCorrectionClosesTheGapOrTheOverlapToTheAbutmentsFace) {
  // A post up to z = 5 and a body whose seating face the axis puts 0.2 above or below it.
  const CFlatMesh post = test::cylinderMesh(1.5, 0, 5, 36);
  const auto shown = meshToPolyData(&post);
  environment.abutmentMeshOf = [&shown](const oxaImplant&) { return shown.Get(); };
  const CFlatMesh body = test::cylinderMesh(1.7, 0, 6, 36);
  auto implant = unlisted({"Nobody", "None", 4, 10});
  for (const double start : {5.2, 4.8}) {
    implant->setAbutmentAxisText("0 0 " + std::to_string(start) + " 0 0 9");
    EXPECT_NEAR(matchOrderCodePatterns(&body, *implant, true)[2][3], 5, 1e-6) << start;
    EXPECT_NEAR(matchOrderCodePatterns(&body, *implant, false)[2][3], start, 1e-6) << start;
  }
}

TEST_F(ScanBodySeat, TheSampleBodyTouchesTheSampleAbutmentAndDoesNotEnterIt) {
  auto implant = planned("SMP-ST-40-100");
  implant->setOrderCodeAbutment("SMP-AB-STRAIGHT");
  const auto geometry =
      catalogue.database->getAbutmentGeometry(implant->getCompany(), "SMP-AB-STRAIGHT");
  ASSERT_TRUE(geometry && geometry->model);
  implant->setAbutmentAxisText(geometry->axis);
  ASSERT_TRUE(implant->setScanBodyByName("SMP-SB-ABUTMENT"));
  const auto& body = implant->getScanBody();
  ASSERT_TRUE(body && body->hasModel());

  const ON_Xform placement = body->computePlacement(*implant);
  vtkNew<vtkImplicitPolyDataDistance> distance;
  distance->SetInput(geometry->model);
  double nearest = 1e9;
  const CFlatMesh* mesh = body->getMesh();
  for (const Point3f& vertex : mesh->vertices()) {
    const ON_3dPoint placed = placement * ON_3dPoint(vertex.x(), vertex.y(), vertex.z());
    const double point[3] = {placed.x, placed.y, placed.z};
    nearest = std::min(nearest, distance->EvaluateFunction(const_cast<double*>(point)));
  }
  EXPECT_NEAR(nearest, 0, 0.01) << "touches, and no vertex lies more than 0.01 mm inside";
  EXPECT_NEAR(placement[2][3], geometry->height, 0.01);

  // An abutment that a maker's rule seated higher keeps that seat in its axis; the body sits on it
  // there, also while its surface is not in the case.
  implant->setAbutmentHeightOffset(0.4);
  EXPECT_NEAR(body->computePlacement(*implant)[2][3], geometry->height + 0.4, 0.01);
}

// Both of the catalogue's forms of the axis text, in the implant's frame with the abutment's seat.
TEST_F(ScanBodySeat, TheAbutmentsAxisIsReadInBothFormsAndSeated) {
  struct Case {
    const char* company;
    const char* text;
    double lift;
    std::optional<std::pair<ON_3dPoint, ON_3dPoint>> axis;
  };
  using P = ON_3dPoint;
  const Case cases[] = {
      {"Nobody", "1 2 3 1 2 9", 0, std::pair{P(1, 2, 3), P(1, 2, 9)}},
      {"Nobody", "[1,2,3,\n 1,2,9]", 0, std::pair{P(1, 2, 3), P(1, 2, 9)}},
      {"Nobody", "1 2 3 1 2 9", 2, std::pair{P(1, 2, 5), P(1, 2, 11)}},
      // No length: the implant's own axis.
      {"Nobody", "4 4 4 4 4 4", 0, std::pair{P(0, 0, 0), P(0, 0, 1)}},
      // Its files point down: turned half about x, and up again where that points it down.
      {"Kastrel medical", "1 2 3 1 2 -1", 0, std::pair{P(1, -2, -3), P(1, -2, 1)}},
      {"Kastrel medical", "0 0 0 0 0 1", 0, std::pair{P(0, 0, 0), P(0, 0, 1)}},
      {"Nobody", "1 2 3 1 2", 0, std::nullopt},
      {"Nobody", "1 2 3 1 2 x", 0, std::nullopt},
      {"Nobody", "", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    auto implant = unlisted({c.company, "None", 4, 10});
    implant->setAbutmentAxisText(c.text);
    implant->setAbutmentHeightOffset(c.lift);
    const auto axis = implant->getAbutmentAxisPoints();
    ASSERT_EQ(axis.has_value(), c.axis.has_value()) << c.text;
    if (!axis) continue;
    EXPECT_LT(axis->first.DistanceTo(c.axis->first), 1e-12) << c.company << ' ' << c.text;
    EXPECT_LT(axis->second.DistanceTo(c.axis->second), 1e-12) << c.company << ' ' << c.text;
  }
}

}  // namespace
