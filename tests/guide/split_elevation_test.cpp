// The split's advice of an elevation on the phantom's design, with the reduction surface built
// from the case's values as the menu's entry builds it.
#include <gmock/gmock.h>
#include <QRegularExpression>

#include "guide/compute/guide_checks.h"
#include "guide/compute/guide_computation.h"
#include "guide/compute/moved_design.h"
#include "guide/split/elevation_search.h"
#include "guide/split/reduction_surface.h"
#include "guide/split/template_split.h"
#include "kernel/base/transformation.h"
#include "kernel/mesh/flat_mesh.h"
#include "tests/guide/followed_computation.h"
#include "tests/guide/phantom_design.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/qt_printers.h"
#include "tests/support/vtk_verdict.h"

namespace {

using namespace test;

/// Over the phantom's implant sites along its arch, prolonged far enough along it and wide enough
/// across it to reach over the whole template.
ReductionSurfaceRequest overTheImplants(int elevation, int extension = 16000,
                                        std::vector<std::pair<double, double>> offsets = {
                                            {20, 0}, {25, 20}}) {
  ReductionSurfaceRequest request;
  for (const phantom::ImplantSite& site : phantom::truth().implantSites) {
    const phantom::ArchFrame frame =
        phantom::archFrame(phantom::toArch(site.crest[0], site.crest[1]).along);
    request.implants.push_back(
        {ON_Xform(placementAt(site).data()), toVec3d(frame.outward), -toVec3d(frame.distal)});
  }
  request.elevationMicrons = elevation;
  request.extensionMicrons = extension;
  request.prolongation = std::move(offsets);
  const double from = alongOf(47) - 5, to = alongOf(37) + 5;
  for (int i = 0; i < 50; ++i) {
    const phantom::Vec3 p = phantom::fromArch({from + (to - from) * i / 49, 0}, 0);
    request.archSamples.push_back({p.x(), p.y(), p.z()});
  }
  return request;
}

GuideSnapshot splitOver(GuideSnapshot design, const ReductionSurfaceRequest& request) {
  auto surface = buildReductionSurface(request);
  EXPECT_TRUE(surface);
  if (!surface) return design;
  refineReductionSurface(*surface);
  design.reductionSurface = std::move(surface);
  design.reductionOffset = request.elevationMicrons;
  design.reductionRequest = request;
  design.arch = request.archSamples;
  for (const phantom::ImplantSite& site : phantom::truth().implantSites) {
    const double along = phantom::toArch(site.crest[0], site.crest[1]).along;
    design.connectorImplants.push_back(
        {{site.crest[0], site.crest[1], site.crest[2]},
         Vec3d(site.axis[0], site.axis[1], site.axis[2]).normalized(),
         toVec3d(phantom::archFrame(along).outward),
         site.fdi});
  }
  return design;
}

std::string allSaid(const GuideResult& result) {
  std::string said = result.message.toStdString();
  for (const QString& warning : result.warnings) said += ' ' + warning.toStdString();
  return said;
}

/// The elevations that the answer names, in micrometres, each as often as it is named.
std::vector<int> namedElevations(const GuideResult& result) {
  static const QRegularExpression named(
      QStringLiteral("an elevation of ([0-9.]+) mm \\((-?\\d+) µm\\)"));
  std::vector<int> elevations;
  std::vector<QString> texts = result.warnings;
  texts.push_back(result.message);
  for (const QString& text : texts) {
    for (auto matches = named.globalMatch(text); matches.hasNext();) {
      const QRegularExpressionMatch match = matches.next();
      EXPECT_EQ(match.captured(2).toInt(), std::lround(1000 * match.captured(1).toDouble()));
      elevations.push_back(match.captured(2).toInt());
    }
  }
  return elevations;
}

// Too low for a pin, so high that it cuts pieces and supports off what the pins hold, and above
// the whole template: each answer names one elevation wherever it names one, and computed with
// that elevation the template comes with no word, its pins holding every piece. The pieces' and
// the supports' warnings said only "a smaller elevation", which went on cutting them off, and the
// warning of no pin named one at which they were cut off.
TEST(TemplateAdvice, TheElevationThatASplitNamesGivesATemplateThatPinsHoldWhole) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  const GuideSnapshot design = phantomDesign(scan);
  GuideObserver observer;
  for (const auto& [asked, told] : {std::pair{4000, "No pin joins"},
                                    {11000, "piece(s) off the template that no pin holds"},
                                    {14000, "passes above the template"}}) {
    SCOPED_TRACE(asked);
    const GuideResult answer =
        computeGuideMesh(splitOver(design, overTheImplants(asked)), observer);
    EXPECT_THAT(allSaid(answer), testing::HasSubstr(told));
    const std::vector<int> named = namedElevations(answer);
    ASSERT_FALSE(named.empty()) << allSaid(answer);
    EXPECT_THAT(named, testing::Each(named.front()));
    const GuideResult followed =
        computeGuideMesh(splitOver(design, overTheImplants(named.front())), observer);
    ASSERT_TRUE(followed.ok()) << followed.message.toStdString();
    EXPECT_THAT(followed.warnings, testing::IsEmpty());
    EXPECT_THAT(followed.sleevesLeftOut, testing::IsEmpty());
    EXPECT_TRUE(followed.reductionGuide);
  }
}

// The computation's own frame moves the values with the design: far from the origin the same
// elevation is named.
TEST(TemplateAdvice, AFarCaseIsNamedTheSameElevation) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  const GuideSnapshot near = splitOver(phantomDesign(scan), overTheImplants(11000));
  C3DTransformation far;
  far.translation = Vec3d(500, -300, -400);
  GuideObserver observer;
  const std::vector<int> namedNear = namedElevations(computeGuideMesh(near, observer));
  const std::vector<int> namedFar =
      namedElevations(computeGuideMesh(movedDesign(near, far), observer));
  ASSERT_FALSE(namedNear.empty());
  EXPECT_EQ(namedFar, namedNear);
}

// An upper jaw is the lower one turned over: the elevation that its answers name holds there too,
// computed at that elevation.
TEST(TemplateAdvice, TheElevationNamedForAnUpperJawHoldsThere) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  const GuideSnapshot design = phantomDesign(scan);
  C3DTransformation over;
  over.setAxisAngleRotation(Vector(1, 0, 0), M_PI);
  const auto upper = [&](int elevation) {
    GuideSnapshot turned = movedDesign(splitOver(design, overTheImplants(elevation)), over);
    turned.lowerJaw = false;
    return turned;
  };
  GuideObserver observer;
  for (const int asked : {4000, 11000}) {
    SCOPED_TRACE(asked);
    const GuideResult answer = computeGuideMesh(upper(asked), observer);
    const std::vector<int> named = namedElevations(answer);
    ASSERT_FALSE(named.empty()) << allSaid(answer);
    EXPECT_THAT(named, testing::Each(named.front()));
    const GuideResult followed = computeGuideMesh(upper(named.front()), observer);
    ASSERT_TRUE(followed.ok()) << followed.message.toStdString();
    EXPECT_THAT(followed.warnings, testing::IsEmpty());
    EXPECT_THAT(followed.sleevesLeftOut, testing::IsEmpty());
  }
}

// Split high through the sleeve supports, the template is two pieces, each held by the pins of
// its side: it was told to be pieces that no pin holds, which would each come loose.
TEST(TemplateAdvice, PiecesThatPinsHoldAreNotToldToComeLoose) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  GuideObserver observer;
  const GuideResult result =
      computeGuideMesh(splitOver(phantomDesign(scan), overTheImplants(9000)), observer);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  EXPECT_GT(judgeWithVtk(*result.templateMesh).parts, 1);
  EXPECT_THAT(result.warnings, testing::IsEmpty());
}

// Too narrow beside the arch, or without offsets too short along it, the surface ends within the
// template: the refusal names the extension and the offsets with which it reaches across it, and
// built with those it does. It said "a larger extension", and one more round went by each time.
TEST(TemplateAdvice, ASurfaceThatEndsWithinTheTemplateIsToldTheValuesThatReachAcrossIt) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  const GuideSnapshot design = phantomDesign(scan);
  static const QRegularExpression named(QStringLiteral(
      "with an extension of ([0-9.]+) mm \\((\\d+) µm\\) and the offsets \"([^\"]*)\""));
  GuideObserver observer;
  using Offsets = std::vector<std::pair<double, double>>;
  for (const auto& [extension, offsets] :
       {std::pair{12000, Offsets{{20, 0}, {25, 20}}}, {16000, Offsets{}}}) {
    SCOPED_TRACE(offsetsText(offsets).toStdString());
    const GuideResult refused =
        computeGuideMesh(splitOver(design, overTheImplants(6000, extension, offsets)), observer);
    ASSERT_THAT(refused.message.toStdString(), testing::HasSubstr("ends within the template"));
    const QRegularExpressionMatch told = named.match(refused.message);
    ASSERT_TRUE(told.hasMatch()) << refused.message.toStdString() << quiet.text();
    const int wider = told.captured(2).toInt();
    EXPECT_EQ(wider, std::lround(1000 * told.captured(1).toDouble()));
    EXPECT_GE(wider, extension);
    const GuideResult followed = computeGuideMesh(
        splitOver(design, overTheImplants(6000, wider, parseProlongation(told.captured(3)))),
        observer);
    EXPECT_THAT(allSaid(followed), testing::Not(testing::HasSubstr("ends within the template")));
  }
}

// Values that build another surface than the one the design holds, as after an implant moved,
// name no elevation: one found for them would be for another surface.
TEST(TemplateAdvice, AnElevationIsNamedOnlyForTheSurfaceThatTheValuesBuild) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  GuideSnapshot design = splitOver(phantomDesign(scan), overTheImplants(11000));
  design.reductionRequest->extensionMicrons += 3000;
  GuideObserver observer;
  const GuideResult result = computeGuideMesh(design, observer);
  ASSERT_TRUE(result.ok()) << result.message.toStdString();
  EXPECT_THAT(namedElevations(result), testing::IsEmpty());
  EXPECT_THAT(allSaid(result), testing::HasSubstr("smaller elevation"));
}

// On the phantom's design the search splits at 7.5 mm, which wants a smaller elevation, and then
// at 6 mm, which holds; each split is a step, and those that it did not make are passed over at
// its end. A cancel during a split of the search ends the computation after that split, with no
// template and no word but the cancel's own. During the split that ended the search it was not
// seen: the computation went on to the template at 6 mm with its warning of no pin, or to the
// refusal that named 6 mm.
TEST(TemplateAdvice, ACancelDuringTheElevationSearchEndsItAfterThatSplit) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  const GuideSnapshot design = phantomDesign(scan);
  for (const int asked : {4000, 14000}) {
    SCOPED_TRACE(asked);
    const GuideSnapshot split = splitOver(design, overTheImplants(asked));
    // The step of the asked split is the one before the search's reserved steps.
    const Followed whole = computeOnItsThread(split);
    const std::vector<int>& steps = whole.steps;
    EXPECT_TRUE(!whole.result.ok() || steps.back() == whole.range)
        << steps.back() << " of " << whole.range << ": the progress ends at its range";
    const auto passedOver =
        std::ranges::adjacent_find(steps, [](int a, int b) { return b > a + 1; });
    ASSERT_NE(passedOver, steps.end());
    const int askedSplit = *std::next(passedOver) - kMostElevationSplits;
    ASSERT_EQ(*passedOver - askedSplit, 2) << "splits of the search";
    for (const int during : asked == 4000 ? std::vector{1, 2} : std::vector{2}) {
      SCOPED_TRACE(testing::Message() << "cancelled during split " << during);
      const Followed cancelled = computeOnItsThread(split, askedSplit + during);
      EXPECT_EQ(cancelled.result.status, GuideStatus::cancelled) << allSaid(cancelled.result);
      EXPECT_FALSE(cancelled.result.templateMesh);
      EXPECT_FALSE(cancelled.result.reductionGuide);
      EXPECT_EQ(allSaid(cancelled.result), "The template computation was cancelled.");
      EXPECT_EQ(std::ranges::count_if(cancelled.steps,
                                      [&](int value) {
                                        return value > askedSplit &&
                                               value <= askedSplit + kMostElevationSplits;
                                      }),
                during);
    }
  }
}

// A split template is mended in two parts, the template's rounds and then the reduction guide's,
// each a step with a stop test after it: a cancel during the reduction guide's first round, after
// the template's mending, ends the computation there too, and a whole one ends at its range.
TEST(TemplateAdvice, ACancelDuringTheReductionGuidesMendingEndsItThere) {
  const CapturedDiagnostics quiet;
  const auto scan = phantomScan();
  const GuideSnapshot split = splitOver(phantomDesign(scan), overTheImplants(6000));
  const Followed whole = computeOnItsThread(split);
  ASSERT_TRUE(whole.result.ok()) << allSaid(whole.result);
  ASSERT_TRUE(whole.result.reductionGuide);
  EXPECT_EQ(whole.steps.back(), whole.range);
  // The reduction guide's rounds come before the checks' step, the template's before them.
  const int guidesFirstRound = whole.range - kMendingSteps;
  ASSERT_NE(std::ranges::find(whole.steps, guidesFirstRound), whole.steps.end());
  const Followed cancelled = computeOnItsThread(split, guidesFirstRound);
  EXPECT_EQ(cancelled.result.status, GuideStatus::cancelled) << allSaid(cancelled.result);
  EXPECT_FALSE(cancelled.result.templateMesh);
  EXPECT_FALSE(cancelled.result.reductionGuide);
  EXPECT_EQ(allSaid(cancelled.result), "The template computation was cancelled.");
  EXPECT_EQ(cancelled.steps.back(), guidesFirstRound);
}

}  // namespace
