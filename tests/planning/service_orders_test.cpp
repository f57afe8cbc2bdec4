/*
 * Checks what a service order says about the case it is made from, and what making the order does
 * to that case. The tests of its content put implants or a template mesh into the session's model,
 * call orderPlanning() and read the text and flags that come back. Each call looks at the case as
 * it then stands, so a test can change the model and ask again. The call is no mere read: it can
 * correct a sleeve length in the case, prompt the user and mark the case as modified.
 */
#include <vtkCellArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <array>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "export/cad/implant_cad_objects.h"
#include "implants/implant.h"
#include "implants/kits/required_sleeves.h"
#include "planning/account_settings.h"
#include "planning/case/object_kinds.h"
#include "planning/export/exports.h"
#include "planning/export/service_orders.h"
#include "support/dental/surgical_kits.h"
#include "tests/casefile/samples.h"
#include "tests/planning/planning_fixture.h"
#include "tests/support/fake_shell.h"

namespace {

/// A flat square of two triangles: its open boundary is four times its side.
vtkSmartPointer<vtkPolyData> square(double side) {
  vtkNew<vtkPoints> points;
  // Only the first element names its type; the list's type is deduced from it, and the bare braces
  // after it are converted to that type. The triangle list below relies on the same rule.
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {side, 0.0}, {side, side}, {0.0, side}})
    points->InsertNextPoint(x, y, 0);
  vtkNew<vtkCellArray> triangles;
  // Both triangles use the diagonal between points 0 and 2, in opposite directions, so it is an
  // inner edge and only the four sides stay open.
  for (const std::array<vtkIdType, 3>& triangle : {std::array<vtkIdType, 3>{0, 1, 2}, {0, 2, 3}})
    triangles->InsertNextCell(3, triangle.data());
  auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->SetPoints(points);
  mesh->SetPolys(triangles);
  return mesh;
}

class OrderForm : public PlanningTest {
 protected:
  // The template's object name is built from the current jaw, so the jaw has to be set before a
  // test adds a template.
  OrderForm() { session.setCurrentJaw(kUpperJaw); }

  // Quadrant and position together give the tooth number in the order: (3, 6) appears as "Tooth
  // 36". The local pointer ends with this call, so the returned reference relies on the model
  // keeping the object.
  oxaImplant& addImplant(int quadrant, int position) {
    const auto implant = std::make_shared<oxaImplant>(quadrant, position);
    getOxaUserData(&implant->mesh);
    session.model().addObject(implant);
    return *implant;
  }

  ServiceOrders& orders() { return doc.exports().serviceOrders(); }
};

TEST_F(OrderForm, EveryImplantButTheLastIsFollowedByAComma) {
  EXPECT_FALSE(orders().orderPlanning().implantDetails.contains("Tooth"));
  addImplant(3, 6);
  addImplant(3, 5);
  addImplant(4, 6);
  const PurchaseOrderPlanning planning = orders().orderPlanning();
  EXPECT_EQ(planning.implantCount, 3);
  // Commas are counted over the whole text: three implants give two, so an implant's own details
  // may not contain one either.
  EXPECT_EQ(planning.implantDetails.count(','), 2) << planning.implantDetails.toStdString();
  EXPECT_EQ(planning.implantDetails.count("Tooth "), 3);
  EXPECT_TRUE(planning.implantDetails.contains("Tooth 36: "));
}

// The lab makes the sleeves that the order names from the CAD data, which holds the kit's length.
TEST_F(OrderForm, TheOrderNamesTheSleeveLengthThatTheKitRequires) {
  oxaImplant& implant = addImplant(3, 6);
  setIntAttribute(&implant, oxaSurgicalKit::Straumann_Kit, "SurgicalKitEnum");
  implant.setLengthSleeve(6);
  // Clears what the setup may have set, so that the flag checked below can come only from making
  // the order.
  session.SetModifiedFlag(false);
  const QString details = orders().orderPlanning().implantDetails;
  EXPECT_TRUE(details.contains(" L 5 H ")) << details.toStdString();
  // The length was set to 6 and the kit requires 5; the user must be told of that change exactly
  // once.
  EXPECT_EQ(std::ranges::count_if(prompts.shown,
                                  [](const auto& shown) {
                                    return shown.text.contains("required value 5 of Straumann");
                                  }),
            1)
      << prompts.text();
  EXPECT_EQ(implant.getLengthSleeve(), 5);
  EXPECT_TRUE(session.isModified()) << "the case is saved with the length it was ordered with";
  // The order has already stored 5 in the implant, so enforcing the kit's length again finds
  // nothing to change.
  EXPECT_EQ(enforceKitSleeveLengths({&implant}, nullptr), 0) << "the CAD data would hold another";
}

class KitSleeveLength : public OrderForm {};

// The lab builds the file that the template export writes: the order calls the template closed
// only where that export would write it, as one closed solid.
TEST_F(KitSleeveLength, TheOrderCallsATemplateClosedOnlyWhereItsExportWouldWriteIt) {
  EXPECT_FALSE(orders().orderPlanning().templateClosed) << "no template at all";
  oxaPolyData* stent =
      test::addMesh(session.model(), getStentObjectName(session.currentJaw()).toStdString(),
                    test::tetrahedron(3));
  EXPECT_TRUE(orders().orderPlanning().templateClosed);
  EXPECT_TRUE(orders().orderPlanning().stentPresent);
  // Open along three edges of 1.4 mm: less than 5 mm of open edges, and no solid.
  stent->setPolyData(test::tetrahedron(1, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}}));
  EXPECT_FALSE(orders().orderPlanning().templateClosed);
  // The open edges add up to 4 times 1, or 4 mm, which is again below 5 mm: a limit on their
  // length alone would let this flat sheet pass as closed.
  stent->setPolyData(square(1));
  EXPECT_FALSE(orders().orderPlanning().templateClosed);
}

TEST_F(OrderForm, AFinishedOrderSharesTheCaseWithTheServiceCentre) {
  const auto shell = std::make_shared<FakeShell>();
  doc.account().shell = shell;
  orders().saveAndShareCase();
  EXPECT_EQ(shell->commands, QStringList{"shareSCC"});
}

TEST_F(OrderForm, TheVersionsCommentGoesOnlyWhereTheEnvironmentAsksForIt) {
  // The environment belongs to the whole process, so a value inherited from outside must go before
  // the first check.
  qunsetenv("PO-VERSION");
  EXPECT_FALSE(orders().orderPlanning().versionComment.has_value());
  // The value is empty on purpose: it is the variable being set that counts, not its content.
  qputenv("PO-VERSION", "");
  EXPECT_TRUE(orders().orderPlanning().versionComment.has_value());
  // Removed again so that tests run later in this process do not see it.
  qunsetenv("PO-VERSION");
}

// The lab is not to make a sleeve that the template, which lost its support, cannot hold.
class SleeveLeftOutOrder : public OrderForm {};

TEST_F(SleeveLeftOutOrder, TheOrderNamesNoSleeveToMakeForTheImplant) {
  addImplant(3, 6);
  addImplant(3, 5);
  oxaPolyData* stent = test::addMesh(
      session.model(), getStentObjectName(session.currentJaw()).toStdString(), square(1));
  // The template lists the tooth by its number, here 36 only; 35 stays as the implant whose sleeve
  // is still made.
  setAttribute(stent, QStringLiteral("36"), "sleevesLeftOut");
  const std::string details = orders().orderPlanning().implantDetails.toStdString();
  const std::size_t at36 = details.find("Tooth 36: "), at35 = details.find("Tooth 35: ");
  // If a label were absent, its position would be npos and substr() below would throw, so the test
  // stops here instead.
  ASSERT_NE(at36, std::string::npos) << details;
  ASSERT_NE(at35, std::string::npos) << details;
  // An implant's part runs from its label to the other label, or to the end of the text if it
  // comes last. This works whichever implant the order lists first.
  const std::string of36 = at36 < at35 ? details.substr(at36, at35 - at36) : details.substr(at36);
  const std::string of35 = at35 < at36 ? details.substr(at35, at36 - at35) : details.substr(at35);
  EXPECT_THAT(of36, testing::HasSubstr("the template holds no sleeve for this implant")) << details;
  // Rejects any measure written as a letter and a number, such as " L 5", since a size would tell
  // the lab to make the sleeve.
  EXPECT_THAT(of36, testing::Not(testing::ContainsRegex(" [DdLH] [0-9]"))) << details;
  EXPECT_THAT(of35, testing::ContainsRegex(" L [0-9]")) << details;
  EXPECT_THAT(of35, testing::Not(testing::HasSubstr("no sleeve"))) << details;
}

}  // namespace
