#include <gmock/gmock.h>

#include <QFile>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <regex>

#include "anatomy/nerves/nerve.h"
#include "anatomy/ridge/bone_ridge.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "planning/alignment/other_jaw.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/export/x1_plan_case.h"
#include "planning/implants/implant_bone.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/remote_xform.h"
#include "planning/storage/case_storage.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/step_approval.h"
#include "tests/casefile/samples.h"
#include "tests/planning/implant_in_bone_case.h"
#include "tests/planning/implant_step.h"
#include "tests/planning/plan_export.h"
#include "tests/support/biting_jaw.h"
#include "tests/support/gap_at_46.h"
#include "tests/support/implant_in_either_jaw.h"
#include "tests/support/imported_volume.h"
#include "tests/support/phantom_data.h"
#include "tools/phantom/phantom.h"
#include "views/render_widget.h"

namespace {

using enum oxaGuiCommand;
using test::ImplantInBone;
using testing::HasSubstr;
using testing::Not;

// At 46 the crest is too faint for the bone level and the level is first reached inside the
// mandible's lower border; at 36 the arch runs inside a crown. 46 stands on its ridge with its
// body in the bone; 36 is not inserted, and one message says which and why.
TEST_F(ImplantInBone, TheChartsImplantStandsInTheRidgeOrIsNotInsertedAndTheUserIsToldOnce) {
  const oxaImplant* at46 = clickTooth(46);
  ASSERT_NE(at46, nullptr) << viewed.prompts.text();
  EXPECT_NEAR(shoulderOf(*at46)[2], test::BitingJaw::kCrest, 2) << shoulderOf(*at46);
  EXPECT_THAT(implantsOutsideBone(doc), testing::IsEmpty());
  EXPECT_THAT(viewed.prompts.shown, testing::IsEmpty()) << viewed.prompts.text();

  EXPECT_EQ(clickTooth(36), nullptr);
  ASSERT_EQ(viewed.prompts.shown.size(), 1u) << viewed.prompts.text();
  EXPECT_EQ(viewed.prompts.shown[0].title, "Implant not inserted");
  EXPECT_THAT(viewed.prompts.text(),
              HasSubstr("At tooth 36 the arch runs through a tooth's crown, and no ridge of a gap "
                        "was found below it. The implant was not inserted"));
}

// Moved down until most of its body hangs below the jaw, the implant is named wherever a nerve
// contact would be: the approval of the implants, the question before printing and the plan,
// on its first page and the implant's own.
TEST_F(ImplantInBone, AnImplantOutsideTheBoneIsNamedInTheApprovalThePrintQuestionAndThePlan) {
  oxaImplant* implant = moved46({0, 0, -16});
  ASSERT_NE(implant, nullptr);
  ASSERT_NEAR(shoulderOf(*implant)[2], test::BitingJaw::kCrest - 17.5, 2);
  const std::vector<ImplantOutsideBone> outside = implantsOutsideBone(doc);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_GT(outside[0].outside, 5);
  EXPECT_EQ(outside[0].beyond, 0);
  expectNamedWhereANerveContactIs(
      "Implant 46: over [0-9.]+ mm of its 10.0 mm length, part or all of its body lies "
      "outside the bone",
      "SurgicalPlan-implant-outside-bone.pdf");
}

// Moved out of the CT's field, nothing is known of the bone it stands in, over all its length: it
// is named so wherever an implant outside the bone is.
TEST_F(ImplantInBone, AnImplantBeyondTheCtIsNamedAsNotKnownToStandInBone) {
  ASSERT_NE(moved46({-20, 0, 0}), nullptr);
  const std::vector<ImplantOutsideBone> outside = implantsOutsideBone(doc);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_EQ(outside[0].outside, 0);
  EXPECT_EQ(outside[0].beyond, 10);
  expectNamedWhereANerveContactIs(
      "Implant 46: over 10\\.0 mm of its 10\\.0 mm length, part or all of its body lies beyond "
      "the CT, where its bone is not known\\.",
      "SurgicalPlan-implant-beyond-ct.pdf");
}

TEST_F(ImplantInBone, TheSentenceSaysWhatLiesOutsideTheBoneAndWhatBeyondTheCt) {
  const struct {
    double outside, beyond;
    const char* said;
  } cases[] = {
      {2.5, 0,
       "Implant 46: over 2.5 mm of its 10.0 mm length, part or all of its body lies outside the "
       "bone of the jaw."},
      {0, 4,
       "Implant 46: over 4.0 mm of its 10.0 mm length, part or all of its body lies beyond the "
       "CT, where its bone is not known."},
      {2.5, 4,
       "Implant 46: over 2.5 mm of its 10.0 mm length, part or all of its body lies outside the "
       "bone of the jaw, and over 4.0 mm beyond the CT, where its bone is not known."},
  };
  for (const auto& [outside, beyond, said] : cases) {
    EXPECT_EQ(outsideBoneText({.implant = {},
                               .implantName = "46",
                               .outside = outside,
                               .beyond = beyond,
                               .length = 10})
                  .toStdString(),
              said);
  }
}

/// The case over a CT whose field ends inside the ridge of 46, with a bone level that finds its
/// crest.
class ImplantInBoneCtEndingInTheRidge : public ImplantInBone {
 protected:
  ImplantInBoneCtEndingInTheRidge()
      : ImplantInBone(test::BitingJaw::fieldOfView({-50, -50, -15}, {50, 50, 50}), 500) {}
};

TEST_F(ImplantInBoneCtEndingInTheRidge,
       TheDefaultImplantIsNotInsertedWhereItWouldReachBeyondTheCt) {
  EXPECT_EQ(clickTooth(46), nullptr);
  ASSERT_EQ(viewed.prompts.shown.size(), 1u) << viewed.prompts.text();
  EXPECT_EQ(viewed.prompts.shown[0].title, "Implant not inserted");
  EXPECT_THAT(viewed.prompts.text(),
              HasSubstr("Below the arch at tooth 46, an implant 10.0 mm long would reach beyond "
                        "the CT: over at least 3.4 mm of its length, part or all of its body would "
                        "lie where its bone is not known. A shorter implant may end within the "
                        "CT. The implant was not inserted"));
}

/// The same case, for the changes that an approval makes.
class CaseChangesByApproval : public ImplantInBone {};

// An approval assumed without asking would confirm a canal contact, or a body outside the bone,
// without a word: it asks with their lines, No its default. With nothing to name it asks nothing.
TEST_F(CaseChangesByApproval,
       AnApprovalGivenWithoutAskingNamesTheCanalContactAndTheBodyOutsideTheBone) {
  oxaImplant* implant = clickTooth(46);
  ASSERT_NE(implant, nullptr);
  EXPECT_TRUE(askStepApproval(doc, Implants, false, true));
  EXPECT_THAT(viewed.prompts.shown, testing::IsEmpty()) << viewed.prompts.text();
  EXPECT_TRUE(doc.workflow().isApproved(Implants));

  // The right canal along the jaw past 46, and the implant lowered onto it.
  oxaNerve* nerve = doc.nerves().getNerve(1);
  for (const double degrees : {-175, -160, -145, -130, -115, -100}) {
    const double angle = degrees * std::numbers::pi / 180;
    nerve->addMarkerPoint(
        {test::BitingJaw::kRadius * std::cos(angle), test::BitingJaw::kRadius * std::sin(angle),
         test::BitingJaw::kCanalHeight},
        true, false);
  }
  const auto lower = [&](double by) {
    const ON_Xform placement =
        ON_Xform::Translation(ON_3dVector(0, 0, -by)) * implant->getPlacement();
    doc.objects().setObjectTransform(&implant->mesh, placement, ViewType::Unassigned, false);
  };
  const std::string canal = "Implant 46: its [a-z ]+ reaches [a-z0-9. ]+canal of the right nerve";
  const std::string bone =
      "Implant 46: over [0-9.]+ mm of its 10.0 mm length, part or all of its body lies outside the "
      "bone";
  const struct {
    const char* name;
    double lowered;
    bool canal, bone;
    QMessageBox::StandardButton answer;
  } steps[] = {{"into the canal", 5, true, false, QMessageBox::No},
               {"through the lower border", 10, true, true, QMessageBox::Yes}};
  for (const auto& [name, lowered, namesCanal, namesBone, answer] : steps) {
    SCOPED_TRACE(name);
    lower(lowered);
    viewed.prompts.shown.clear();
    viewed.prompts.answers.push_back(answer);
    EXPECT_EQ(askStepApproval(doc, Implants, false, true), answer == QMessageBox::Yes);
    ASSERT_EQ(viewed.prompts.shown.size(), 1u);
    const std::string text = viewed.prompts.shown[0].text.toStdString();
    EXPECT_EQ(count(text, canal) > 0, namesCanal) << text;
    EXPECT_EQ(count(text, bone), namesBone ? 1 : 0) << text;
    EXPECT_EQ(viewed.prompts.shown[0].defaultButton, QMessageBox::No);
    EXPECT_EQ(doc.workflow().isApproved(Implants), answer == QMessageBox::Yes);
  }
}

}  // namespace

namespace {

/// The case over the phantom's own lower jaw, its arch laid as a user lays it.
class ImplantInBoneBesideARoot : public ImplantInBone {
 protected:
  explicit ImplantInBoneBesideARoot(vtkImageData& ct = test::ownJawCt())
      : ImplantInBone(ct, test::archOverTheTeeth(), 800) {}
};

// On this arch the chart's 46 lies 5 mm mesial of the gap's middle: standing below it, the
// implant reached 0.5 mm into the root of 45. It stands along the arch as far as it must to keep
// its clearance, and nothing is said.
TEST_F(ImplantInBoneBesideARoot, TheChartsImplantKeepsItsClearanceToTheRootBesideIt) {
  for (const auto& [diameter, orderCode] :
       {std::pair{"4.0", "SMP-ST-40-100"}, std::pair{"5.0", "SMP-ST-50-100"}}) {
    SCOPED_TRACE(diameter);
    chosen = kSampleImplant;
    chosen.diameter = diameter;
    chosen.orderCode = orderCode;
    const oxaImplant* implant = clickTooth(46);
    ASSERT_NE(implant, nullptr) << viewed.prompts.text();
    EXPECT_THAT(viewed.prompts.shown, testing::IsEmpty()) << viewed.prompts.text();
    const ON_3dVector out = implant->getPlacement() * ON_3dVector(0, 0, 1);
    const phantom::NearestTooth nearest =
        test::nearestToothToBody(shoulderOf(*implant), Vec3d(out.x, out.y, out.z),
                                 implant->getLength(), implant->getDiameter() / 2, 46, false);
    EXPECT_GE(nearest.distance, kRootClearance - 0.25) << "to " << nearest.fdi;
    EXPECT_THAT(implantsOutsideBone(doc), testing::IsEmpty());
    ASSERT_TRUE(doc.implants().deleteImplantAtPosition(4, 6));
  }
}

/// The same with a tooth standing in the gap beside the middle, too near for an implant.
class ImplantInBoneInANarrowGap : public ImplantInBoneBesideARoot {
 protected:
  ImplantInBoneInANarrowGap() : ImplantInBoneBesideARoot(test::ownJawCtWithAToothIn46()) {}
};

TEST_F(ImplantInBoneInANarrowGap, TheChartsImplantIsNotInsertedAndTheUserIsToldOnce) {
  EXPECT_EQ(clickTooth(46), nullptr);
  ASSERT_EQ(viewed.prompts.shown.size(), 1u) << viewed.prompts.text();
  EXPECT_EQ(viewed.prompts.shown[0].title, "Implant not inserted");
  EXPECT_THAT(viewed.prompts.text(),
              testing::MatchesRegex(".*At tooth 46, an implant 4\\.0 mm wide would (stand "
                                    "[0-9.]+ mm from the root of a tooth beside it, where it "
                                    "should keep 1\\.5 mm|reach into the root of a tooth; it "
                                    "should keep 1\\.5 mm from the roots beside it).*The "
                                    "implant was not inserted.*"));
}

}  // namespace

namespace {

/// How a case over both jaws has its arch: dragged by its handles in the axial slice that the
/// views show first, at `height`, through the mandible.
struct ArchSlice {
  int jaw;
  double height;
  const char* name;
};

class ImplantInBoneOnBothJaws : public test::ImplantInEitherJaw<ArchSlice> {
 protected:
  ImplantInBoneOnBothJaws() : ImplantInEitherJaw(test::biteCtAboutTheArch(), archText(kLowerJaw)) {
    doc.anatomy().applyRemoteBiteSpline(archText(GetParam().jaw));
    doc.anatomy().setArchPlaced(GetParam().jaw, true);
  }

  std::string archText(int jaw) const {
    const auto& arch = phantom::biteTruth().arch;
    std::ostringstream text;
    text << (jaw == kUpperJaw ? "UpperJaw " : "LowerJaw ") << jaw;
    for (const auto& handle : {arch.front(), arch[arch.size() / 2], arch.back()})
      text << ' ' << handle[0] << ' ' << handle[1] << ' ' << GetParam().height;
    text << " -1";
    return text.str();
  }
};

// Above an upper arch drawn through the mandible, the chart's 15 stood in the mandible's bone
// beside its canal, turned as an upper implant, and nothing was said. No chart implant stands
// beyond where the rows meet; one refused over an arch drawn in the opposing jaw says where to
// draw it, and over the case's own jaw says nothing of it.
TEST_P(ImplantInBoneOnBothJaws, NoChartImplantStandsInTheOpposingJaw) {
  const bool upper = GetParam().jaw == kUpperJaw;
  const bool archInTheOtherJaw = upper ? GetParam().height < 0 : GetParam().height > 0;
  int refused = 0;
  for (const int position : {1, 3, 4, 5, 6, 7}) {
    for (const int quadrant : upper ? std::array{1, 2} : std::array{3, 4}) {
      const int fdi = 10 * quadrant + position;
      SCOPED_TRACE(fdi);
      const auto point = doc.implants().getToothPointOnSpline(quadrant, position);
      ASSERT_TRUE(point);
      ASSERT_NEAR((*point)[2], GetParam().height, 0.5) << "the arch is not in its slice";
      viewed.prompts.shown.clear();
      const oxaImplant* implant = clickTooth(fdi);
      if (implant) {
        const double shoulder = shoulderOf(*implant)[2];
        EXPECT_TRUE(upper ? shoulder > 0 : shoulder < 0)
            << "in the opposing jaw at " << shoulderOf(*implant);
        ASSERT_TRUE(doc.implants().deleteImplantAtPosition(quadrant, position));
        continue;
      }
      ++refused;
      ASSERT_EQ(viewed.prompts.shown.size(), 1u) << viewed.prompts.text();
      const int arch =
          count(viewed.prompts.text(),
                upper ? "Here the arch of the upper jaw lies in the lower jaw: draw it "
                        "through the upper teeth\\."
                      : "Here the arch of the lower jaw lies in the upper jaw: draw it "
                        "through the lower teeth\\.");
      EXPECT_EQ(arch, archInTheOtherJaw ? 1 : 0) << viewed.prompts.text();
    }
  }
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(BothCases, ImplantInBoneOnBothJaws,
                         testing::Values(ArchSlice{kUpperJaw, -11, "UpperThroughTheMandible"},
                                         ArchSlice{kLowerJaw, -11, "LowerThroughItsOwnBone"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// In a CT that holds one row of teeth no split is ever found: an upper case's arch drawn through
// the lower crowns is named where the arch's step is approved and where the chart's implants are
// refused; the lower case's own arch through them is not.
class ArchInTheOtherJawWithoutASplit : public ImplantInBone {
 protected:
  ArchInTheOtherJawWithoutASplit() : ImplantInBone(lowerJaw(), archText(kLowerJaw), 300) {}

  static vtkImageData& lowerJaw() {
    static const ImagePointer image = test::imageOf(
        phantom::makeVolume({.voxelSize = 0.5, .low = {-42, -42, -26}, .high = {42, 34, 20}}));
    return *image;
  }

  // Through the lower crowns, 2.5 mm below their cusps, from 47 over 41 to 37.
  static std::string archText(int jaw) {
    std::ostringstream text;
    text << (jaw == kUpperJaw ? "UpperJaw " : "LowerJaw ") << jaw;
    for (const int fdi : {47, 41, 37}) {
      const auto tooth = std::ranges::find(phantom::truth().teeth, fdi, &phantom::Tooth::fdi);
      text << ' ' << tooth->cusp[0] << ' ' << tooth->cusp[1] << ' ' << tooth->cusp[2] - 2.5;
    }
    text << " -1";
    return text.str();
  }

  void caseOf(int jaw) {
    session.setCurrentJaw(jaw);
    doc.anatomy().showJawWidgets(jaw, false);
    doc.anatomy().applyRemoteBiteSpline(archText(jaw));
    doc.anatomy().setArchPlaced(jaw, true);
    ASSERT_FALSE(findCaseJawSplit(doc));
  }
};

TEST_F(ArchInTheOtherJawWithoutASplit, IsNamedInTheArchsApprovalAndTheChartsRefusals) {
  for (const int jaw : {kUpperJaw, kLowerJaw}) {
    const bool upper = jaw == kUpperJaw;
    SCOPED_TRACE(upper ? "upper case" : "lower case");
    ASSERT_NO_FATAL_FAILURE(caseOf(jaw));
    viewed.prompts.shown.clear();
    viewed.prompts.answers.push_back(QMessageBox::No);
    askStepApproval(doc, Occlusion, true);
    EXPECT_EQ(count(viewed.prompts.text(),
                    "The arch of the upper jaw runs through the crowns of the lower jaw: draw it "
                    "through the upper teeth\\."),
              upper ? 1 : 0)
        << viewed.prompts.text();
    if (!upper) continue;
    // Over the lower crowns the jaw's contrast was read against the mouth's air, and the face's
    // soft tissue above them passed for an upper jaw's bone at 18, 24 and 26.
    for (const int quadrant : {1, 2}) {
      for (int position = 1; position <= 8; ++position) {
        const int fdi = 10 * quadrant + position;
        SCOPED_TRACE(fdi);
        viewed.prompts.shown.clear();
        EXPECT_EQ(clickTooth(fdi), nullptr) << "the arch runs through the lower crowns";
        EXPECT_EQ(count(viewed.prompts.text(),
                        "Here the arch of the upper jaw lies in the lower jaw: draw it through "
                        "the upper teeth\\."),
                  1)
            << viewed.prompts.text();
      }
    }
  }
}

}  // namespace

namespace {

// The patient whose rows interlock, the upper incisors 4 mm over the lower ones, as the lower case:
// the program parts the rows by a surface that winds among the cusps, which near the last molars
// stands 3-4 mm above the flat layer where the rows meet.
class ArchOnAnInterlockingBite : public ImplantInBone {
 protected:
  ArchOnAnInterlockingBite() : ImplantInBone(interlocking(), archText(), 800) {
    doc.anatomy().setArchPlaced(kLowerJaw, true);
  }

  static vtkImageData& interlocking() {
    static const ImagePointer image = [] {
      phantom::VolumeOptions options = phantom::biteVolumeOptions(0.5);
      options.low = {-50, -45, options.low[2]};
      options.high = {50, 40, options.high[2]};
      options.overbite = 4;
      return test::imageOf(phantom::makeVolume(options));
    }();
    return *image;
  }

  static const phantom::Truth& truth() { return phantom::biteTruth(phantom::Bite(4)); }

  // Over the lower row: from 47 over the middle of 41 and 31 to 37.
  static std::string archText() {
    const auto cusp = [](int fdi) {
      return Point3d(std::ranges::find(truth().teeth, fdi, &phantom::Tooth::fdi)->cusp.data());
    };
    std::ostringstream text;
    text << "LowerJaw " << kLowerJaw;
    for (const Point3d& handle : {cusp(47), (cusp(41) + cusp(31)) / 2, cusp(37)})
      text << ' ' << handle[0] << ' ' << handle[1] << ' ' << handle[2];
    text << " -1";
    return text.str();
  }

  // What the chart says when it inserts an implant at a tooth from a point of the arch; empty
  // where it inserts one, which it takes out again.
  std::string refusalAt(int quadrant, int position, const Point3d& point) {
    viewed.prompts.shown.clear();
    doc.anatomy().insertImplantAtTooth({quadrant, position}, point);
    if (doc.implants().findImplantByPosition(quadrant, position)) {
      EXPECT_TRUE(doc.implants().deleteImplantAtPosition(quadrant, position));
      return {};
    }
    return viewed.prompts.text();
  }

  // The axial slice through a row's crowns `into` mm beyond the mean height of its cusps.
  static double sliceThrough(bool upper, double into) {
    double height = 0;
    int count = 0;
    for (const phantom::Tooth& tooth : truth().teeth) {
      if (!tooth.present || (tooth.fdi / 10 <= 2) != upper) continue;
      height += tooth.cusp[2], ++count;
    }
    return height / count + into;
  }
};

// The arch drawn in an axial slice through the upper crowns, 6 mm above their cusps, is named as
// lying in the other jaw at every position of the lower row that the chart refuses: judged by the
// surface that parts the rows, which at the incisors and the last molars stands 1-4 mm above the
// flat layer where they meet.
TEST_F(ArchOnAnInterlockingBite, ThroughTheUpperCrownsItIsNamedAtEveryRefusal) {
  const auto split = findCaseJawSplit(doc);
  ASSERT_TRUE(split && split->surface) << "the rows interlock";
  const double height = sliceThrough(true, 6);
  int named = 0, refused = 0;
  for (const int quadrant : {3, 4}) {
    for (int position = 1; position <= 7; ++position) {
      const int fdi = 10 * quadrant + position;
      auto point = doc.implants().getToothPointOnSpline(quadrant, position);
      ASSERT_TRUE(point);
      (*point)[2] = height;
      viewed.prompts.shown.clear();
      doc.anatomy().insertImplantAtTooth({quadrant, position}, *point);
      if (const oxaImplant* implant = doc.implants().findImplantByPosition(quadrant, position)) {
        // Over a gap, in the lower jaw's ridge.
        const Point3d shoulder = shoulderOf(*implant);
        EXPECT_LT(shoulder[2], split->heightAt(shoulder[0], shoulder[1])) << fdi;
        ASSERT_TRUE(doc.implants().deleteImplantAtPosition(quadrant, position));
        continue;
      }
      ++refused;
      const int here = count(viewed.prompts.text(),
                             "Here the arch of the lower jaw lies in the upper jaw: draw it "
                             "through the lower teeth\\.");
      EXPECT_EQ(here, 1) << fdi << ": " << viewed.prompts.text();
      named += here;
    }
  }
  EXPECT_GE(refused, 11) << "where the lower teeth stand";
  EXPECT_EQ(named, refused);
}

// Drawn through the lower crowns 1 mm below their cusps, the arch lies in its own jaw: a refusal
// names the lower tooth, not the upper jaw's bone, and nothing says that the arch lies in the
// other jaw. So in the axial slice 1 mm below their mean height, where the upper canine's and
// incisors' edges reach past the lower ones, and through each crown 1 mm below its own cusp,
// which at the last molars lies 3 mm above the flat layer where the rows meet but below the
// surface that parts them.
TEST_F(ArchOnAnInterlockingBite, JustBelowTheLowerCuspsNoRefusalNamesTheOtherJaw) {
  const double slice = sliceThrough(false, -1);
  for (const int quadrant : {3, 4}) {
    for (int position = 1; position <= 7; ++position) {
      const int fdi = 10 * quadrant + position;
      SCOPED_TRACE(testing::Message() << "in the slice at " << fdi);
      auto point = doc.implants().getToothPointOnSpline(quadrant, position);
      ASSERT_TRUE(point);
      (*point)[2] = slice;
      EXPECT_THAT(refusalAt(quadrant, position, *point), Not(HasSubstr("upper jaw")));
    }
  }
  for (const phantom::Tooth& tooth : truth().teeth) {
    if (!tooth.present || tooth.fdi / 10 <= 2) continue;
    SCOPED_TRACE(testing::Message() << "below the cusp of " << tooth.fdi);
    const Point3d point(tooth.cusp[0], tooth.cusp[1], tooth.cusp[2] - 1);
    EXPECT_THAT(refusalAt(tooth.fdi / 10, tooth.fdi % 10, point), Not(HasSubstr("upper jaw")));
  }
}

}  // namespace

namespace {

/// A CT of the phantom's lower jaw, with no arch laid, at the bone level that a new case gets.
struct JawCt {
  vtkImageData& (*ct)();
  const char* name;
};

/// In voxels of 1 mm, as the main window's trials show it.
vtkImageData& windowTrialCt() {
  static const ImagePointer image = test::imageOf(phantom::makeVolume());
  return *image;
}

class SunkImplantInBone : public ImplantInBone, public testing::WithParamInterface<JawCt> {
 protected:
  SunkImplantInBone() : ImplantInBone(GetParam().ct(), "", 0) {
    session.options().m_nVolumeViewBoneLevel =
        static_cast<int>(getVolumeData(session.model())->getUpperQuantile());
  }
};

/// The info window, as the user reads it.
struct InfoWindow : IHelpPresenter {
  void showInfoText(const QString& text) override { shown = text; }
  void hideInfoText() override { shown.clear(); }
  QString shown;
};

/// Of the body's points, half a millimetre apart along it, at its axis and round its rim, the
/// share that the phantom's truth has in bone, below its top millimetre.
double shareInBoneByTruth(const Point3d& shoulder, const Vec3d& out, double length, double radius) {
  const Vec3d side = std::abs(out[2]) < 0.9 ? Vec3d(0, 0, 1) : Vec3d(1, 0, 0);
  const Vec3d u = cross(out, side).normalized(), v = cross(out, u);
  int in = 0, all = 0;
  for (double depth = 1; depth <= length; depth += 0.5) {
    for (int step = 0; step <= 12; ++step) {
      const double turn = step * std::numbers::pi / 6, r = step == 12 ? 0 : radius;
      const Point3d p = shoulder - depth * out + r * (std::cos(turn) * u + std::sin(turn) * v);
      ++all;
      in += phantom::distanceToBone({p[0], p[1], p[2]}) < 0;
    }
  }
  return static_cast<double>(in) / all;
}

/// From the point to the nearer canal's centre line, in mm.
double distanceToCanal(const Point3d& point) {
  double nearest = 1e9;
  for (const auto* canal : {&phantom::truth().leftCanal, &phantom::truth().rightCanal}) {
    for (std::size_t i = 1; i < canal->size(); ++i) {
      const Point3d a((*canal)[i - 1].data()), b((*canal)[i].data());
      const Vec3d ab = b - a;
      const double t = std::clamp(dot(point - a, ab) / dot(ab, ab), 0.0, 1.0);
      nearest = std::min(nearest, (point - (a + t * ab)).length());
    }
  }
  return nearest;
}

// The sample's implant at each of the phantom's sites, sunk below the crest, moved out through
// the lingual cortex, or down into the canal: the info window names it outside the bone only
// where the phantom has its body leave the bone. Sunk 5 mm it stands where the drag's timing trial
// places it, its whole body in the marrow under the crest's cortex.
TEST_P(SunkImplantInBone, TheInfoWindowNamesAnImplantOutsideTheBoneOnlyWhereItLeavesIt) {
  InfoWindow info;
  doc.surroundings().help = &info;
  const struct {
    const char* name;
    double depth, lingual;
    bool canal;
  } rows[] = {
      {"on the crest", 0, 0, false},
      {"sunk 2 mm", 2, 0, false},
      {"sunk 5 mm", 5, 0, false},
      {"sunk 8 mm", 8, 0, false},
      {"out through the lingual cortex", 2, 5, false},
      {"its apex in the canal", 0, 0, true},
  };
  for (const phantom::ImplantSite& site : phantom::truth().implantSites) {
    for (const auto& row : rows) {
      SCOPED_TRACE(testing::Message() << site.fdi << ", " << row.name);
      const Vec3d out(site.axis.data());
      // Toward the middle of the arch, across the jaw.
      const Vec3d lingual = Vec3d(-site.crest[0], 0, 0).normalized();
      // With its apex 2 mm past the canal's wall, toward its centre line.
      const double depth = row.canal ? site.distanceToCanal + 2 - 10 : row.depth;
      const Point3d at = Point3d(site.crest.data()) - depth * out + row.lingual * lingual;
      oxaImplant* implant = doc.implants().insertImplantFromDescription(
          site.fdi / 10, site.fdi % 10, chosen, ImplantPlanner::Standing::ByCaller, &at);
      ASSERT_NE(implant, nullptr);
      const double inBone = shareInBoneByTruth(shoulderOf(*implant), out, implant->getLength(),
                                               implant->getDiameter() / 2);
      const bool leaves = row.lingual > 0;
      if (leaves) {
        ASSERT_LT(inBone, 0.9);
      } else {
        ASSERT_EQ(inBone, 1);
      }
      if (row.canal) {
        const Point3d apex = shoulderOf(*implant) - implant->getLength() * out;
        ASSERT_LT(distanceToCanal(apex), phantom::truth().canalRadius) << apex;
      }
      // Dragged a little across the jaw and let go, as the window's trial moves it.
      const ON_Xform to = ON_Xform::Translation(ON_3dVector(0, 0.2, 0)) * implant->getPlacement();
      sendRemoteXForm(doc, implant->mesh.ModelObjectId(), to, ViewType::Axial, 0, true);
      EXPECT_EQ(info.shown.contains("outside the bone"), leaves) << info.shown.toStdString();
      doc.objects().setObjectTransform(&implant->mesh, to, ViewType::Unassigned, false);
      EXPECT_EQ(implantsOutsideBone(doc).size(), leaves ? 1u : 0u);
      ASSERT_TRUE(doc.implants().deleteImplantAtPosition(site.fdi / 10, site.fdi % 10));
    }
  }
  doc.surroundings().help = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Jaws, SunkImplantInBone,
                         testing::Values(JawCt{windowTrialCt, "WindowTrial"},
                                         JawCt{test::cbctJawCt, "ConeBeam"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
