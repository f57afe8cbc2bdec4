/*
 * Exercises the arch spline, the bite plane and the rings of the dental notation without a window.
 * The spline is driven through its text form, its handles and its tension, and the same example
 * arch then carries the notation's rings. The notation widget asks a host about implants and
 * reports clicks to it; here a fake host plays that part, with answers set by the test and calls
 * recorded for checking. Rings have to be created for a jaw and given an arch before they can be
 * placed, which LowerJawChart does in that order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vtkKochanekSpline.h>
#include <vtkParametricSpline.h>

#include <set>
#include "tests/support/near.h"

#include "widgets/arch/bite_plane_widget.h"
#include "widgets/arch/dental_notation_widget.h"
#include "widgets/arch/occlusion_spline_widget.h"

namespace {

using test::IsNear;

/// The arch of the examples: outer handles 25 either side and 50 behind the middle one.
vtkSmartPointer<oxaSplineWidgetOcclusion> exampleArch(double z = 0) {
  // Symmetric about x = 0 with the middle handle at the front, so expected positions after a drag
  // can be mirrored by hand. The parameter z lifts the whole arch, which makes two arches differ
  // in their text.
  auto spline = vtkSmartPointer<oxaSplineWidgetOcclusion>::New();
  spline->SetNumberOfHandles(3);
  spline->SetHandlePosition(0, -25, -50, z);
  spline->SetHandlePosition(1, 0, 0, z);
  spline->SetHandlePosition(2, 25, -50, z);
  spline->SetTension(-1, true);
  return spline;
}

Point3d tensionHandleOf(oxaSplineWidgetOcclusion& spline) {
  return Point3d(spline.GetTensionHandlePosition());
}

TEST(OcclusionSpline, TextHoldsJawThreeHandlesAndTensionEachFollowedByABlank) {
  const auto fresh = vtkSmartPointer<oxaSplineWidgetOcclusion>::New();
  // A new widget has five handles from -0.5 to 0.5, but the text holds the first three: -0.5,
  // -0.25 and 0.
  EXPECT_EQ(fresh->toString(), "0 -0.5 -0.5 -0.5 -0.25 -0.25 -0.25 0 0 0 -1 ");

  const auto arch = exampleArch(10);
  EXPECT_EQ(arch->toString(), "0 -25 -50 10 0 0 10 25 -50 10 -1 ");
  const auto copy = exampleArch();
  // The jaw and the middle handle are changed first, so that equality afterwards proves both were
  // read from the text.
  copy->Jaw = 1;
  copy->SetHandlePosition(1, 1.0 / 3, 0.1 + 0.2, 7);
  copy->fromString(arch->toString());
  EXPECT_EQ(copy->Jaw, 0);
  EXPECT_EQ(copy->toString(), arch->toString());

  // Sixteen digits: 0.1 + 0.2 comes back as 0.3, one third with all its digits.
  copy->SetHandlePosition(1, 1.0 / 3, 0.1 + 0.2, 7);
  EXPECT_EQ(copy->toString(), "0 -25 -50 10 0.3333333333333333 0.3 7 25 -50 10 -1 ");
}

TEST(OcclusionSpline, AnUnreadableOrShortTextChangesNothing) {
  const auto arch = exampleArch();
  // Jaw and tension differ from those in the damaged texts, so a value taken over before the
  // reading failed would show in the comparison.
  arch->Jaw = 1;
  arch->SetTension(-2);
  const std::string before = arch->toString();
  // Cut after any value before the tension, or with a word or a non-finite number in its place.
  std::vector<std::string> damaged{"x 1 2 3", "0 -25 -50 10 0 0 10 25 -50 nan -1 ",
                                   "0 -25 -50 10 0 0 10 25 -50 inf -1 "};
  const std::string whole = exampleArch(10)->toString();
  // The search starts before the trailing blank and so finds the blank in front of the tension.
  // Cuts stay below it, which gives texts of at most nine of the ten values for jaw and handles; a
  // tenth value would make the text acceptable.
  for (std::size_t cut = 0; cut < whole.rfind(' ', whole.size() - 2); ++cut)
    if (cut == 0 || whole[cut - 1] == ' ') damaged.push_back(whole.substr(0, cut));
  for (const std::string& text : damaged) {
    EXPECT_FALSE(arch->fromString(text)) << text;
    EXPECT_EQ(arch->toString(), before) << text;
  }
  // Without the tension the handles are taken and the tension stays.
  EXPECT_TRUE(arch->fromString("0 -25 -50 10 0 0 10 25 -50 10"));
  // All three handles have moved to height 10, while the tension is still the -2 set at the start.
  EXPECT_EQ(arch->toString(), "0 -25 -50 10 0 0 10 25 -50 10 -2 ");
}

// Each case drags one handle by a vector and lists where all three must end. An outer handle's
// partner mirrors it in x and follows it in y: 5 inwards takes -25 to -20 and 25 to 20. Fine mode
// applies a tenth of the drag, so 5 becomes 0.5 and the handles stop at -24.5 and 24.5.
TEST(OcclusionSpline, DragsKeepTheArchSymmetricAndTheTensionInRange) {
  struct Case {
    const char* what;
    int handle;
    Vec3d by;
    bool fine;
    Point3d h0, h1, h2;
  };
  const Case cases[] = {
      {"outer handle", 0, {5, 0, 0}, false, {-20, -50, 0}, {0, 0, 0}, {20, -50, 0}},
      {"outer handle, finely", 0, {5, 0, 0}, true, {-24.5, -50, 0}, {0, 0, 0}, {24.5, -50, 0}},
      {"other outer handle", 2, {0, 10, 0}, false, {-25, -40, 0}, {0, 0, 0}, {25, -40, 0}},
      {"middle handle, along the axis only",
       1,
       {3, -4, 0},
       false,
       {-25, -50, 0},
       {0, -4, 0},
       {25, -50, 0}},
  };
  for (const Case& c : cases) {
    const auto arch = exampleArch();
    // Read before the drag, since the later check compares the handle's shift with that of the
    // middle handle.
    const Point3d tension = tensionHandleOf(*arch);
    arch->fineMode = c.fine;
    arch->setCurrentHandleIndex(c.handle);
    arch->MovePoint({0, 0, 0}, Point3d() + c.by);
    EXPECT_THAT(arch->handle(0), IsNear(c.h0, 1e-9)) << c.what;
    EXPECT_THAT(arch->handle(1), IsNear(c.h1, 1e-9)) << c.what;
    EXPECT_THAT(arch->handle(2), IsNear(c.h2, 1e-9)) << c.what;
    // The tension handle keeps its place beside the middle handle.
    EXPECT_THAT(tensionHandleOf(*arch), IsNear(tension + (c.h1 - Point3d()), 1e-9)) << c.what;
  }
}

TEST(OcclusionSpline, TheTensionHandleMovesAcrossTheArchAndOnlyWithinItsRange) {
  const auto arch = exampleArch();
  // The handle lies 20 - tension * 20 / 3 from the middle one, which is 26.67 for the tension -1.
  EXPECT_THAT(tensionHandleOf(*arch), IsNear(Point3d(20 + 20.0 / 3, 0, 0), 1e-9));
  // Index -1 selects the tension handle instead of one on the curve.
  arch->setCurrentHandleIndex(-1);
  arch->MovePoint({0, 0, 0}, {5, 3, 0});
  EXPECT_THAT(tensionHandleOf(*arch), IsNear(Point3d(25 + 20.0 / 3, 0, 0), 1e-9));
  // Only the 5 in x counts and the 3 in y is dropped: the distance grows to 31.67, and (20 -
  // 31.67) * 3 / 20 = -1.75.
  EXPECT_NEAR(arch->Tension, -1.75, 1e-12);
  auto* kochanek = vtkKochanekSpline::SafeDownCast(arch->GetParametricSpline()->GetXSpline());
  EXPECT_NEAR(kochanek->GetDefaultTension(), -1.75, 1e-12);

  // To 40 or beyond, or to 20 or nearer, is refused as a whole.
  arch->MovePoint({0, 0, 0}, {10, 0, 0});
  // From 31.67 the drag by 10 would reach 41.67 and the one by -12 would reach 19.67. Neither is
  // shortened to the limit, so the tension stays as it was.
  arch->MovePoint({0, 0, 0}, {-12, 0, 0});
  EXPECT_NEAR(arch->Tension, -1.75, 1e-12);
}

TEST(OcclusionSpline, TensionSetsTheHandleDistanceAndAnOutOfRangeOneIsKeptButNotApplied) {
  const auto arch = exampleArch();
  // The two ends of the range: tension 0 puts the handle at 20 and -3 at 40.
  arch->SetTension(0);
  EXPECT_NEAR(distanceBetween(tensionHandleOf(*arch), arch->handle(1)), 20, 1e-9);
  arch->SetTension(-3);
  EXPECT_NEAR(distanceBetween(tensionHandleOf(*arch), arch->handle(1)), 40, 1e-9);
  arch->SetTension(0.5);
  // The member takes the value given, but the spline underneath still has the last one within the
  // range, -3.
  EXPECT_EQ(arch->Tension, 0.5);
  auto* kochanek = vtkKochanekSpline::SafeDownCast(arch->GetParametricSpline()->GetXSpline());
  EXPECT_EQ(kochanek->GetDefaultTension(), -3);
}

TEST(OcclusionSpline, TwoHandlesMoveOnlyAsAWhole) {
  const auto arch = exampleArch();
  arch->SetNumberOfHandles(2);
  // Kept as a copy, because the handle itself is about to be moved.
  const Point3d h0 = arch->handle(0);
  arch->setCurrentHandleIndex(0);
  arch->MovePoint({0, 0, 0}, {5, 0, 0});
  // A tolerance of 0: with two handles a drag of one must not shift it at all.
  EXPECT_THAT(arch->handle(0), IsNear(h0, 0));
  arch->Translate({0, 0, 0}, {5, 0, 0});
  EXPECT_THAT(arch->handle(0), IsNear(h0 + Point3d(5, 0, 0), 1e-12));
}

TEST(OcclusionSpline, NewHandlesLieEvenlyAlongTheOldCurveAndOneHandleIsRefused) {
  const auto arch = vtkSmartPointer<oxaSplineWidgetOcclusion>::New();
  arch->SetNumberOfHandles(1);
  // The refused call leaves the five handles of a new widget in place.
  EXPECT_EQ(arch->GetNumberOfHandles(), 5);
  arch->SetNumberOfHandles(3);
  EXPECT_THAT(arch->handle(0), IsNear(Point3d(-0.5, -0.5, -0.5), 1e-9));
  // Three handles spread over the old curve fall on its two ends and its middle.
  EXPECT_THAT(arch->handle(1), IsNear(Point3d(0, 0, 0), 1e-9));
  EXPECT_THAT(arch->handle(2), IsNear(Point3d(0.5, 0.5, 0.5), 1e-9));
  arch->SetResolution(1);
  EXPECT_EQ(arch->GetResolution(), 49);
  arch->SetResolution(2);
  EXPECT_EQ(arch->GetResolution(), 2);
  arch->SetProjectionNormal(7);
  // Values outside 0 to 3 end at the nearer limit.
  EXPECT_EQ(arch->GetProjectionNormal(), 3);
  arch->SetProjectionNormal(-1);
  EXPECT_EQ(arch->GetProjectionNormal(), 0);
}

TEST(BitePlane, PlacingResetsTheNormalAndTheOriginIsHeldInsideTheCase) {
  const auto plane = vtkSmartPointer<oxaImplicitPlaneWidget>::New();
  // Set to something other than x first, as otherwise the check after placing could not tell a
  // reset from an untouched normal.
  plane->SetNormal(0, 0, 1);
  double bounds[6] = {-10, 10, -10, 10, -10, 10};
  plane->PlaceWidget(bounds);
  EXPECT_THAT(plane->normal(), IsNear(Point3d(1, 0, 0), 0));

  plane->originBounds = [] { return Box3d(Point3d(0, 0, 0), Point3d(10, 20, 30)); };
  // Not const, because SetOrigin writes the corrected position back into the array.
  double outside[3] = {-5, 25, 15};
  plane->SetOrigin(outside);
  // The origin is held 0.1 inside each face of the box: x goes from -5 to 0.1 and y from 25 to 20
  // - 0.1, while z = 15 already lies inside and is kept.
  EXPECT_THAT(Point3d(outside), IsNear(Point3d(0.1, 19.9, 15), 1e-12));
  EXPECT_THAT(plane->origin(), IsNear(Point3d(0.1, 19.9, 15), 1e-12));

  plane->SetDiagonalRatio(3);
  // The ratio is limited to the range from 0 to 2.
  EXPECT_EQ(plane->GetDiagonalRatio(), 2);
  plane->SetDiagonalRatio(-1);
  EXPECT_EQ(plane->GetDiagonalRatio(), 0);
  // A plane source needs a view.
  EXPECT_EQ(plane->getPlaneSource(), nullptr);
}

}  // namespace

namespace {

// Answers the notation widget from plain members that a test sets directly, and records what the
// widget asks for. Recorded insertions do not change the implants, so a test that wants a tooth
// occupied has to fill that set itself.
struct FakeNotationHost : IDentalNotationHost {
  int currentJaw() const override { return jaw; }
  bool hasImplantAt(ToothPosition tooth) const override {
    return implants.contains(tooth.number());
  }
  bool isFixationPinAt(ToothPosition tooth) const override { return pins.contains(tooth.number()); }
  std::pair<int, int> countImplants() const override {
    // Pins are counted as part of the implants, so a number in pins must be in implants too, or
    // the first count comes out too small.
    return {static_cast<int>(implants.size() - pins.size()), static_cast<int>(pins.size())};
  }
  bool hasActiveImplant() const override { return activeImplant; }
  int notationScheme() const override { return scheme; }
  bool hasWaxupToothAt(ToothPosition) const override { return false; }
  void insertImplantAt(ToothPosition tooth, const Point3d&) override {
    inserted.push_back(tooth.number());
  }
  void insertWaxupToothAt(ToothPosition tooth, const Point3d&) override {
    waxupTeeth.push_back(tooth.number());
  }
  void showInsertHelp() override { ++helps; }

  int jaw = 1;
  // Scheme 1 shows two-digit numbers such as 13, and scheme 2 counts from 1 to 32.
  int scheme = 1;
  bool activeImplant = false;
  std::set<int> implants;
  std::set<int> pins;
  std::vector<int> inserted;
  std::vector<int> waxupTeeth;
  int helps = 0;
};

// Finds a ring by its tooth number, whatever order the widget keeps its rings in. Returns -1 if
// the jaw shown has no such tooth.
int buttonOf(const oxaDentalNotationWidget& notation, int number) {
  for (int i = 0; i < notation.buttonCount(); ++i) {
    if (notation.toothOf(i).number() == number) return i;
  }
  return -1;
}

using State = oxaDentalNotationWidget::ButtonState;

/// The lower jaw's rings laid along the example arch, answering to a host.
struct LowerJawChart {
  // The jaw is set before applyJaw, which makes the rings for it, and the arch before the rings
  // are placed along it. The widget gets the host's address, so the host has to be declared before
  // the chart and outlive it.
  explicit LowerJawChart(FakeNotationHost& host) {
    notation->setHost(&host);
    notation->jaw = 1;
    notation->applyJaw();
    notation->setArchWidget(arch);
    notation->placeButtonsAlongArch();
  }

  // Const fixes only the pointer: tests still move the handles of the arch it points to.
  const decltype(exampleArch()) arch = exampleArch();
  const vtkSmartPointer<oxaDentalNotationWidget> notation =
      vtkSmartPointer<oxaDentalNotationWidget>::New();
};

TEST(DentalNotation, TheLowerJawsRingsLieAlongTheArchAtTheirFractions) {
  const auto notation = vtkSmartPointer<oxaDentalNotationWidget>::New();
  // Without an arch there is no curve to place rings on, and the call reports that by returning
  // false.
  EXPECT_FALSE(notation->placeButtonsAlongArch());
  notation->jaw = 1;
  EXPECT_EQ(notation->applyJaw(), 16);
  std::vector<int> numbers;
  for (int i = 0; i < notation->buttonCount(); ++i)
    numbers.push_back(notation->toothOf(i).number());
  EXPECT_THAT(numbers,
              testing::ElementsAre(48, 47, 46, 45, 44, 43, 42, 41, 31, 32, 33, 34, 35, 36, 37, 38));

  const auto arch = exampleArch();
  notation->setArchWidget(arch);
  ASSERT_TRUE(notation->placeButtonsAlongArch());
  const int tooth46 = buttonOf(*notation, 46);
  EXPECT_NEAR(notation->outerRadiusOf(tooth46), 4.935, 1e-12);
  // The ring is 1 wide, from 3.935 to 4.935.
  EXPECT_NEAR(notation->innerRadiusOf(tooth46), 3.935, 1e-12);
  // Tooth 41 at 48 % of the arch's length, 0.1 mm towards the viewer; the arch is symmetric, so 41
  // and 31 lie either side of its middle at equal heights.
  const Point3d t41 = notation->centreOf(buttonOf(*notation, 41));
  const Point3d t31 = notation->centreOf(buttonOf(*notation, 31));
  EXPECT_NEAR(t41.z(), 0.1, 1e-12);
  EXPECT_NEAR(t41.x(), -t31.x(), 1e-3);
  EXPECT_LT(t41.x(), 0);
  EXPECT_NEAR(t41.y(), t31.y(), 1e-3);
}

// The rings count from the patient's right, the side of the smaller x, from whichever end the arch
// was drawn.
TEST(DentalNotation, EachRingStaysOnItsSideOfThePatientWhenTheArchIsDrawnFromTheLeft) {
  FakeNotationHost host;
  const LowerJawChart fromRight(host);
  const LowerJawChart fromLeft(host);
  fromLeft.arch->SetHandlePosition(0, 25, -50, 0);
  fromLeft.arch->SetHandlePosition(2, -25, -50, 0);
  // The chart placed its rings along the arch as first drawn, so they must be placed again after
  // the ends are swapped.
  ASSERT_TRUE(fromLeft.notation->placeButtonsAlongArch());
  for (const int fdi : {48, 46, 41, 31, 36, 38}) {
    const Point3d right = fromRight.notation->centreOf(buttonOf(*fromRight.notation, fdi));
    const Point3d left = fromLeft.notation->centreOf(buttonOf(*fromLeft.notation, fdi));
    EXPECT_LT(distanceBetween(right, left), 1e-6) << fdi;
    // The tens digit is the quadrant: 4 is the patient's lower right, at negative x, and 3 the
    // lower left.
    EXPECT_EQ(left.x() < 0, fdi / 10 == 4) << fdi;
  }
}

TEST(DentalNotation, TooltipsNameTheToothInTheCasesScheme) {
  FakeNotationHost host;
  host.jaw = 0;
  // Needs no applyJaw, as a new widget already has the rings of the upper jaw.
  const auto upper = vtkSmartPointer<oxaDentalNotationWidget>::New();
  upper->setHost(&host);
  const auto lower = vtkSmartPointer<oxaDentalNotationWidget>::New();
  lower->setHost(&host);
  lower->jaw = 1;
  lower->applyJaw();
  EXPECT_EQ(upper->tooltipFor(buttonOf(*upper, 13)), "Insert implant 13");
  // The scheme is asked for with each tooltip, so changing it needs no refresh of the rings.
  // Scheme 2 counts the upper jaw from 18 to 28 as 1 to 16, then the lower from 38 to 48 as 17 to
  // 32; so 11 is 8.
  host.scheme = 2;
  EXPECT_EQ(upper->tooltipFor(buttonOf(*upper, 11)), "Insert implant 8");
  EXPECT_EQ(upper->tooltipFor(buttonOf(*upper, 28)), "Insert implant 16");
  EXPECT_EQ(lower->tooltipFor(buttonOf(*lower, 38)), "Insert implant 17");
  EXPECT_EQ(lower->tooltipFor(buttonOf(*lower, 48)), "Insert implant 32");
  host.scheme = 3;
  // An unknown scheme gives no number, and the text ends after its blank.
  EXPECT_EQ(upper->tooltipFor(buttonOf(*upper, 11)), "Insert implant ");
}

// In wax-up mode a click places a tooth at once, even in a case without implants, and the help on
// inserting chosen implants is not shown for it.
TEST(DentalNotation, InWaxupModeAClickPlacesAToothAndShowsNoImplantHelp) {
  FakeNotationHost host;
  const LowerJawChart chart(host);
  oxaDentalNotationWidget* notation = chart.notation;
  // Switches clicks from choosing implant positions to placing wax-up teeth.
  notation->insertMode = 1;
  EXPECT_EQ(notation->tooltipFor(buttonOf(*notation, 36)), "Insert virtual wax up 36");
  notation->chooseTooth(buttonOf(*notation, 36), true);
  EXPECT_THAT(host.waxupTeeth, testing::ElementsAre(36));
  EXPECT_TRUE(host.inserted.empty());
  EXPECT_EQ(host.helps, 0);
}

TEST(DentalNotation, ClicksChoosePositionsWhileTheCaseHasNoImplantAndFreezingShowsAllAlike) {
  FakeNotationHost host;
  const LowerJawChart chart(host);
  oxaDentalNotationWidget* notation = chart.notation;

  const int t46 = buttonOf(*notation, 46);
  notation->chooseTooth(t46, true);
  EXPECT_EQ(notation->stateOf(t46), State::Taken);
  EXPECT_EQ(notation->countTaken(), 1);
  // The click only marks the position and shows the help; nothing is sent to the host for
  // insertion yet.
  EXPECT_EQ(host.helps, 1);
  EXPECT_TRUE(host.inserted.empty());
  ASSERT_EQ(notation->markedTeeth().size(), 1u);
  EXPECT_EQ(notation->markedTeeth()[0].first.number(), 46);

  // A chosen ring is unchosen only while no implant is active.
  host.activeImplant = true;
  notation->chooseTooth(t46, false);
  EXPECT_EQ(notation->stateOf(t46), State::Taken);
  host.activeImplant = false;
  notation->chooseTooth(t46, false);
  EXPECT_EQ(notation->stateOf(t46), State::Free);

  host.implants = {36};
  // The host's implants changed without the widget being told, so the rings are brought up to date
  // here.
  EXPECT_EQ(notation->updateTeeth(), 1);
  EXPECT_EQ(notation->stateOf(buttonOf(*notation, 36)), State::Taken);
  // The search passes over taken rings: even at the very centre of 36 it answers with a neighbour
  // from the same quadrant.
  EXPECT_EQ(notation->nearestTooth(notation->centreOf(buttonOf(*notation, 36)))->number() / 10, 3);
  EXPECT_NE(notation->nearestTooth(notation->centreOf(buttonOf(*notation, 36)))->number(), 36);

  notation->setFrozen(true);
  for (int i = 0; i < notation->buttonCount(); ++i) EXPECT_EQ(notation->stateOf(i), State::Frozen);
  notation->setFrozen(false);
  // Freezing covers the states without losing them, so the taken and the free ring come back as
  // they were.
  EXPECT_EQ(notation->stateOf(buttonOf(*notation, 36)), State::Taken);
  EXPECT_EQ(notation->stateOf(t46), State::Free);
}

}  // namespace
