/*
 * Checks which catalogue abutment an implant gets and how its height, colour and axis come out,
 * with the seating rules that some makers have of their own. The fixture writes the makers' rows,
 * opens the catalogue and hands it to the environment that the lookup reads.
 * getAbutmentCatalogueData returns the mesh, gives the shift through z and writes colour and axis
 * into the implant. As the makers share one mesh, catalogueBottom serves as the unshifted height
 * for all of them.
 */
#include <vtkPolyData.h>

#include "casefile/meshes/mesh_conversions.h"
#include "catalogue/resource_catalogues.h"
#include "implants/catalogue_abutment.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/implants/implant_fixture.h"
#include "tests/support/mesh_shapes.h"

namespace {

using testing::IsEmpty;

/// Catalogue abutments of several makers, each with the mesh of the sample's first sleeve, and one
/// row without a mesh.
class CatalogueAbutment : public ImplantTest {
 protected:
  CatalogueAbutment() {
    // The code ABU-1 stands under three makers, so the code alone does not settle which row is
    // meant; the differing colours show which one was taken. Row 2 is left out of abutment_model
    // and so has colour and axis but no mesh. Row 4 has empty texts, which lets a colour set by
    // rule be told from the catalogue's.
    sql(R"(INSERT INTO company (id, company) VALUES (7, 'Thommen Medical'), (8, 'Pif');
           INSERT INTO abutment (id, company_id, series, order_code, axis, color) VALUES
             (1, 1, 'S', 'ABU-1', '0 0 0 0 0 1', '10,20,30'),
             (2, 1, 'S', 'ABU-BARE', '0 0 0 0 0 2', '40,50,60'),
             (3, 7, 'T', 'ABU-1', '', '1,2,3'),
             (4, 8, 'P', 'ABU-1', '', '');
           INSERT INTO abutment_model SELECT id, (SELECT polfile FROM sleeve_model LIMIT 1)
             FROM abutment WHERE id IN (1, 3, 4))");
    open();
    environment.catalogue = &catalogue;
    environment.resourceCatalogues = &resources;
  }

  std::unique_ptr<oxaImplant> implantOf(const char* company, const char* series, double diameter,
                                        const char* orderCode = "unlisted") {
    auto implant = unlisted({company, series, diameter, 10});
    implant->setOrderCode(orderCode);
    implant->setOrderCodeAbutment("ABU-1");
    return implant;
  }

  /// The lowest z of the catalogue's own mesh.
  double catalogueBottom() {
    // The sample's maker has no offset, so this mesh lies as the catalogue holds it. VTK gives
    // bounds as pairs for x, y and z, which puts the lowest z at index 4.
    auto implant = implantOf(kSample, "S", 4);
    double z = 1;
    return getAbutmentCatalogueData(implant.get(), z)->GetBounds()[4];
  }

  ResourceCatalogues resources;
};

TEST_F(CatalogueAbutment, TheCodeIsTheImplantsOwnOrTheSecondOfTwoPartsOfItsAbutmentText) {
  struct Case {
    const char* ownCode;
    const char* abutmentText;
    std::string code;
  };
  // The implant's own code wins even where the text names another. The text counts only with
  // exactly two parts and a second one that is not empty: one part, three parts or "S;" give no
  // code, and then no mesh.
  for (const Case& c :
       {Case{"ABU-1", "", "ABU-1"}, Case{"", "S;ABU-1", "ABU-1"}, Case{"ABU-1", "S;OTHER", "ABU-1"},
        Case{"", "ABU-1", ""}, Case{"", "S;ABU-1;X", ""}, Case{"", "S;", ""}}) {
    auto implant = unlisted({kSample, "S", 4, 10});
    implant->setOrderCodeAbutment(c.ownCode);
    implant->setAbutment(c.abutmentText);
    EXPECT_EQ(catalogueAbutmentCode(*implant), c.code) << c.ownCode << " " << c.abutmentText;
    // Starts at 1 so that the 0 expected below has to come from the call, with or without a mesh.
    double z = 1;
    EXPECT_EQ(getAbutmentCatalogueData(implant.get(), z) != nullptr, !c.code.empty());
    EXPECT_EQ(z, 0);
  }
}

TEST_F(CatalogueAbutment, TheCataloguesColourAndAxisGoIntoTheImplantEvenWithoutAMesh) {
  auto implant = implantOf(kSample, "S", 4);
  double z = 1;
  auto mesh = getAbutmentCatalogueData(implant.get(), z);
  ASSERT_TRUE(mesh);
  EXPECT_GT(mesh->GetNumberOfPoints(), 0);
  EXPECT_EQ(implant->getAbutmentColorText(), "10,20,30");
  EXPECT_EQ(implant->getAbutmentAxisText(), "0 0 0 0 0 1");

  // The same implant goes on, so the colour of the row before has to be replaced although no mesh
  // is returned.
  implant->setOrderCodeAbutment("ABU-BARE");
  EXPECT_FALSE(getAbutmentCatalogueData(implant.get(), z));
  EXPECT_EQ(implant->getAbutmentColorText(), "40,50,60");
  EXPECT_EQ(implant->getOrderCodeAbutment(), "ABU-BARE");

  implant->setOrderCodeAbutment("NOT-LISTED");
  EXPECT_FALSE(getAbutmentCatalogueData(implant.get(), z));
  EXPECT_EQ(z, 0);
  EXPECT_FALSE(getAbutmentCatalogueData(nullptr, z));
}

TEST_F(CatalogueAbutment, ThommensOffsetInMicrometresLiftsTheAbutment) {
  const double bottom = catalogueBottom();
  // The table is keyed by maker and series in one text, and its value is divided by 1000: 250
  // becomes 0.25.
  resources.loadLookupTable(R"([{"name": "Thommen T", "zAbutmentOffset": "250"}])", "name",
                            "zAbutmentOffset");
  auto implant = implantOf("Thommen Medical", "T", 4);
  double z = 0;
  auto mesh = getAbutmentCatalogueData(implant.get(), z);
  ASSERT_TRUE(mesh);
  EXPECT_DOUBLE_EQ(z, 0.25);
  EXPECT_NEAR(mesh->GetBounds()[4], bottom + 0.25, 1e-6);
  EXPECT_EQ(implant->getAbutmentColorText(), "1,2,3");
  EXPECT_THAT(prompts.shown, IsEmpty());

  // Another series has no offset listed: the abutment stays where it is, and the user hears of it.
  implant->setSeries("U");
  // The mesh is still found although its row is listed under series T; only the offset hangs on
  // the series here. Its lowest point is back at the catalogue's height, so the lift before has
  // not stayed in the catalogue's mesh.
  mesh = getAbutmentCatalogueData(implant.get(), z);
  ASSERT_TRUE(mesh);
  EXPECT_EQ(z, 0);
  EXPECT_NEAR(mesh->GetBounds()[4], bottom, 1e-6);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "unexpected : zAbutmentOffset Attribute for Thommen not found");
  EXPECT_EQ(prompts.shown[0].title, "");
}

TEST_F(CatalogueAbutment, ZimmersAbutmentIsSeatedOnTheImplantsTopByMeasure) {
  sql(R"(INSERT INTO company (id, company) VALUES (9, 'Zimmer');
         INSERT INTO abutment (id, company_id, series, order_code, axis) VALUES
           (5, 9, 'Z', 'ABU-1', '0 0 0 0 0 1');
         INSERT INTO abutment_model SELECT 5, polfile FROM sleeve_model LIMIT 1)");
  // The catalogue is opened again after the new rows are in, and the environment is pointed at it
  // once more.
  open();
  environment.catalogue = &catalogue;
  const double bottom = catalogueBottom();
  for (const double top : {-0.5, 0.3}) {
    auto implant = implantOf("Zimmer", "Z", 4);
    // An implant model whose top lies below or above the abutment's underside.
    const CFlatMesh model = test::cylinderMesh(2.4, -10, top, 36);
    implant->mesh.setPolyData(meshToPolyData(&model));
    double z = 0;
    const auto mesh = getAbutmentCatalogueData(implant.get(), z);
    ASSERT_TRUE(mesh);
    // The shift is the way from the abutment's underside to the implant's top, so the two tops,
    // 0.8 apart, give shifts that are 0.8 apart as well.
    EXPECT_NEAR(z, top - bottom, 1e-5) << top;
    EXPECT_NEAR(mesh->GetBounds()[4], top, 1e-5) << top;
  }
}

TEST_F(CatalogueAbutment, PifSeatsAndColoursByDiameterAndOrderCode) {
  environment.pifAbutmentCodes = {.implantLines = {"LINE"},
                                  .firstFamilyPrefix = "FA-",
                                  .secondFamilyPrefix = "FB-",
                                  .scanAbutments = {"ABU-1"}};
  const double bottom = catalogueBottom();
  struct Case {
    double diameter;
    const char* orderCode;
    double z;
    std::string color;
  };
  // The order code can overrule the diameter: at 5 the shift is 0.4, but 0 for the second family,
  // and a code with a listed line in it gets neither shift nor colour. For the scan abutment of
  // the first family 0.4 comes on top of the 0.05 of its diameter, which makes 0.45.
  for (const Case& c : {
           Case{5, "X-50", 0.4, "34,139,34"}, Case{6, "X-60", 0.4, "34,139,34"},
           Case{5, "FB-50", 0, "34,139,34"}, Case{4.2, "X-42", 0.4, "128,0,128"},
           Case{3.75, "X-37", 0.05, "128,0,128"},
           Case{3.75, "FA-37", 0.45, "128,0,128"},  // a scan abutment of the first family
           Case{3.3, "X-33", 0, "248,228,23"}, Case{5, "X-LINE-50", 0, ""},
           Case{4.5, "X-45", 0, ""},  // the catalogue's own colour text, which is empty
       }) {
    auto implant = implantOf("Pif", "P", c.diameter, c.orderCode);
    // No case expects -1, so a z that the call leaves unset shows up even where 0 is due.
    double z = -1;
    auto mesh = getAbutmentCatalogueData(implant.get(), z);
    ASSERT_TRUE(mesh);
    EXPECT_NEAR(z, c.z, 1e-12) << c.orderCode;
    EXPECT_NEAR(mesh->GetBounds()[4], bottom + c.z, 1e-6) << c.orderCode;
    EXPECT_EQ(implant->getAbutmentColorText(), c.color) << c.orderCode;
  }
}

}  // namespace
