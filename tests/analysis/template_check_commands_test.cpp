/*
 * Runs the two check commands on cases whose scan is built from a known motion, so that the
 * outcome can be compared with that motion. CheckAnalyse finds the pins in the check surface and
 * reports how far the implants deviate from the plan; CheckFit moves the check surface onto the
 * brick. Both look the scan up in the document, so a test adds it before the command and then
 * reads the clipboard, the model, the prompts or the undo stack.
 */
#include <gmock/gmock.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QUndoStack>
#include <cstdlib>
#include <numbers>

#include <vtkPolyData.h>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "planning/account_settings.h"
#include "planning/analysis/template_check.h"
#include "planning/case/object_kinds.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/workflow/workflow.h"
#include "tests/analysis/scanned_pin.h"
#include "tests/planning/implant_step.h"
#include "tests/support/mesh_shapes.h"

namespace {

using enum oxaGuiCommand;
using testing::HasSubstr;
using testing::Not;

constexpr double kDegree = std::numbers::pi / 180;

// Several objects may carry one name, so counting them shows whether a second run replaced its
// results or added to them.
int countNamed(const CTarveluneDoc& doc, const QString& name) {
  int count = 0;
  for (const oxaPolyData* object : doc.session().model().getPolyDataList(Scope::CurrentVersion))
    count += getObjectUserDataNameW(object) == name;
  return count;
}

class TemplateCheckCommands : public ImplantStep {
 protected:
  oxaImplant* insert(int quadrant, int position) {
    return doc.implants().insertImplantFromDescription(quadrant, position, kSampleImplant);
  }

  // The document finds the scan by this name; getCheckSurface() returns it in the fit test.
  void addCheckSurface(const CFlatMesh& scan) {
    doc.objects().addPolyData(meshToPolyData(&scan), "CheckSurface-1");
  }

  // The pin that belongs to the implant's kit and sleeve, measured along the implant's axis. As it
  // is 19 mm long and its top lies 21 mm beyond the sleeve distance plus sleeve length, its lower
  // end lies 2 mm beyond that sum.
  CheckPinModel pinOf(const oxaImplant& implant) const {
    return {.radius = standardCheckPinRadius(implant.getSurgicalKitEnum(), implant.getDiameter(),
                                             implant.getInnerRadiusSleeve()),
            .length = 19,
            .top = implant.getDistSleeve() + implant.getLengthSleeve() + 21};
  }
};

TEST_F(TemplateCheckCommands, AMissingPinIsToldWhileTheOtherImplantGetsItsDeviations) {
  oxaImplant* first = insert(3, 6);
  oxaImplant* second = insert(4, 6);
  ASSERT_TRUE(first && second);
  // Without a volume both stand at one place; the second goes 25 mm aside.
  doc.objects().setObjectTransform(&second->mesh,
                                   ON_Xform::Translation({25, 0, 0}) * second->getPlacement(),
                                   ViewType::Unassigned, false);
  // Makes sure that the pins' places are well apart, so that the scan of the first cannot be taken
  // for the second.
  ASSERT_GT(second->getPlacement()[0][3] - first->getPlacement()[0][3], 20);
  // The first pin stands 3 degrees tilted about its middle and 0.5 mm off; the second is missing.
  const CheckPinModel pin = pinOf(*first);
  // The rightmost factor acts first: the pin turns about the middle of its length, then shifts by
  // 0.5 mm. Because `tilt` is multiplied on the right of the placement, both happen in the
  // implant's own axes.
  const ON_Xform tilt =
      ON_Xform::Translation({0.5, 0, 0}) *
      ON_Xform::Rotation(3 * kDegree, {0, 1, 0}, {0, 0, pin.top - pin.length / 2});
  // The scan holds the pin of the first implant alone, which is what makes position 46 fail.
  addCheckSurface(*test::scannedPin(pin, first->getPlacement() * tilt));

  doc.executeCommand(CheckAnalyse);
  const std::string report = QGuiApplication::clipboard()->text().toStdString();
  EXPECT_THAT(report, HasSubstr("Planing deviations caseID:"));
  EXPECT_THAT(report, HasSubstr("Check analyse for Implant position: 36\nDeviations to nominal "
                                "position:\n"));
  EXPECT_THAT(report, HasSubstr("Angle:\t\t3 degree."));
  EXPECT_THAT(report, HasSubstr("Fitting Pin at position: 46 failed."));
  EXPECT_THAT(report, Not(HasSubstr("Check analyse for Implant position: 46")));
  // One of each, though two implants were analysed: the failed fit leaves no objects behind.
  EXPECT_EQ(countNamed(doc, "CheckPin"), 1);
  EXPECT_EQ(countNamed(doc, "CheckImplant"), 1);
  // The implant stands where the pin's motion takes it.
  const auto centreOf = [](vtkPolyData* mesh, const ON_Xform& placement) {
    // The mean of the placed vertices. A rigid motion carries the mean along with the mesh, so two
    // placements of the same mesh can be compared by one distance.
    Point3d sum;
    for (vtkIdType i = 0; i < mesh->GetNumberOfPoints(); ++i) {
      const ON_3dPoint p = placement * ON_3dPoint(mesh->GetPoint(i));
      sum += Point3d(p.x, p.y, p.z);
    }
    sum /= static_cast<double>(mesh->GetNumberOfPoints());
    return ON_3dPoint(sum[0], sum[1], sum[2]);
  };
  for (const oxaPolyData* object : session.model().getPolyDataList(Scope::CurrentVersion)) {
    // The count above has shown that one such object exists, so this loop cannot pass by finding
    // nothing.
    if (getObjectUserDataNameW(object) != "CheckImplant") continue;
    // The motion given to the pin, applied to the planned implant: pin and implant are taken to
    // move as one rigid body.
    const ON_3dPoint expected = centreOf(first->mesh.getMesh(), first->getPlacement() * tilt);
    EXPECT_LT(centreOf(object->getMesh(), getObjectUserDataXform(object)).DistanceTo(expected),
              0.02);
  }
  EXPECT_THAT(prompts.text(),
              HasSubstr("Some implant positions could not be deduced from the optical scan."));
  EXPECT_THAT(prompts.text(), HasSubstr("The numerical check results have been pasted"));
  // If the variable is set, the report is also written to that folder. A file that cannot be
  // opened is passed over and does not fail the test.
  if (const char* keep = std::getenv("TL_KEEP_ANALYSIS")) {
    QFile file(QString(keep) + "/check-report.txt");
    if (file.open(QIODevice::WriteOnly)) file.write(QByteArray::fromStdString(report));
  }

  // A second analysis replaces the objects of the first.
  doc.executeCommand(CheckAnalyse);
  EXPECT_EQ(countNamed(doc, "CheckPin"), 1);
}

TEST_F(TemplateCheckCommands, WithoutTheCheckSurfaceTheStepsShowTheirHelpAndMoveNothing) {
  // With an implant in place, the check surface is what the steps lack.
  ASSERT_TRUE(insert(3, 6));
  doc.executeCommand(CheckAnalyse);
  doc.executeCommand(CheckFit);
  EXPECT_EQ(countNamed(doc, "CheckPin"), 0);
  EXPECT_THAT(prompts.text(), Not(HasSubstr("pasted")));
}

// A body of the test's own stands for the brick's scanned faces: three unequal boxes.
std::unique_ptr<CFlatMesh> brickBody() {
  // Boxes of different size and position leave the body without symmetry, so that a turned or
  // mirrored pose cannot fit equally well.
  auto body = std::make_unique<CFlatMesh>(test::boxMesh({0, 0, 0}, {10, 6, 4}));
  body->appendMesh(test::boxMesh({2, 6, 0}, {5, 9, 7}));
  body->appendMesh(test::boxMesh({7, -3, 1}, {9, 0, 3}));
  return body;
}

TEST_F(TemplateCheckCommands, TheFitBringsTheScanOntoTheBrickInOneUndoStep) {
  // The name depends on the jaw and the account's edition, and the brick is looked up again
  // through it; the assertion below confirms that before the fit relies on it.
  oxaPolyData* brick =
      doc.objects().addPolyData(meshToPolyData(brickBody().get()),
                                getLegoObjectName(session.currentJaw(), doc.account().edition));
  ASSERT_EQ(doc.objects().getLegoBrick(session.currentJaw()), brick);
  // Replaces the source of the brick's faces for this document. It is a callable that hands over a
  // new mesh, owned by the caller.
  doc.templateCheck().brickScanSurface = brickBody;

  // The scan shows the brick moved by a little: the fit must undo that motion.
  CFlatMesh scanned = *brickBody();
  // A turn of 2 degrees about an axis through (5, 3, 2), followed by a shift of about 0.54 mm.
  const ON_Xform moved = ON_Xform::Translation({0.4, -0.3, 0.2}) *
                         ON_Xform::Rotation(2 * kDegree, {1, 1, 0}, {5, 3, 2});
  // The motion goes into the vertices themselves, so the scan object starts with the identity as
  // its transform and the fit has to find the motion from the shape.
  transformMesh(scanned, toTransformation(moved));
  addCheckSurface(scanned);
  oxaPolyData* scan = doc.objects().getCheckSurface();
  // Taken after the objects were added, so that the difference counts the fit alone.
  const int steps = doc.workflow().getUndoStack().count();
  doc.executeCommand(CheckFit);
  EXPECT_EQ(doc.workflow().getUndoStack().count(), steps + 1);
  const ON_Xform placed = getObjectUserDataXform(scan);
  // Three corners that are not on one line fix a rigid motion completely: if all of them return to
  // their places, the fit is the inverse of `moved`.
  for (const ON_3dPoint corner : {ON_3dPoint(0, 0, 0), ON_3dPoint(10, 6, 4), ON_3dPoint(5, 9, 7)})
    EXPECT_LT((placed * (moved * corner)).DistanceTo(corner), 0.02);
  doc.workflow().getUndoStack().undo();
  EXPECT_EQ(getObjectUserDataXform(scan), ON_Xform::Identity());

  // A scan without the brick in it moves nothing and says so.
  doc.objects().setPositionLocked(scan, false);
  // The old scan has to go before the ball is added, so that getCheckSurface() returns the ball.
  // `scan` is not used after this.
  doc.executeCommand(eDeleteObject, kCommandOff, scan->ModelObjectId());
  // A ball of 5 mm radius around (60, 60, 60), far from the brick, which ends at 10 mm, and
  // without any flat face like the brick's.
  addCheckSurface(test::sphereMesh({60, 60, 60}, 5));
  oxaPolyData* ball = doc.objects().getCheckSurface();
  doc.executeCommand(CheckFit);
  EXPECT_EQ(getObjectUserDataXform(ball), ON_Xform::Identity());
  EXPECT_THAT(prompts.text(), HasSubstr("The brick could not be found in the check surface"));

  // Without the brick's scanned faces nothing can be fitted, and the user learns why.
  doc.templateCheck().brickScanSurface = [] { return std::unique_ptr<CFlatMesh>(); };
  // The ball is still the check surface here, so the new message can come only from the empty mesh
  // pointer.
  doc.executeCommand(CheckFit);
  EXPECT_EQ(getObjectUserDataXform(ball), ON_Xform::Identity());
  EXPECT_THAT(prompts.text(), HasSubstr("The brick's scan surface is missing"));
}

}  // namespace
