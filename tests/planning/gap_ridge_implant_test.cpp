#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <tuple>

#include "anatomy/ridge/bone_ridge.h"
#include "planning/alignment/other_jaw.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/implants/implant_bone.h"
#include "planning/objects/remote_xform.h"
#include "planning/objects/undo_xform.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "tests/planning/implant_in_bone_case.h"
#include "tests/support/gap_at_46.h"
#include "tests/support/phantom_data.h"
#include "views/view_group.h"
#include "volume/volume_data.h"

namespace {

using testing::HasSubstr;

/// The height of the phantom's gaps' crests.
constexpr double kCrestHeight = -10.5;

/// Where the phantom's bone lies about a body: the share of its surface and axis, down to its apex,
/// that lies more than `margin` mm inside the jaw's bone (as if there were no sockets); of the
/// patient who bites with `bite`, in `rows`.
double shareInBone(const Point3d& shoulder, const Vec3d& outward, double length, double radius,
                   double margin = 0, bool bite = false, const phantom::Bite& rows = {}) {
  const Vec3d axis = outward.normalized();
  const Vec3d side = std::abs(axis[0]) < 0.9 ? Vec3d(1, 0, 0) : Vec3d(0, 1, 0);
  const Vec3d u = cross(axis, side).normalized();
  const Vec3d v = cross(axis, u);
  int in = 0, all = 0;
  for (double depth = 0.5; depth <= length; depth += 0.5) {
    for (int step = 0; step < 13; ++step) {
      const double turn = step * std::numbers::pi / 6;
      const double r = step == 12 ? 0 : radius;
      const Point3d p = shoulder - depth * axis + r * (std::cos(turn) * u + std::sin(turn) * v);
      ++all;
      in += phantom::distanceToBone({p[0], p[1], p[2]}, bite, rows) < -margin;
    }
  }
  return static_cast<double>(in) / all;
}

struct Info : IHelpPresenter {
  void showInfoText(const QString& text) override { shown = text; }
  void hideInfoText() override { shown.clear(); }
  QString shown;
};

/// A cone-beam CT of the phantom's own lower jaw: the size of its voxels and its noise, in mm and
/// grey values; named in the tests' names and in the tables kept.
struct JawCbct {
  double voxel = 0.5;
  double noise = 40;
  const char* name = "";
};

/// The phantom's own lower jaw as an uncalibrated cone-beam CT shows it, with the arch a user
/// lays, at the bone level a new case gets.
class GapRidgeCase : public test::ImplantInBone {
 protected:
  /// Without an arch, the case keeps the one it is given: in the middle axial slice.
  explicit GapRidgeCase(const std::string& arch = test::archOverTheTeeth(), const JawCbct& ct = {})
      : ImplantInBone(test::cbctJawCt(ct.voxel, ct.noise), arch, 0), ownArch(arch.empty()) {
    defaultLevel = static_cast<int>(getVolumeData(session.model())->getUpperQuantile());
    session.options().m_nVolumeViewBoneLevel = defaultLevel;
  }

  /// As a click on the tooth's button in the chart inserts it, the arch drawn in the axial slice
  /// through the cusps, where a user draws it, or the case's own.
  oxaImplant* clickTooth(int fdi) {
    auto point = doc.implants().getToothPointOnSpline(fdi / 10, fdi % 10);
    if (!point) return nullptr;
    if (!ownArch) (*point)[2] = 0;
    doc.anatomy().insertImplantAtTooth({fdi / 10, fdi % 10}, *point);
    return doc.implants().findImplantByPosition(fdi / 10, fdi % 10);
  }

  void useArticle(const char* diameter, const char* length, const char* orderCode) {
    chosen = kSampleImplant;
    chosen.diameter = diameter;
    chosen.length = length;
    chosen.orderCode = orderCode;
  }

  /// On a gap's crest, its body in the jaw's bone and clear of the roots beside it.
  static void expectInTheRidge(const oxaImplant& implant, int fdi) {
    const Point3d shoulder = shoulderOf(implant);
    EXPECT_NEAR(shoulder[2], kCrestHeight, 1.5) << shoulder;
    const double radius = implant.getDiameter() / 2;
    EXPECT_GT(shareInBone(shoulder, outOf(implant), implant.getLength(), radius), 0.95);
    const phantom::NearestTooth nearest =
        test::nearestToothToBody(shoulder, outOf(implant), implant.getLength(), radius, fdi, false);
    EXPECT_GE(nearest.distance, kRootClearance - 0.25) << "to " << nearest.fdi;
  }

  static Vec3d outOf(const oxaImplant& implant) {
    const ON_3dVector out = implant.getPlacement() * ON_3dVector(0, 0, 1);
    return {out.x, out.y, out.z};
  }

  /// The chart's implants, 5.0 x 13 and 4.0 x 10, at each position over a gap.
  void expectTheChartsImplantsInEachGap();

  /// Every tooth position at three levels, its table kept as `kept`.
  void expectEveryPositionPlacedOrRefusedForItsTrueReason(const std::string& kept);

  int defaultLevel = 0;
  bool ownArch;
};

/// What stands under a position's point of the arch, by the phantom's truth, at the crests'
/// height: a gap where every tooth lies 2 mm or more from it over the ridge, a tooth where the
/// point lies in one; or the point lies beside the jaw.
enum class Under { Gap, Tooth, Either, Beside };

Under underPoint(const Point3d& point) {
  const phantom::NearestTooth near = phantom::nearestTooth({point[0], point[1], -9});
  if (near.distance < 0.5) return Under::Tooth;
  if (phantom::distanceToBone({point[0], point[1], kCrestHeight - 1.5}) > -0.5)
    return Under::Beside;
  return near.distance >= 2 ? Under::Gap : Under::Either;
}

/// What the chart's implant did at a tooth position: placed, or the first sentence of the refusal.
std::string outcome(const oxaImplant* implant, const std::string& said) {
  if (!implant) return said.substr(0, said.find(". "));
  const ON_3dPoint at = implant->getPlacement() * ON_3dPoint(0, 0, 0);
  std::ostringstream placed;
  placed.precision(3);
  placed << "placed, shoulder at (" << at.x << ", " << at.y << ", " << at.z << ")";
  return placed.str();
}

// The level a new case gets lies above most of a gap's ridge: the ridge is fainter than the jaw
// beside it. Where the arch's point lies over a gap, the chart's implants, 5.0 x 13 and 4.0 x 10,
// stand in its ridge, on its crest, with their bodies in the bone and clear of the roots beside
// them, and nothing is said. (This arch puts the chart's positions about a tooth mesial of the
// phantom's teeth: 47 and 37 lie over the gaps' distal ends.)
void GapRidgeCase::expectTheChartsImplantsInEachGap() {
  EXPECT_GT(defaultLevel, 250) << "the default level must lie above the faint ridge's marrow";
  for (const auto& [diameter, length, code] :
       {std::tuple{"5.0", "13.0", "SMP-ST-50-130"}, std::tuple{"4.0", "10.0", "SMP-ST-40-100"}}) {
    useArticle(diameter, length, code);
    for (const int fdi : {47, 36, 37}) {
      SCOPED_TRACE(testing::Message() << fdi << ", " << diameter << " x " << length);
      ASSERT_EQ(underPoint(*doc.implants().getToothPointOnSpline(fdi / 10, fdi % 10)), Under::Gap);
      viewed.prompts.shown.clear();
      const oxaImplant* implant = clickTooth(fdi);
      ASSERT_NE(implant, nullptr) << viewed.prompts.text();
      EXPECT_THAT(viewed.prompts.shown, testing::IsEmpty()) << viewed.prompts.text();
      expectInTheRidge(*implant, fdi);
      EXPECT_THAT(implantsOutsideBone(doc), testing::IsEmpty());
      ASSERT_TRUE(doc.implants().deleteImplantAtPosition(fdi / 10, fdi % 10));
    }
  }
}

// Every tooth position of the jaw at three levels: the default one, 500 and one just above the
// soft tissue. Where a gap lies under the arch's point, the implant stands in its ridge at each;
// where a tooth stands, it is refused because of the tooth (or its root), never for want of bone
// nor for a body outside the bone; every refusal names the tool that moves an implant by hand.
void GapRidgeCase::expectEveryPositionPlacedOrRefusedForItsTrueReason(const std::string& kept) {
  useArticle("5.0", "13.0", "SMP-ST-50-130");
  std::ostringstream table;
  for (const int level : {defaultLevel, 500, -100}) {
    session.options().m_nVolumeViewBoneLevel = level;
    table << "level " << level << '\n';
    for (const int fdi : {47, 46, 45, 44, 43, 42, 41, 31, 32, 33, 34, 35, 36, 37}) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", tooth " << fdi);
      const auto point = doc.implants().getToothPointOnSpline(fdi / 10, fdi % 10);
      ASSERT_TRUE(point);
      const Under under = underPoint(*point);
      viewed.prompts.shown.clear();
      const oxaImplant* implant = clickTooth(fdi);
      const std::string said = viewed.prompts.text();
      table << "  " << fdi
            << (under == Under::Gap      ? " (gap)"
                : under == Under::Tooth  ? " (tooth)"
                : under == Under::Beside ? " (beside the jaw)"
                                         : " (edge)")
            << ": " << outcome(implant, said) << '\n';
      // An arch through the jaw's marrow is refused as such: its points are not where a user
      // would have the teeth.
      const bool withinTheJaw = said.find("the arch runs within the jaw") != std::string::npos;
      if (under == Under::Gap) {
        EXPECT_TRUE(implant || (ownArch && withinTheJaw)) << said;
      } else if (under == Under::Tooth) {
        EXPECT_EQ(implant, nullptr) << "in the tooth";
      }
      if (implant) {
        expectInTheRidge(*implant, fdi);
        // Placed in bone, it is not named as leaving it.
        EXPECT_THAT(outsideBoneTexts(implantsOutsideBone(doc)), testing::IsEmpty());
        ASSERT_TRUE(doc.implants().deleteImplantAtPosition(fdi / 10, fdi % 10));
        continue;
      }
      EXPECT_THAT(said, testing::Not(HasSubstr("No bone was found")));
      EXPECT_THAT(said, HasSubstr("\"Modify implants\""));
      // Beside the jaw, below its crest, in the soft tissue or in the jaw's cortex, the site is
      // the jaw's flank beside a root: the arch is what to change.
      if (under == Under::Beside) {
        EXPECT_THAT(said, HasSubstr("the arch runs beside the jaw"));
      }
      if (under == Under::Tooth || under == Under::Either) {
        // An arch below the crowns runs within the jaw or beside it, which is what to change.
        const auto belowTheCrowns = testing::AnyOf(HasSubstr("the arch runs within the jaw"),
                                                   HasSubstr("the arch runs beside the jaw"));
        if (ownArch) {
          EXPECT_THAT(said, testing::AnyOf(HasSubstr("runs through a tooth's crown"),
                                           HasSubstr("root of a tooth"), belowTheCrowns));
        } else {
          EXPECT_THAT(said, testing::AnyOf(HasSubstr("runs through a tooth's crown"),
                                           HasSubstr("root of a tooth")));
        }
      }
    }
  }
  std::cout << table.str();
  if (const char* keep = std::getenv("TL_KEEP_OUTPUTS"))
    std::ofstream(std::string(keep) + "/" + kept) << table.str();
}

// The CTs of the jaw: in voxels of 0.5 mm, and of 0.2 mm as a patient's cone-beam CT has them;
// with the phantom's usual noise, and with noise of 90 grey, as a cone-beam CT may have. In fine
// voxels, at 37 over a gap's distal end, the site stood at the root of the tooth beyond and
// moved 1.75 mm away from it along the ridge, where the faint ridge showed less than half of the
// body at the case's level, which was then taken for no crest of the ridge at all: the gap, 5.75 mm
// clear on the other side, was refused as leaving no room to move it.
const JawCbct kJawCbcts[] = {
    {0.5, 40, "coarse"}, {0.2, 40, "fine"}, {0.5, 90, "noisy"}, {0.2, 90, "fineNoisy"}};

void PrintTo(const JawCbct& ct, std::ostream* out) {
  *out << ct.name << " (" << ct.voxel << " mm, noise " << ct.noise << ")";
}

std::string nameOf(const testing::TestParamInfo<JawCbct>& info) { return info.param.name; }

/// The table kept of a CT's positions: for the coarse CT, without its name.
std::string keptAs(const JawCbct& ct, const char* arch = "") {
  const std::string name = ct.name;
  return "GapRidgeImplant-" + (name == "coarse" ? "" : name + "-") + "positions" + arch + ".txt";
}

/// The arch a user lays over the teeth.
class GapRidgeImplant : public GapRidgeCase, public testing::WithParamInterface<JawCbct> {
 protected:
  GapRidgeImplant() : GapRidgeCase(test::archOverTheTeeth(), GetParam()) {}
};

TEST_P(GapRidgeImplant, TheChartsImplantStandsInTheRidgeOfEachGapAtTheDefaultLevel) {
  expectTheChartsImplantsInEachGap();
}

TEST_P(GapRidgeImplant, EveryPositionIsPlacedOrRefusedForItsTrueReasonAtThreeLevels) {
  expectEveryPositionPlacedOrRefusedForItsTrueReason(keptAs(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(, GapRidgeImplant, testing::ValuesIn(kJawCbcts), nameOf);

/// The arch a new case gets, in the middle axial slice, 20 mm below the cusps, within the jaw's
/// marrow at the gaps.
class GapRidgeImplantOnTheCasesOwnArch : public GapRidgeCase,
                                         public testing::WithParamInterface<JawCbct> {
 protected:
  GapRidgeImplantOnTheCasesOwnArch() : GapRidgeCase("", GetParam()) {}
};

// Below the gaps the arch's point lay in the faint ridge's marrow, darker than any level that
// leaves out the soft tissue: the bone found below it went on up past the point, and each gap was
// refused as "runs through a tooth's crown". The arch runs within the jaw, and the refusal says so.
// Before the front teeth the arch's points lie beside the jaw, at the height of the roots, and were
// refused for a crown too: the arch runs beside the jaw. At 43, 42, 32 and 33 they lie in the jaw's
// lingual or labial cortex, as bright as a root, and still were: there too it runs beside the jaw.
// In fine voxels, at level 500, the site first found below 35 lay 2 mm below the arch's point, in
// the jaw's marrow, against the root of 34: the gap was refused as leaving no room. In noise, at a
// level just above the soft tissue's grey, that noise was read as the jaw's walls beside the front
// teeth, and the jaw there as bright as a crown: the arch was said to run through a tooth's crown.
TEST_P(GapRidgeImplantOnTheCasesOwnArch,
       EveryPositionIsPlacedOrRefusedForItsTrueReasonAtThreeLevels) {
  for (const int fdi : {46, 35, 36}) {
    ASSERT_EQ(underPoint(*doc.implants().getToothPointOnSpline(fdi / 10, fdi % 10)), Under::Gap)
        << fdi;
  }
  expectEveryPositionPlacedOrRefusedForItsTrueReason(keptAs(GetParam(), "-own-arch"));
}

INSTANTIATE_TEST_SUITE_P(, GapRidgeImplantOnTheCasesOwnArch, testing::ValuesIn(kJawCbcts), nameOf);

/// The patient who bites, both jaws, each with a gap, as an uncalibrated cone-beam CT shows them,
/// at the level a new case gets; each jaw's arch laid through its own crowns, 1 mm inside their
/// cusps.
class GapRidgeImplantOnBothJaws : public test::ImplantInBone {
 protected:
  explicit GapRidgeImplantOnBothJaws(vtkImageData& ct = test::cbctBiteCtAboutTheArch(),
                                     const phantom::Bite& rows = test::cbctBiteOptions().rows())
      : ImplantInBone(ct, archOf(rows, kLowerJaw), 0), bite(rows) {
    defaultLevel = static_cast<int>(getVolumeData(session.model())->getUpperQuantile());
  }

  /// The axial slice a user draws the jaw's arch in: 1 mm inside its crowns from their cusps.
  static double archHeight(const phantom::Bite& bite, int jaw) {
    const bool upper = jaw == kUpperJaw;
    double height = 0;
    int teeth = 0;
    for (const phantom::Tooth& tooth : phantom::biteTruth(bite).teeth) {
      if (!tooth.present || (tooth.fdi / 10 <= 2) != upper) continue;
      height += tooth.cusp[2], ++teeth;
    }
    return height / teeth + (upper ? 1 : -1);
  }

  const phantom::Truth& truth() const { return phantom::biteTruth(bite); }
  const phantom::Bite& rows() const { return bite; }

  /// Its ends a tooth beyond the second molars and `wider` farther out, its middle between the
  /// central incisors, through the middles of the crowns (an upper molar's lowest cusp is its
  /// palatal one), at `archHeight`.
  static std::string archOf(const phantom::Bite& bite, int jaw, double tension = -1,
                            double wider = 0) {
    const phantom::Truth& truth = phantom::biteTruth(bite);
    const bool upper = jaw == kUpperJaw;
    const auto middle = [&](int fdi) {
      return Point3d(std::ranges::find(truth.teeth, fdi, &phantom::Tooth::fdi)->neck.data());
    };
    const auto beyond = [&](int last) {
      const Point3d end = middle(last) + (middle(last) - middle(last - 1));
      return end + Vec3d(end[0] > 0 ? wider : -wider, 0, 0);
    };
    const double height = archHeight(bite, jaw);
    const Point3d front = (middle(upper ? 11 : 41) + middle(upper ? 21 : 31)) / 2;
    std::ostringstream text;
    text << (upper ? "UpperJaw " : "LowerJaw ") << jaw;
    for (const Point3d& handle : {beyond(upper ? 27 : 37), front, beyond(upper ? 17 : 47)})
      text << ' ' << handle[0] << ' ' << handle[1] << ' ' << height;
    text << ' ' << tension;
    return text.str();
  }

  /// How far the chart's positions lie from the middles of the jaw's standing crowns, on average,
  /// across the plane.
  double chartOffFromTheCrowns(int jaw) const {
    double sum = 0;
    int teeth = 0;
    for (const phantom::Tooth& tooth : truth().teeth) {
      if (!tooth.present || (tooth.fdi / 10 <= 2) != (jaw == kUpperJaw)) continue;
      const auto point = doc.implants().getToothPointOnSpline(tooth.fdi / 10, tooth.fdi % 10);
      if (!point) return 1e9;
      sum += std::hypot((*point)[0] - tooth.neck[0], (*point)[1] - tooth.neck[1]);
      ++teeth;
    }
    return sum / teeth;
  }

  /// The jaw's arch laid as a user lays it over the crowns: its ends moved out and its tension
  /// changed until the chart's positions lie nearest the crowns.
  void caseOf(int jaw) {
    session.setCurrentJaw(jaw);
    doc.anatomy().showJawWidgets(jaw, false);
    std::string best;
    double nearest = 1e9;
    for (double tension = -1; tension <= 1; tension += 0.25) {
      for (double wider = 0; wider <= 6; wider += 1) {
        const std::string arch = archOf(bite, jaw, tension, wider);
        ASSERT_TRUE(doc.anatomy().applyRemoteBiteSpline(arch));
        if (const double off = chartOffFromTheCrowns(jaw); off < nearest) {
          nearest = off;
          best = arch;
        }
      }
    }
    std::cout << best << ": " << nearest << " mm off\n";
    ASSERT_TRUE(doc.anatomy().applyRemoteBiteSpline(best));
    doc.anatomy().setArchPlaced(jaw, true);
  }

  /// Every tooth position of both jaws at three levels, under the sinuses of `sinusRows` where it
  /// has them; its table kept as `kept`.
  void expectEveryPositionPlacedOrRefusedForItsTrueReason(const phantom::Bite& sinusRows,
                                                          const char* kept);

  const phantom::Bite bite;
  int defaultLevel = 0;
};

/// Whether a body reaches into a sinus of `rows`: its axis, or its rim 2 mm about it.
bool bodyReachesTheSinus(const Point3d& shoulder, const Vec3d& outward, const phantom::Bite& rows) {
  if (!rows.sinus) return false;
  const Vec3d axis = outward.normalized();
  const Vec3d u = cross(axis, Vec3d(1, 0, 0)).normalized(), v = cross(axis, u);
  for (double depth = 0; depth <= 10; depth += 0.25) {
    for (int step = 0; step < 13; ++step) {
      const double turn = step * std::numbers::pi / 6;
      const double r = step == 12 ? 0 : 2;
      const Point3d p = shoulder - depth * axis + r * (std::cos(turn) * u + std::sin(turn) * v);
      if (phantom::distanceToSinus({p[0], p[1], p[2]}, rows) < 0) return true;
    }
  }
  return false;
}

/// Where the upper gap's default implant, 4.0 x 10 on the phantom's crest of `fdi`, would reach
/// into a sinus of `rows`.
bool reachesTheSinus(const phantom::Truth& truth, int fdi, const phantom::Bite& rows) {
  if (!rows.sinus || fdi / 10 > 2) return false;
  const auto crest = std::ranges::find(truth.crests, fdi, &phantom::Crest::fdi);
  for (double depth = 0; depth <= 10; depth += 0.25) {
    for (int step = 0; step < 12; ++step) {
      const double turn = step * std::numbers::pi / 6;
      const phantom::Point p{crest->point[0] + 2 * std::cos(turn),
                             crest->point[1] + 2 * std::sin(turn), crest->point[2] + depth};
      if (phantom::distanceToSinus(p, rows) < 0) return true;
    }
  }
  return false;
}

/// Of an upper implant's body, 4.0 x 10 with its shoulder at the point and its axis up the jaw,
/// how much of its length stands in the air of a sinus of `rows`, by the phantom.
double lengthInTheSinus(const Point3d& shoulder, const phantom::Bite& rows) {
  double inAir = 0;
  for (double depth = 0.025; depth < 10; depth += 0.05) {
    bool air = false;
    for (int step = 0; step < 13; ++step) {
      const double turn = step * std::numbers::pi / 6, r = step == 12 ? 0 : 2;
      air = air || phantom::distanceToSinus({shoulder[0] + r * std::cos(turn),
                                             shoulder[1] + r * std::sin(turn), shoulder[2] + depth},
                                            rows) < 0;
    }
    inAir += air ? 0.05 : 0;
  }
  return inAir;
}

void GapRidgeImplantOnBothJaws::expectEveryPositionPlacedOrRefusedForItsTrueReason(
    const phantom::Bite& sinusRows, const char* kept) {
  chosen.diameter = "4.0";
  std::ostringstream table;
  const phantom::Truth& truth = GapRidgeImplantOnBothJaws::truth();
  for (const int jaw : {kLowerJaw, kUpperJaw}) {
    const bool upper = jaw == kUpperJaw;
    ASSERT_NO_FATAL_FAILURE(caseOf(jaw));
    for (const int level : {defaultLevel, 500, -100}) {
      session.options().m_nVolumeViewBoneLevel = level;
      table << (upper ? "upper" : "lower") << " jaw, level " << level << '\n';
      for (const int quadrant : upper ? std::array{1, 2} : std::array{4, 3}) {
        for (int position = 1; position <= 7; ++position) {
          const int fdi = 10 * quadrant + position;
          SCOPED_TRACE(testing::Message() << "level " << level << ", tooth " << fdi);
          auto point = doc.implants().getToothPointOnSpline(quadrant, position);
          ASSERT_TRUE(point);
          (*point)[2] = archHeight(bite, jaw);
          // What stands there: in the crowns the arch runs through, and 1.5 mm out of the jaw from
          // its crest.
          const auto crest = std::ranges::find(truth.crests, fdi, &phantom::Crest::fdi);
          const double gums = crest->point[2] + (upper ? -1.5 : 1.5);
          const double near = std::min(
              phantom::nearestTooth({(*point)[0], (*point)[1], gums}, true, 0, rows()).distance,
              phantom::nearestTooth({(*point)[0], (*point)[1], (*point)[2]}, true, 0, rows())
                  .distance);
          const bool present = std::ranges::find(truth.teeth, fdi, &phantom::Tooth::fdi)->present;
          const bool gap = !present, tooth = present && near < 0.5;
          const bool intoTheSinus = gap && reachesTheSinus(truth, fdi, sinusRows);
          viewed.prompts.shown.clear();
          doc.anatomy().insertImplantAtTooth({quadrant, position}, *point);
          const oxaImplant* implant = doc.implants().findImplantByPosition(quadrant, position);
          const std::string said = viewed.prompts.text();
          table << "  " << fdi
                << (intoTheSinus ? " (gap under the sinus)"
                    : gap        ? " (gap)"
                    : tooth      ? " (tooth)"
                                 : " (edge)")
                << ": " << outcome(implant, said) << '\n';
          if (intoTheSinus) {
            // Refused for the body that would leave the bone, whatever the level: its end stands
            // in the sinus's air, by as much as on the crest, not by what a level that leaves out
            // the faint ridge shows (9.4 mm said at 500).
            EXPECT_EQ(implant, nullptr) << "into the sinus";
            std::smatch length;
            ASSERT_TRUE(std::regex_search(said, length,
                                          std::regex("over at least ([0-9.]+) mm of its "
                                                     "length, part or all of its body would "
                                                     "lie outside the bone")))
                << said;
            const double onTheCrest = lengthInTheSinus(Point3d(crest->point.data()), sinusRows);
            EXPECT_LE(std::stod(length[1]), onTheCrest + 0.5) << onTheCrest << " mm in the air";
          } else if (gap) {
            EXPECT_NE(implant, nullptr) << said;
          } else if (tooth) {
            EXPECT_EQ(implant, nullptr) << "in the tooth";
          }
          if (implant) {
            const Point3d shoulder = shoulderOf(*implant);
            const ON_3dVector out = implant->getPlacement() * ON_3dVector(0, 0, 1);
            EXPECT_NEAR(shoulder[2], crest->point[2], 1.5) << shoulder;
            EXPECT_EQ(out.z > 0, !upper) << "turned into the other jaw";
            const phantom::NearestTooth beside =
                test::nearestToothToBody(shoulder, {out.x, out.y, out.z}, implant->getLength(),
                                         implant->getDiameter() / 2, fdi, true, rows());
            EXPECT_GE(beside.distance, kRootClearance - 0.25) << "to " << beside.fdi;
            EXPECT_GT(shareInBone(shoulder, {out.x, out.y, out.z}, implant->getLength(),
                                  implant->getDiameter() / 2, 0, true, rows()),
                      0.95);
            EXPECT_THAT(outsideBoneTexts(implantsOutsideBone(doc)), testing::IsEmpty());
            EXPECT_FALSE(bodyReachesTheSinus(shoulder, {out.x, out.y, out.z}, sinusRows));
            ASSERT_TRUE(doc.implants().deleteImplantAtPosition(quadrant, position));
            continue;
          }
          EXPECT_THAT(said, testing::Not(HasSubstr("No bone was found")));
          EXPECT_THAT(said, HasSubstr("\"Modify implants\""));
          // Both jaws' crowns are told from the other row's where the rows interlock: a tooth
          // standing there is what refuses it, never the other jaw.
          if (!gap) {
            EXPECT_THAT(said, testing::AnyOf(HasSubstr("runs through a tooth's crown"),
                                             HasSubstr("root of a tooth")));
          }
        }
      }
    }
  }
  std::cout << table.str();
  if (const char* keep = std::getenv("TL_KEEP_OUTPUTS"))
    std::ofstream(std::string(keep) + "/" + kept) << table.str();
}

// Every tooth position of both jaws at three levels: the default one, 500 and one just above the
// soft tissue. Where a tooth is missing the implant stands in the gap's ridge, its body in the
// bone and clear of the roots beside it; where a tooth stands it is refused for the tooth or its
// root; no refusal says that there is no bone, and none of the jaw's implants stands in the other
// jaw.
TEST_F(GapRidgeImplantOnBothJaws, EveryPositionIsPlacedOrRefusedForItsTrueReasonAtThreeLevels) {
  expectEveryPositionPlacedOrRefusedForItsTrueReason({}, "GapRidgeImplant-both-jaws.txt");
}

/// The same patient, the rows interlocked as a patient's do, the upper incisors the parameter's
/// millimetres over the lower ones: the upper crowns over the gaps rest where the lost teeth stood.
class GapRidgeImplantInterlocking : public GapRidgeImplantOnBothJaws,
                                    public testing::WithParamInterface<double> {
 protected:
  GapRidgeImplantInterlocking() : GapRidgeImplantOnBothJaws(ct(GetParam()), rows(GetParam())) {}

  static phantom::VolumeOptions options(double overbite) {
    phantom::VolumeOptions options = test::cbctBiteOptions();
    options.overbite = overbite;
    return options;
  }
  static phantom::Bite rows(double overbite) { return options(overbite).rows(); }
  static vtkImageData& ct(double overbite) {
    static std::map<double, ImagePointer> made;
    ImagePointer& ct = made[overbite];
    if (!ct) ct = test::imageOf(phantom::makeVolume(options(overbite)));
    return *ct;
  }
};

// At the default level the first site found at 35 stood 0.75 mm from the root of 34 and was moved
// 1 mm away along the arch, where the ridge's middle took it back, 1.25 mm from the root: the gap
// of 35 and 36 was refused as leaving no room, though 5.75 mm lay free on the other side.
TEST_P(GapRidgeImplantInterlocking, EveryPositionIsPlacedOrRefusedForItsTrueReasonAtThreeLevels) {
  expectEveryPositionPlacedOrRefusedForItsTrueReason(
      {},
      GetParam() < 3 ? "GapRidgeImplant-interlocking-2.txt" : "GapRidgeImplant-interlocking-4.txt");
}

INSTANTIATE_TEST_SUITE_P(, GapRidgeImplantInterlocking, testing::Values(2.0, 4.0),
                         [](const auto& info) {
                           return "overbite" + std::to_string(static_cast<int>(info.param));
                         });

/// The same patient with a maxillary sinus on either side, over the upper premolars and molars.
class GapRidgeImplantUnderASinus : public GapRidgeImplantOnBothJaws {
 protected:
  GapRidgeImplantUnderASinus() : GapRidgeImplantOnBothJaws(ct()) {}

  static phantom::VolumeOptions options() {
    phantom::VolumeOptions options = test::cbctBiteOptions();
    options.sinus = true;
    return options;
  }
  static vtkImageData& ct() {
    static const ImagePointer ct = test::imageOf(phantom::makeVolume(options()));
    return *ct;
  }
};

// The gap at 14 and 15 lies under the right sinus, whose floor stands 7 mm above its crest: the
// default implant reaching into its air is refused at every level, and says that its body would
// leave the bone; none that is placed reaches into it.
TEST_F(GapRidgeImplantUnderASinus, NoDefaultImplantReachesIntoTheSinusAtAnyLevel) {
  const phantom::Bite rows = options().rows();
  ASSERT_TRUE(reachesTheSinus(truth(), 15, rows));
  expectEveryPositionPlacedOrRefusedForItsTrueReason(rows, "GapRidgeImplant-under-a-sinus.txt");
}

/// The same case with an implant at 46 standing on its ridge's crest as the phantom has it.
class ImplantOutOfBone : public GapRidgeCase {
 protected:
  ImplantOutOfBone() {
    doc.surroundings().help = &info;
    implant = doc.implants().insertImplantFromDescription(4, 6, chosen,
                                                          ImplantPlanner::Standing::ByCaller);
    if (implant)
      doc.objects().setObjectTransform(&implant->mesh, test::implantPlacementAt(46),
                                       ViewType::Unassigned, false);
  }
  ~ImplantOutOfBone() override { doc.surroundings().help = nullptr; }

  /// Dragged as the box widget drags it: the placement handed on before it is the implant's own.
  void drag(const ON_Xform& to) {
    sendRemoteXForm(doc, implant->mesh.ModelObjectId(), to, ViewType::Axial, 0, true);
  }

  /// Its shoulder at the point, its axis out of the jaw along `out`.
  static ON_Xform standing(const Point3d& shoulder, const Vec3d& out) {
    return ON_Xform::Translation(ON_3dVector(shoulder[0], shoulder[1], shoulder[2])) *
           ON_Xform::Rotation(ON_3dVector(0, 0, 1), ON_3dVector(out[0], out[1], out[2]));
  }

  /// The implant as it stands on the crest, and the ways to the cheek and to 45 there.
  struct OnTheCrest {
    Point3d shoulder;
    Vec3d up, buccal, mesial;
    double length = 0, radius = 0;
  };
  OnTheCrest onTheCrest() const {
    const Point3d crest = shoulderOf(*implant);
    const Vec3d mesial = test::gapAt46().mesial;
    Vec3d buccal = cross(mesial, Vec3d(0, 0, 1)).normalized();
    if (dot(buccal, Vec3d(crest[0], crest[1] - 10, 0)) < 0) buccal = -buccal;
    return {crest,  outOf(*implant),      buccal,
            mesial, implant->getLength(), implant->getDiameter() / 2};
  }

  Info info;
  oxaImplant* implant = nullptr;
};

// Dragged into the root of 44, its shoulder at the tooth's neck: dentine is as bright as bone, and
// the implant stood there without a word. It is named in the info window while it is dragged, as a
// nerve contact is, then in the approval, the question before printing and the plan.
TEST_F(ImplantOutOfBone, AnImplantInAStandingToothIsNamedWhileItIsMovedAndInThePlan) {
  ASSERT_NE(implant, nullptr) << viewed.prompts.text();
  const auto tooth = std::ranges::find(phantom::truth().teeth, 44, &phantom::Tooth::fdi);
  const Point3d neck(tooth->neck.data()), apex(tooth->apex.data());
  const ON_Xform inTooth = standing(neck, neck - apex);
  drag(inTooth);
  EXPECT_THAT(info.shown.toStdString(), HasSubstr("Implant 46: its body stands in a tooth"));
  doc.objects().setObjectTransform(&implant->mesh, inTooth, ViewType::Unassigned, false);
  expectNamedWhereANerveContactIs("Implant 46: its body stands in a tooth, not in the bone",
                                  "SurgicalPlan-implant-in-tooth.pdf");
  // Dragged back into its ridge, nothing is said.
  drag(test::implantPlacementAt(46));
  EXPECT_THAT(info.shown.toStdString(), testing::Not(HasSubstr("Implant 46")));
}

// Once a drag is done, the info window judges the implant where it stands, however it was moved
// since: by a partner in a shared session, which hands on no drag, or by the case read again
// unsaved. Judged where it was last dragged, it was named in a tooth it had left, or not named in
// the tooth it had been moved into.
TEST_F(ImplantOutOfBone, TheInfoWindowJudgesAnImplantWhereItStandsAfterAMoveThatIsNoDrag) {
  ASSERT_NE(implant, nullptr) << viewed.prompts.text();
  const ON_UUID id = implant->mesh.ModelObjectId();
  const auto tooth = std::ranges::find(phantom::truth().teeth, 44, &phantom::Tooth::fdi);
  const Point3d neck(tooth->neck.data()), apex(tooth->apex.data());
  const ON_Xform inTooth = standing(neck, neck - apex), inRidge = test::implantPlacementAt(46);
  enum class Way { Partner, ReadAgain };
  const struct {
    Way way;
    const ON_Xform &dragged, &after;
  } rows[] = {{Way::Partner, inRidge, inTooth},
              {Way::Partner, inTooth, inRidge},
              {Way::ReadAgain, inRidge, inTooth},
              {Way::ReadAgain, inTooth, inRidge}};
  for (const auto& row : rows) {
    const bool namedAfter = &row.after == &inTooth;
    SCOPED_TRACE(testing::Message() << (row.way == Way::Partner ? "partner" : "read again")
                                    << (namedAfter ? ", into the tooth" : ", into the ridge"));
    if (row.way == Way::ReadAgain) {
      doc.objects().setObjectTransformByUuid(id, row.after, ViewType::Unassigned);
      session.SetModifiedFlag(true);
      ASSERT_TRUE(doc.storage().saveCase(false, false, false)) << viewed.prompts.text();
    }
    // Dragged, then let go: the move becomes the implant's own, as it does when the mouse rests.
    drag(row.dragged);
    doc.workflow().pushUndoCommand(std::make_unique<oxaUndoXForm>(
        doc, id, getObjectUserDataXform(&implant->mesh), row.dragged));
    EXPECT_EQ(info.shown.contains("Implant 46"), !namedAfter) << info.shown.toStdString();
    if (row.way == Way::Partner) {
      doc.objects().setObjectTransformByUuid(id, row.after, ViewType::Unassigned);
    } else {
      viewed.prompts.answers.push_back(QMessageBox::No);
      ASSERT_TRUE(doc.storage().openCase(session.getFilePath())) << viewed.prompts.text();
      implant = doc.implants().findImplantByPosition(4, 6);
      ASSERT_NE(implant, nullptr);
      ASSERT_EQ(implant->mesh.ModelObjectId(), id);
      ASSERT_EQ(getObjectUserDataXform(&implant->mesh), row.after);
    }
    // As the nerves' check shows its lines when it ends.
    doc.nerves().showReport();
    EXPECT_EQ(info.shown.contains("Implant 46: its body stands in a tooth"), namedAfter)
        << info.shown.toStdString();
  }
}

// On the crest of the gap at 46 and leaning 30-40 degrees towards the cheek or the tongue, the
// body keeps 4.7 mm from the roots beside it, though it leaves the jaw: it was said to stand in a
// tooth, the jaw's shell that it crosses taken for a root with a tooth over it along the leaning
// axis. Leaning towards 45 or 47, moved into their roots, or down a standing tooth from its crown,
// it is named once it enters one. The truth is the phantom's own teeth: named where the body
// enters one by 0.75 mm or more, not named where every tooth lies 1.5 mm or more from it.
TEST_F(ImplantOutOfBone, ATiltedBodyIsInAToothOnlyWhereItEntersOne) {
  ASSERT_NE(implant, nullptr) << viewed.prompts.text();
  const phantom::Truth& truth = phantom::truth();
  const auto tooth = [&](int fdi) {
    return std::ranges::find(truth.teeth, fdi, &phantom::Tooth::fdi);
  };
  const auto [crest, up, buccal, mesial, length, radius] = onTheCrest();
  struct Case {
    std::string name;
    Point3d shoulder;
    Vec3d out;
  };
  std::vector<Case> cases;
  // The apex moved towards the cheek, the tongue, 45 or 47.
  for (const auto& [name, towards] : {std::pair{"buccal", buccal}, std::pair{"lingual", -buccal},
                                      std::pair{"to 45", mesial}, std::pair{"to 47", -mesial}}) {
    for (const int degrees : {0, 10, 20, 30, 40}) {
      if (degrees == 0 && name != std::string("buccal")) continue;
      const double turn = degrees * std::numbers::pi / 180;
      cases.push_back({std::string("apex ") + name + ' ' + std::to_string(degrees), crest,
                       (std::cos(turn) * up - std::sin(turn) * towards).normalized()});
    }
  }
  for (const int fdi : {45, 47}) {
    const Point3d neck(tooth(fdi)->neck.data()), apex(tooth(fdi)->apex.data());
    cases.push_back({"down the root of " + std::to_string(fdi), neck, (neck - apex).normalized()});
    // From the gap's crest towards the tooth along the arch until the body's rim enters its root
    // by a millimetre.
    const Vec3d towards = (Vec3d(neck[0], neck[1], 0) - Vec3d(crest[0], crest[1], 0)).normalized();
    double by = 0;
    while (test::nearestToothToBody(crest + by * towards, up, length, radius, 46, false).distance >
               -1 &&
           by < 8)
      by += 0.25;
    cases.push_back({"moved into " + std::to_string(fdi), crest + by * towards, up});
    const Point3d cusp(tooth(fdi)->cusp.data());
    cases.push_back({"from the crown of " + std::to_string(fdi), cusp, (neck - apex).normalized()});
  }
  std::ostringstream table;
  for (const Case& c : cases) {
    const double nearest =
        test::nearestToothToBody(c.shoulder, c.out, length, radius, 46, false).distance;
    // As a drag hands the placement on.
    const std::vector<ImplantOutsideBone> found =
        implantsOutsideBone(doc, implant->ModelObjectId(), standing(c.shoulder, c.out));
    const bool named = !found.empty() && found[0].inTooth;
    table << c.name << ": nearest tooth " << nearest << " mm, "
          << (named ? "in a tooth" : "not in a tooth") << ", outside "
          << (found.empty() ? 0.0 : found[0].outside) << " mm\n";
    if ((nearest < -0.75 && !named) || (nearest > 1.5 && named))
      ADD_FAILURE() << c.name << ": nearest tooth " << nearest << " mm, named " << named;
  }
  std::cout << table.str();
}

// Dragged wholly into the soft tissue on the lingual side, all of its body lies outside the bone
// as the cross-section shows it: its top millimetre was not counted, and 9.5 of 10 mm were said.
TEST_F(ImplantOutOfBone, AnImplantWhollyInSoftTissueIsOutsideOverItsWholeLength) {
  ASSERT_NE(implant, nullptr) << viewed.prompts.text();
  const Point3d shoulder = shoulderOf(*implant);
  const Vec3d out = outOf(*implant);
  const auto buccal = Vec3d(shoulder[0], shoulder[1] - 10, 0).normalized();
  // Lingually, just far enough that no part of its body lies within 1 mm of the jaw's bone.
  double by = 6;
  while (shareInBone(shoulder - by * buccal, out, 10, 2, -1) > 0 && by < 20) by += 0.5;
  ASSERT_LT(by, 20);
  const ON_Xform lingual = standing(shoulder - by * buccal, out);
  drag(lingual);
  EXPECT_THAT(
      info.shown.toStdString(),
      HasSubstr("Implant 46: over 10.0 mm of its 10.0 mm length, part or all of its body lies "
                "outside the bone"));
  doc.objects().setObjectTransform(&implant->mesh, lingual, ViewType::Unassigned, false);
  const std::vector<ImplantOutsideBone> outside = implantsOutsideBone(doc);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_DOUBLE_EQ(outside[0].outside, 10);
  EXPECT_FALSE(outside[0].inTooth);
}

}  // namespace

namespace {

/// An implant's body as the phantom's truth sees it, in sections 0.05 mm apart below its top
/// millimetre, each read at its middle, halfway out and all round its rim, the top millimetre
/// judged as the section below it: how far it leaves the jaw's bone, or enters a tooth, at most,
/// and over how much of its length it leaves the bone.
struct TrueBody {
  double perforation = -1e9;  ///< Past the bone's surface, or into a tooth, at most, in mm.
  double outside = 0;         ///< Of its length, where some of it lies past the bone's surface.
};

TrueBody trueBody(const Point3d& shoulder, const Vec3d& outward, double length, double radius,
                  double slice = 0.05, int turnsRound = 36) {
  const Vec3d axis = outward.normalized();
  const Vec3d side = std::abs(axis[0]) < 0.9 ? Vec3d(1, 0, 0) : Vec3d(0, 1, 0);
  const Vec3d u = cross(axis, side).normalized(), v = cross(axis, u);
  TrueBody body;
  for (double depth = 1; depth <= length + 1e-9; depth += slice) {
    bool out = false;
    for (const auto& [r, turns] : {std::pair{0.0, 1}, {radius / 2, 12}, {radius, turnsRound}}) {
      for (int step = 0; step < turns; ++step) {
        const double turn = 2 * std::numbers::pi * step / turns;
        const Point3d p = shoulder - depth * axis + r * (std::cos(turn) * u + std::sin(turn) * v);
        const double bone = phantom::distanceToBone({p[0], p[1], p[2]});
        const double tooth = -phantom::nearestTooth({p[0], p[1], p[2]}).distance;
        body.perforation = std::max({body.perforation, bone, tooth});
        out = out || bone > 0;
      }
    }
    if (out) body.outside += depth == 1 ? 1 + slice / 2 : slice;
  }
  return body;
}

}  // namespace

// The body moved from the crest of 46 until it leaves the jaw's bone by 0.3 to 1.0 mm as the
// phantom has it: across the arch, towards a neighbour along it, at a slant between, and sunk
// through the mandible's lower border. Less than a millimetre of the body outside passed
// without a word, and only its sides across the arch were read: a 0.9 mm perforation of the
// cortex was unnamed. Each is named with the length that leaves the bone (or as standing in a
// tooth, where it enters the neighbour's root); a body a quarter of a millimetre inside the bone's
// surface, in the marrow beside the cortex, is not.
TEST_F(ImplantOutOfBone, APerforationOfTheCortexIsNamedWithTheLengthThatLeavesTheBone) {
  ASSERT_NE(implant, nullptr) << viewed.prompts.text();
  const auto [crest, up, buccal, mesial, length, radius] = onTheCrest();
  std::ostringstream table;
  table << "| moved | by the phantom: past the bone | outside | named | outside, said |\n"
        << "|---|---|---|---|---|\n";
  table.setf(std::ios::fixed);
  table.precision(2);
  int unnamed = 0, wronglyNamed = 0;
  const auto judge = [&](const std::string& name, const Vec3d& way, double wanted) {
    // How far to move it, by halving, for the body to leave the bone by `wanted`.
    double near = 0, far = 30;
    for (int step = 0; step < 16; ++step) {
      const double by = (near + far) / 2;
      (trueBody(crest + by * way, up, length, radius, 0.25, 24).perforation < wanted ? near : far) =
          by;
    }
    const Point3d shoulder = crest + near * way;
    const TrueBody truth = trueBody(shoulder, up, length, radius);
    const std::vector<ImplantOutsideBone> found =
        implantsOutsideBone(doc, implant->ModelObjectId(), standing(shoulder, up));
    const bool named = !found.empty();
    const double said = named ? found[0].outside : 0;
    const bool inTooth = named && found[0].inTooth;
    table << "| " << name << " | " << truth.perforation << " mm | " << truth.outside << " mm | "
          << (!named                ? "no"
              : inTooth && said > 0 ? "in a tooth, outside"
              : inTooth             ? "in a tooth"
                                    : "outside")
          << " | " << said << " mm |\n";
    SCOPED_TRACE(testing::Message() << name << ", " << truth.perforation << " mm past the bone");
    if (wanted < 0) {
      wronglyNamed += said > 0;
      EXPECT_EQ(said, 0) << outsideBoneTexts(found).join(' ').toStdString();
      return;
    }
    if (truth.outside == 0) {
      // Along the arch it enters the neighbour's root, and leaves no bone.
      unnamed += !inTooth;
      EXPECT_TRUE(inTooth);
      return;
    }
    unnamed += said == 0;
    // The length is the cross-section's; a CT's edge is about half a millimetre wide, and a wall
    // at a slant lengthens the error.
    EXPECT_NEAR(said, truth.outside, std::max(0.5, 0.4 * truth.outside));
  };
  // A sound body: its rim a quarter of a millimetre inside the bone's surface.
  for (const double wanted : {-0.25, 0.3, 0.6, 1.0}) {
    for (int degrees = 0; degrees < 360; degrees += 45) {
      // Along the arch the ridge goes on; there the body enters a neighbour's root.
      if (wanted < 0 && degrees % 180 != 0) continue;
      const double turn = degrees * std::numbers::pi / 180;
      const Vec3d way = std::cos(turn) * buccal + std::sin(turn) * mesial;
      judge(
          std::to_string(degrees) + " degrees from buccal, " + std::to_string(wanted).substr(0, 4),
          way, wanted);
    }
    judge("sunk through the lower border, " + std::to_string(wanted).substr(0, 4), -up, wanted);
  }
  std::cout << table.str() << unnamed << " perforations unnamed, " << wronglyNamed
            << " sound bodies named\n";
  if (const char* keep = std::getenv("TL_KEEP_OUTPUTS"))
    std::ofstream(std::string(keep) + "/ImplantOutOfBone-perforations.md") << table.str();
}

// Sunk along its axis from the crest of 46 into the marrow, then through the mandible's lower
// border; and sunk, then moved along the arch into the root of 45 or 47. From 15 mm down it was
// said to stand in a tooth: the canal's wall and the lower cortex were taken for a root with a
// tooth's neck over it, read just above the shoulder, where bone goes on up to the crest. A body
// in the bone is named nowhere, one through the border for the length that leaves it, and one in
// a root as in a tooth, however deep. The truth is the phantom's bone and teeth.
TEST_F(ImplantOutOfBone, ASunkBodyIsInAToothOnlyWhereItEntersOne) {
  ASSERT_NE(implant, nullptr) << viewed.prompts.text();
  const auto [crest, up, buccal, mesial, length, radius] = onTheCrest();
  const auto toTooth = [&](const Point3d& shoulder) {
    return test::nearestToothToBody(shoulder, up, length, radius, 46, false).distance;
  };
  std::vector<std::pair<std::string, Point3d>> cases;
  for (const int sunk : {4, 8, 12, 14, 15, 16, 17, 18, 20, 22})
    cases.emplace_back("sunk " + std::to_string(sunk) + " mm", crest - sunk * up);
  for (const int sunk : {4, 8}) {
    for (const auto& [fdi, towards] : {std::pair{45, mesial}, std::pair{47, -mesial}}) {
      // Along the arch until the body's rim enters the root by a millimetre.
      const Point3d deep = crest - sunk * up;
      double by = 0;
      while (toTooth(deep + by * towards) > -1 && by < 8) by += 0.25;
      ASSERT_LT(by, 8) << fdi << " sunk " << sunk;
      cases.emplace_back("sunk " + std::to_string(sunk) + " mm, into " + std::to_string(fdi),
                         deep + by * towards);
    }
  }
  std::ostringstream table;
  table << "| implant 46 | by the phantom: past the bone | outside | nearest tooth | said |\n"
        << "|---|---|---|---|---|\n";
  table.setf(std::ios::fixed);
  table.precision(2);
  for (const auto& [name, shoulder] : cases) {
    SCOPED_TRACE(name);
    const TrueBody truth = trueBody(shoulder, up, length, radius);
    const double tooth = toTooth(shoulder);
    const std::vector<ImplantOutsideBone> found =
        implantsOutsideBone(doc, implant->ModelObjectId(), standing(shoulder, up));
    const bool inTooth = !found.empty() && found[0].inTooth;
    const double said = found.empty() ? 0 : found[0].outside;
    table << "| " << name << " | " << truth.perforation << " mm | " << truth.outside << " mm | "
          << tooth << " mm | "
          << (found.empty() ? std::string("nothing")
                            : outsideBoneTexts(found).join(' ').toStdString())
          << " |\n";
    if (tooth < -0.75 || tooth > kRootClearance) {
      EXPECT_EQ(inTooth, tooth < 0);
    }
    if (truth.perforation < -0.25) {
      EXPECT_EQ(said, 0);
    } else if (truth.outside > 0) {
      EXPECT_NEAR(said, truth.outside, std::max(0.5, 0.4 * truth.outside));
    }
  }
  std::cout << table.str();
  if (const char* keep = std::getenv("TL_KEEP_OUTPUTS"))
    std::ofstream(std::string(keep) + "/ImplantOutOfBone-sunk.md") << table.str();
}

namespace {

// An implant set by hand on the crest of the gap at 15, its body reaching up into the sinus's air,
// and the same pushed 4 mm up into the jaw: named with the length that lies in the air, as the
// phantom has it.
TEST_F(GapRidgeImplantUnderASinus, AnUpperImplantReachingIntoTheSinusIsNamed) {
  const phantom::Bite rows = options().rows();
  ASSERT_NO_FATAL_FAILURE(caseOf(kUpperJaw));
  oxaImplant* implant =
      doc.implants().insertImplantFromDescription(1, 5, chosen, ImplantPlanner::Standing::ByCaller);
  ASSERT_NE(implant, nullptr) << viewed.prompts.text();
  const auto crest = std::ranges::find(truth().crests, 15, &phantom::Crest::fdi);
  for (const double raised : {0.0, 4.0}) {
    SCOPED_TRACE(testing::Message() << "the shoulder " << raised << " mm up from the crest");
    const Point3d shoulder(crest->point[0], crest->point[1], crest->point[2] + raised);
    const double inAir = lengthInTheSinus(shoulder, rows);
    doc.objects().setObjectTransform(
        &implant->mesh,
        ON_Xform::Translation(ON_3dVector(shoulder[0], shoulder[1], shoulder[2])) *
            ON_Xform::Rotation(ON_3dVector(0, 0, 1), ON_3dVector(0, 0, -1)),
        ViewType::Unassigned, false);
    const std::vector<ImplantOutsideBone> named = implantsOutsideBone(doc);
    std::cout << "shoulder " << raised << " mm up: " << inAir << " mm in the air by the phantom, "
              << (named.empty() ? 0.0 : named[0].outside) << " mm outside said\n";
    ASSERT_GT(inAir, 0);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_NEAR(named[0].outside, inAir, 0.6);
  }
}

/// Moves the three slice planes through the point, as clicks in two slice views do.
SliceCrossing crossSlicesAt(SliceViews& views, const Point3d& point) {
  views.moveSlicesThroughPoint(point, ViewType::Coronal, false);
  views.moveSlicesThroughPoint(point, ViewType::Axial, false);
  return views.group().getSliceCrossing().value();
}

// The chart refuses the implant of the gap at 15, under the sinus, for the body that would leave
// the bone, and its refusal names the way to place it by hand; that way places it where the slices
// cross on the gap's crest, up the jaw, active and in hand to be moved, and warns that its body
// reaches out of the bone.
TEST_F(GapRidgeImplantUnderASinus, TheSlicesCrossingPlacesByHandWhatTheChartRefusesWarned) {
  ASSERT_NO_FATAL_FAILURE(caseOf(kUpperJaw));
  auto point = doc.implants().getToothPointOnSpline(1, 5);
  ASSERT_TRUE(point);
  (*point)[2] = archHeight(rows(), kUpperJaw);
  doc.anatomy().insertImplantAtTooth({1, 5}, *point);
  ASSERT_EQ(doc.implants().findImplantByPosition(1, 5), nullptr);
  EXPECT_THAT(viewed.prompts.text(), HasSubstr("click \"Add implant\""));

  const auto crest = std::ranges::find(truth().crests, 15, &phantom::Crest::fdi);
  const SliceCrossing crossing = crossSlicesAt(doc.sliceViews(), Point3d(crest->point.data()));
  ASSERT_LT(distanceBetween(crossing.point, Point3d(crest->point.data())), 0.5);
  viewed.prompts.shown.clear();
  oxaImplant* implant = doc.implants().addImplantAtSliceCrossing();
  ASSERT_NE(implant, nullptr) << viewed.prompts.text();
  EXPECT_EQ(implant->quadrant * 10 + implant->position, 15);
  EXPECT_EQ(doc.selection().getActiveImplant(), implant);
  EXPECT_TRUE(session.options().m_bMoveImplantsAllowed);
  EXPECT_LT(distanceBetween(shoulderOf(*implant), crossing.point), 1e-6);
  const ON_3dVector out = implant->getPlacement() * ON_3dVector(0, 0, 1);
  const Vec3d jaw = doc.implants().jawDirection();
  EXPECT_NEAR(out.x * jaw[0] + out.y * jaw[1] + out.z * jaw[2], 1, 1e-9);
  EXPECT_LT(out.z, 0) << "the upper jaw's implant turned out of the jaw";
  ASSERT_EQ(viewed.prompts.shown.size(), 1u) << viewed.prompts.text();
  EXPECT_EQ(viewed.prompts.shown[0].title.toStdString(), "Implant placed by hand");
  EXPECT_THAT(viewed.prompts.text(),
              testing::ContainsRegex("Implant 15: over [0-9.]+ mm of its 10.0 mm length, part or "
                                     "all of its body lies outside the bone of the jaw"));
  EXPECT_THAT(viewed.prompts.text(), HasSubstr("\"Modify implants\""));
}

/// A lower jaw round the arch of `ImplantInBone` with no teeth, whose ridge lies near the soft
/// tissue's grey: the ridge reads 150 with a cortex of 200 over soft tissue of 0, on a base of
/// 1000 with a cortex of 1200 below z = -20; a rod of 1000 lies 13 mm inside the arch.
class GapRidgeImplantNearTheSoftTissuesGrey : public test::ImplantInBone {
 protected:
  GapRidgeImplantNearTheSoftTissuesGrey()
      : ImplantInBone(ct(), "LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 ", 600) {}

  static vtkImageData& ct() {
    static const VoxelGrid grid = test::BitingJaw::fieldOfView({-40, -40, -45}, {40, 40, 45});
    static const ImagePointer image = makeImage(grid, [](int i, int j, int k) -> std::int16_t {
      const double x = grid.origin[0] + grid.spacing[0] * i;
      const double y = grid.origin[1] + grid.spacing[1] * j;
      const double z = grid.origin[2] + grid.spacing[2] * k;
      const double across = std::hypot(x, y) - test::BitingJaw::kRadius;
      if (z > 0) return -1000;
      if (std::abs(across + 13) <= 1.5 && z >= -32 && z <= -18) return 1000;
      if (std::abs(across) > 6 || z < -34 || z > -8) return 0;
      const bool wall = std::abs(across) > 4.5 || z > -9.5;
      if (z < -20) return wall || z < -32.5 ? 1200 : 1000;
      return wall ? 200 : 150;
    });
    return *image;
  }
};

// A user who sets the level the refusal names and inserts the implant again is either placed, or
// not told again that this level would place it; each refusal opens with the faint ridge, never a
// want of bone, and names the tool that places an implant by hand.
TEST_F(GapRidgeImplantNearTheSoftTissuesGrey, TheLevelARefusalNamesPlacesTheImplantOrIsNotSaidTo) {
  const std::regex named("at a level of (-?[0-9]+) it would be placed");
  const std::regex shows("shows only at a level of (-?[0-9]+) or lower");
  int level = 600;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(level);
    session.options().m_nVolumeViewBoneLevel = level;
    viewed.prompts.shown.clear();
    if (clickTooth(46)) return;
    const std::string said = viewed.prompts.text();
    EXPECT_THAT(said, HasSubstr("\"Modify implants\""));
    EXPECT_THAT(said, testing::Not(HasSubstr("No bone was found")));
    std::smatch found;
    if (std::regex_search(said, found, named)) {
      const int next = std::stoi(found[1]);
      EXPECT_NE(next, level) << said;
      level = next;
      continue;
    }
    ASSERT_TRUE(std::regex_search(said, found, shows)) << said;
    EXPECT_THAT(said, testing::StartsWith("Below the arch at tooth 46 the ridge is fainter than "
                                          "any bone level that leaves out the gums."));
    EXPECT_THAT(said, HasSubstr("place the implant by hand"));
    level = std::stoi(found[1]);
  }
}

// Where no site is found and an implant is hung from the arch's plane, as the study's implants and
// a partner's are placed, the warning says why and names the tool that moves it into the bone.
TEST_F(GapRidgeImplantNearTheSoftTissuesGrey, AnImplantHungFromTheArchsPlaneNamesTheToolToMoveIt) {
  oxaImplant* implant =
      doc.implants().insertImplantFromDescription(4, 6, chosen, ImplantPlanner::Standing::ByCaller);
  ASSERT_TRUE(implant);
  const auto point = doc.implants().getToothPointOnSpline(4, 6);
  ASSERT_TRUE(point);
  viewed.prompts.shown.clear();
  ASSERT_TRUE(doc.implants().placeImplantOnSurface(*implant, *point, true));
  const std::string said = viewed.prompts.text();
  EXPECT_THAT(said, HasSubstr("The implant stands on the arch's plane"));
  EXPECT_THAT(said, HasSubstr("the ridge is fainter than any bone level"));
  EXPECT_THAT(said, HasSubstr("\"Modify implants\""));
  EXPECT_THAT(said, testing::Not(HasSubstr("No bone was found")));
}

}  // namespace
