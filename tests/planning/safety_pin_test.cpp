#include <gmock/gmock.h>
#include <vtkPolyData.h>

#include <QPushButton>
#include <QTimer>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/safety_pin_dialog.h"
#include "kernel/archive/placing.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/alignment/reference_markers.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_options.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "slicing/vtk_bounds.h"
#include "tests/casefile/samples.h"
#include "tests/planning/viewed_document.h"

namespace test {
namespace {

using enum oxaGuiCommand;

class SafetyPinDialog : public testing::Test, public ViewedDocument {
 protected:
  SafetyPinDialog() {
    showPhantom();
    session.setCurrentJaw(kLowerJaw);
    doc.anatomy().showJawWidgets(kLowerJaw, false);
    doc.anatomy().applyRemoteBiteSpline("LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 ");
  }

  std::vector<oxaPolyData*> pins() const {
    std::vector<oxaPolyData*> found;
    doc.objects().getReferenceObjects(found);
    return found;
  }

  /// Where the pin's mesh was moved to.
  static Point3d offsetOf(const oxaPolyData& pin) {
    const Point3d centre = boxFromBounds(pin.getMesh()->GetBounds()).centre();
    return Point3d(placePoint(getObjectUserDataXform(&pin), centre) - centre);
  }

  /// Runs the command as the user gives it, and presses the dialog's button.
  void press(const char* button) {
    QTimer::singleShot(0, [button] {
      auto* dialog = qobject_cast<DlgSafetyPin*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->findChild<QPushButton*>(button)->click();
    });
    doc.runGuiCommand(SafetyPinInsert, kCommandToggle);
  }
};

/// The arch drawn from the patient's left and from the right.
class PinsOnEitherArch : public SafetyPinDialog, public testing::WithParamInterface<const char*> {};

// The first pin stands a fifth of the chord in from the patient's right end (-x), the second as far
// in from the left, the others at its middle, from whichever end the arch was drawn.
TEST_P(PinsOnEitherArch, PinsGoAlongTheSplineAndStepAsideFromATakenPlace) {
  doc.anatomy().applyRemoteBiteSpline(GetParam());
  const auto spline = doc.anatomy().getBiteSplineCurve(false);
  ASSERT_TRUE(spline);
  // The arch lies on the bite plane, at the height of its start.
  const double z = spline->getStartPoint()[2];
  for (int i = 0; i < 5; ++i) press("pushButtonInsert");
  const std::vector<oxaPolyData*> placed = pins();
  ASSERT_EQ(placed.size(), 5u);
  const Point3d expected[] = {{-15, 0, z}, {15, 0, z}, {0, 0, z}, {10, 10, z}, {20, 20, z}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_LT(distanceBetween(offsetOf(*placed[i]), expected[i]), 1e-6)
        << i << " at " << offsetOf(*placed[i]);
    EXPECT_EQ(getReferenceNumber(placed[i]), i + 1);
    EXPECT_EQ(getObjectUserDataNameW(placed[i]), QString("SafetyPin_%1").arg(i + 1));
  }
}

INSTANTIATE_TEST_SUITE_P(SafetyPinDialog, PinsOnEitherArch,
                         testing::Values("LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 ",
                                         "LowerJaw 1 -25 0 0 0 -25 0 25 0 0 -1 "));

TEST_F(SafetyPinDialog, TheNextNumberIsOnePastTheHighestAndTheLimitHolds) {
  press("pushButtonInsert");
  press("pushButtonInsert");
  // A pin without a number sorts last; the next is still number 3.
  pins().front()->RemoveUserStrings();
  ASSERT_EQ(getReferenceNumber(pins().front()), -1);
  EXPECT_EQ(getNextSafetyPinName(doc).name, "SafetyPin_3");
  session.options().m_nMaxNumRefMarker = 2;
  press("pushButtonInsert");
  EXPECT_EQ(pins().size(), 2u) << "nothing at the limit";
  session.options().m_nMaxNumRefMarker = 8;
  press("pushButtonInsert");
  EXPECT_EQ(pins().size(), 3u);
}

TEST_F(SafetyPinDialog, PositionExistingInsertsWhenThereIsNone) {
  press("pushButtonActivate");
  EXPECT_EQ(pins().size(), 1u);
  press("pushButtonActivate");
  EXPECT_EQ(pins().size(), 1u) << "with one there, it steps to it";
}

TEST_F(SafetyPinDialog, TheJawGetsOneBrickFromTheResources) {
  oxaPolyData* brick = getOrCreateBrick(doc, false);
  ASSERT_NE(brick, nullptr);
  EXPECT_EQ(getOrCreateBrick(doc, false), brick);
  EXPECT_EQ(getObjectUserDataNameW(brick), "Lego3002LJ");
}

// A developer places a pin in the coordinates of the jaw's brick. An answer that is not three
// numbers is asked again; an empty one leaves the pin to the spline.
TEST_F(SafetyPinDialog, ADeveloperGivesThePinsPlaceInTheBricksCoordinates) {
  const auto spline = doc.anatomy().getBiteSplineCurve(false);
  ASSERT_TRUE(spline);
  const Vector s = spline->getStartPoint(), e = spline->getEndPoint();
  oxaPolyData* brick = doc.objects().addPolyData(
      tetrahedron(5), getLegoObjectName(kLowerJaw, doc.account().edition));
  ASSERT_TRUE(brick);
  setObjectUserDataXform(
      brick, ON_Xform::Translation({5, 6, 7}) * ON_Xform::Rotation(M_PI / 2, {0, 0, 1}, {0, 0, 0}));
  press("pushButtonInsert");
  EXPECT_TRUE(prompts.textRequests.empty()) << "only for a developer";

  qputenv("devoxa", "1");
  prompts.texts = {"1 2", "1 2 3", ""};
  press("pushButtonInsert");
  press("pushButtonInsert");
  qunsetenv("devoxa");
  ASSERT_EQ(prompts.textRequests.size(), 3u);
  EXPECT_EQ(prompts.textRequests[0].proposal,
            "_debug InsertRefMarke::Set Coordinates in LEGO-System");
  EXPECT_EQ(prompts.textRequests[1].proposal, "1 2");
  const std::vector<oxaPolyData*> placed = pins();
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_LT(distanceBetween(offsetOf(*placed[1]), Point3d(5 - 2, 6 + 1, 7 + 3)), 1e-6);
  EXPECT_LT(distanceBetween(offsetOf(*placed[2]),
                            Point3d(s[0] + 0.5 * (e[0] - s[0]), s[1] + 0.5 * (e[1] - s[1]),
                                    s[2] + 0.5 * (e[2] - s[2]))),
            1e-6);
}

}  // namespace
}  // namespace test
