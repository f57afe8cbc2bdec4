/*
 * Compares the sample catalogue's models with the measurements in its own rows, and builds a
 * second catalogue from the SQL in the guide. The fixture gives each test a scratch copy; open()
 * fills the repositories in `catalogue`, so it has to run before they are used, and a further
 * open() replaces them. Implants and sleeves then go through shapeOf(), which checks the bounding
 * box and hands back the mesh for a check of its volume.
 */
#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include <nlohmann/json.hpp>
#include <numbers>

#include "catalogue/pol_meshes.h"
#include "support/dental/surgical_kits.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/support/mesh_shapes.h"

namespace {

using testing::DoubleNear;
using testing::HasSubstr;
using testing::Pointwise;
using Sample = ScratchCatalogue;

/// Expects a model that fills the box about the z axis.
CFlatMesh shapeOf(const zarn::IModel3D& model, double radius, double bottom, double top) {
  // The same bytes go through two readers, one for calculation and one for display. The box is
  // checked on the display mesh, the volume on the one returned.
  const auto mesh = readPolMeshFromModel(&model);
  if (!mesh) throw std::runtime_error("The model cannot be read.");
  const auto display =
      readPolMeshFromBlob(QByteArray(model.getData().data(), model.getData().size()));
  // VTK returns a pointer to six numbers inside the mesh, ordered as minimum and maximum for x, y
  // and z. They are copied while `display` is alive.
  const double* bounds = display->GetBounds();
  EXPECT_THAT(std::vector(bounds, bounds + 6),
              Pointwise(DoubleNear(1e-5), {-radius, radius, -radius, radius, bottom, top}));
  return *mesh;
}

double cylinderVolume(double radius, double length) {
  return std::numbers::pi * radius * radius * length;
}

TEST_F(Sample, IsKnownByItsVersionAlsoUnderAnotherNameAndALabsNewerVersionIsNot) {
  // The copy lies under another name, as a lab might install it.
  EXPECT_TRUE(isSampleCatalogue(open()));
  // The new row is added beside the sample's own, which stays in the table. A catalogue is thus
  // not taken for the sample merely because its history contains that version.
  sql("INSERT INTO version_history VALUES ('Lab 2.0', strftime('%s', '2026-06-01'))");
  EXPECT_FALSE(isSampleCatalogue(open()));
}

TEST_F(Sample, EveryImplantHasTheShapeOfItsRowAndASleeveToPlanWith) {
  const auto codes = open().getOrderCodes(kSample, "");
  // Stops the test when codes are missing, since the loop below would pass without a single
  // implant.
  ASSERT_THAT(codes, testing::SizeIs(42));
  for (const QString& code : codes) {
    SCOPED_TRACE(code.toStdString());
    const auto implant = catalogue.implants->getByOrderCode(code.toStdString(), kSample);
    const double radius = implant->getDiameter() / 2;
    // The implant hangs below z = 0 and reaches down to minus its length. For a diameter of 4 and
    // a length of 10 the cylinder holds about 125.7, and 0.68 of that, about 85.5, is the expected
    // volume.
    const double length = implant->getLength();
    // Thread, socket and taper take some of the cylinder away.
    EXPECT_THAT(shapeOf(*implant->getModel(), radius, -length, 0),
                test::IsClosedSolidOfVolume(0.68 * cylinderVolume(radius, length), 0.25));

    const auto sleeve = implant->getDefaultSleeve();
    // The implant has to pass through the sleeve, so the hole must be wider than the implant.
    EXPECT_GT(sleeve->getInnerRadius(), radius);
    const auto drill = implant->getImplantSleeve(sleeve->getId())->getParametersAlgorithm(6);
    EXPECT_EQ(drill->getTableDistance(), 6);
    // The drill has to cover the sleeve, the distance and the implant: with a length of 10, a
    // distance of 6 and a sleeve 4 long that makes 20.
    EXPECT_EQ(drill->getDrillLength(), length + 6 + sleeve->getLength());
  }
}

TEST_F(Sample, SleevesAgreeWithTheirModelsAndDefinitions) {
  open();
  const auto& kits = *catalogue.surgicalKits;
  // Name and number must lead back to each other, or a kit chosen by name would open another one.
  EXPECT_EQ(getSurgicalKitNumber(kits, getSurgicalKitName(kits, 900)), 900);
  EXPECT_TRUE(catalogue.surgicalKits->get(0));

  const auto sleeves = catalogue.sleeves->getByKit(900);
  ASSERT_THAT(sleeves, testing::SizeIs(9));
  for (const auto& sleeve : sleeves) {
    SCOPED_TRACE(sleeve->getOrderCode());
    const double inner = sleeve->getInnerRadius();
    const double outer = inner + sleeve->getThickness();
    const double length = sleeve->getLength();
    // The radii and the length are stored twice, in columns and in this JSON text. The outer
    // radius is the inner one plus the thickness, and both sources must agree exactly.
    EXPECT_EQ(nlohmann::json::parse(sleeve->getGeomParam())["Sleeve"],
              (nlohmann::json{{"holeR", inner}, {"bodyR", outer}, {"L", length}, {"H", 0}}));
    // A sleeve is a tube, so the hole is taken off the full cylinder. Radii of 2.6 and 2.1 with a
    // length of 4 leave about 29.5.
    const double wall = cylinderVolume(outer, length) - cylinderVolume(inner, length);
    EXPECT_THAT(shapeOf(*sleeve->getModel(), outer, 0, length),
                test::IsClosedSolidOfVolume(wall, 0.01));
  }
}

TEST_F(Sample, ALabFollowsTheGuideWithAMeshOfItsOwn) {
  open();
  // The mesh has to be saved while the sample is open, because opening the lab's catalogue below
  // replaces the repositories.
  const auto own = readPolMeshFromModel(catalogue.sleeves->get(14)->getModel().get());
  ASSERT_TRUE(own->writeBinaryStl(folder / "own.stl"));

  const std::string guide = test::readBytes(test::sourcePath("docs/catalogue.md"));
  // The six characters of the opening fence are skipped, and the text runs up to the next fence.
  // The first SQL block of the guide must therefore work as it stands.
  const std::size_t begin = guide.find("```sql") + 6;
  const std::string example = guide.substr(begin, guide.find("```", begin) - begin);
  const auto make = [&](const std::string& stlFile) {
    test::writeBytes(folder / "lab.sql",
                     example + "UPDATE sleeve_model SET polfile = stl_model('" + stlFile + "');");
    // The command runs inside the scratch folder so that the bare STL name resolves there. Errors
    // are joined to the output, which is why empty output stands for success.
    return test::runCommand(QString("cd '%1' && '%2' lab-1.0.db '%3' lab.sql 2>&1")
                                .arg(folder.path().c_str(),
                                     test::buildPath("bin/make_catalogue").c_str(),
                                     test::sourcePath("tools/sample_catalogue/schema.sql").c_str())
                                .toStdString());
  };
  ASSERT_EQ(make("own.stl").output, "");
  // This run names the same database file as the first. The checks below still find the first
  // catalogue in it, so a refused build must not spoil an existing one.
  const auto refusal = make("missing.stl");
  EXPECT_NE(refusal.exitCode, 0);
  EXPECT_THAT(refusal.output, HasSubstr("missing.stl"));

  EXPECT_THAT(open(scratch("lab-1.0.db")).getCompanies(), testing::ElementsAre("My maker"));
  const auto sleeve = catalogue.implants->getByOrderCode("I-4010", "")->getDefaultSleeve();
  EXPECT_TRUE(shapeOf(*sleeve->getModel(), 2.6, 0, 4).isClosed());
}

}  // namespace
