#include <gmock/gmock.h>

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <array>
#include <cmath>
#include <map>
#include <sstream>

#include "planning/alignment/other_jaw.h"
#include "planning/arch/arch_in_other_jaw.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/implants/implant_planner.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/step_approval.h"
#include "tests/support/implant_in_either_jaw.h"
#include "tests/support/imported_volume.h"
#include "tests/support/thread_starts.h"
#include "tools/phantom/phantom.h"
#include "volume/volume_data.h"
#include "widgets/arch/bite_plane_widget.h"

namespace {

/// A case over the CT of the patient whose rows interlock, the upper incisors `overbite` mm over
/// the lower ones.
struct Interlocking {
  double overbite;
  int jaw;
  const char* name;
};

class ArchInTheOtherJawOnAnInterlockingBite : public test::ImplantInEitherJaw<Interlocking> {
 protected:
  ArchInTheOtherJawOnAnInterlockingBite()
      : ImplantInEitherJaw(ct(GetParam().overbite), "LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 ") {}

  static vtkImageData& ct(double overbite) {
    static std::map<double, ImagePointer> made;
    ImagePointer& image = made[overbite];
    if (!image) {
      phantom::VolumeOptions options = phantom::biteVolumeOptions(0.5);
      options.low = {-50, -45, options.low[2]};
      options.high = {50, 40, options.high[2]};
      options.overbite = overbite;
      image = test::imageOf(phantom::makeVolume(options));
    }
    return *image;
  }

  const phantom::Truth& truth() const { return phantom::biteTruth(GetParam().overbite); }

  Point3d cusp(int fdi) const {
    return Point3d(std::ranges::find(truth().teeth, fdi, &phantom::Tooth::fdi)->cusp.data());
  }

  double meanCusp(bool upperRow) const {
    double height = 0;
    int count = 0;
    for (const phantom::Tooth& tooth : truth().teeth) {
      if (!tooth.present || (tooth.fdi / 10 <= 2) != upperRow) continue;
      height += tooth.cusp[2], ++count;
    }
    return height / count;
  }

  // As a user lays it over one row: its ends on the second molars, its middle between the central
  // incisors, in the axial slice at `z`, where the arch's plane then stands.
  void drawArch(bool overUpperRow, double z) {
    oxaImplicitPlaneWidget* plane = doc.anatomy().getBitePlaneWidget(GetParam().jaw);
    ASSERT_TRUE(plane);
    Point3d origin = plane->origin();
    origin[2] = z;
    plane->SetOrigin(origin.data());
    plane->updatePlaneSource();
    const int row = overUpperRow ? 10 : 40;
    const int left = overUpperRow ? 20 : 30;
    std::ostringstream text;
    text << (upper() ? "UpperJaw " : "LowerJaw ") << GetParam().jaw;
    for (const Point3d& handle :
         {cusp(row + 7), (cusp(row + 1) + cusp(left + 1)) / 2, cusp(left + 7)})
      text << ' ' << handle[0] << ' ' << handle[1] << ' ' << z;
    text << " -1";
    ASSERT_TRUE(doc.anatomy().applyRemoteBiteSpline(text.str()));
    doc.anatomy().setArchPlaced(GetParam().jaw, true);
    ASSERT_NEAR(archPoints(doc.sliceViews().arch())[12][2], z, 0.01)
        << "the arch is not in its slice";
  }

  // Of the arch's points over the crowns, how many lie in the case's row of crowns and how many in
  // the other's, by the truth's columns: below the top of the lower crowns or above the bottom of
  // the upper ones, by half a millimetre.
  std::array<int, 2> ownAndOther() const {
    const phantom::Truth::Parting& parting = truth().parting;
    std::array<int, 2> found{};
    for (const Point3d& point : archPoints(doc.sliceViews().arch(), 100)) {
      const long i = std::lround((point[0] - parting.x) / parting.step);
      const long j = std::lround((point[1] - parting.y) / parting.step);
      if (i < 0 || j < 0 || i >= parting.size[0] || j >= parting.size[1]) continue;
      const std::size_t at = static_cast<std::size_t>(j * parting.size[0] + i);
      const bool inLower = point[2] < parting.lowerTop[at] - 0.5;
      const bool inUpper = point[2] > parting.upperBottom[at] + 0.5;
      if (upper() ? inUpper : inLower) ++found[0];
      if (upper() ? inLower : inUpper) ++found[1];
    }
    return found;
  }

  int namedAtApproval() {
    viewed.prompts.shown.clear();
    viewed.prompts.answers.push_back(QMessageBox::No);
    askStepApproval(doc, oxaGuiCommand::Occlusion, true);
    return count(viewed.prompts.text(), upper() ? "The arch of the upper jaw runs through the "
                                                  "crowns of the lower jaw"
                                                : "The arch of the lower jaw runs through the "
                                                  "crowns of the upper jaw");
  }

  // What the approval and the chart go by where no split is found: whose tooth lies where.
  ArchJaw withoutTheSplit() const {
    const auto region = caseJawSplitRegion(doc);
    const RowsOfTeeth rows{
        std::nullopt,
        findTeethRows(*getVolumeData(doc.session().model())->getImageData(), *region)};
    return archJaw(doc, &rows);
  }

  // Of the chart's implants that are refused, those that say the arch lies in the other jaw.
  std::array<int, 2> refusedAndNamed() {
    std::array<int, 2> found{};
    for (const int quadrant : upper() ? std::array{1, 2} : std::array{3, 4}) {
      for (int position = 1; position <= 8; ++position) {
        viewed.prompts.shown.clear();
        if (clickTooth(10 * quadrant + position)) {
          EXPECT_TRUE(doc.implants().deleteImplantAtPosition(quadrant, position));
          continue;
        }
        ++found[0];
        found[1] += count(viewed.prompts.text(),
                          upper() ? "Here the arch of the upper jaw lies in the lower jaw"
                                  : "Here the arch of the lower jaw lies in the upper jaw");
      }
    }
    return found;
  }
};

// An arch laid over either row, in slices from the cusps where the rows interlock to 8 mm into
// the other row's crowns. Where most of its points lie in the other row's crowns, the approval of
// the arch and every refusal of the chart say so: with the surface that parts the rows, 31, 43 and
// 44 went unnamed 4-5 mm into the upper crowns, and an approval named none up to 5 mm in. Where
// most lie in the case's own crowns, nothing says so. Where no split is found, the same holds by
// whose tooth the points lie in: the crowns' enamel alone missed arches 3-5 mm into the other row
// and named some 1-2 mm below the lower cusps.
TEST_P(ArchInTheOtherJawOnAnInterlockingBite, IsNamedAtItsApprovalAndAtEveryRefusalOfTheChart) {
  const double otherCusps = meanCusp(!upper());
  const double intoTheOtherRow = upper() ? -1 : 1;
  int inTheOtherJaw = 0, inItsOwn = 0;
  for (const bool overUpperRow : {false, true}) {
    for (const double into : {-2.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0}) {
      const double z = otherCusps + intoTheOtherRow * into;
      ASSERT_NO_FATAL_FAILURE(drawArch(overUpperRow, z));
      ASSERT_TRUE(findCaseJawSplit(doc)) << "the rows are told apart";
      const auto [own, other] = ownAndOther();
      SCOPED_TRACE(testing::Message() << "over the " << (overUpperRow ? "upper" : "lower")
                                      << " row at z = " << z << ": " << own << " points in the "
                                      << "case's crowns, " << other << " in the other's");
      const int approval = namedAtApproval();
      const auto [refused, named] = refusedAndNamed();
      const ArchJaw noSplit = withoutTheSplit();
      if (other >= 3 * own && other >= 20) {
        ++inTheOtherJaw;
        EXPECT_EQ(approval, 1) << viewed.prompts.text();
        EXPECT_GT(refused, 0);
        EXPECT_EQ(named, refused);
        EXPECT_EQ(noSplit, ArchJaw::Other) << "where no split is found";
      } else if (own >= 3 * other && own >= 20) {
        ++inItsOwn;
        EXPECT_EQ(approval, 0) << viewed.prompts.text();
        EXPECT_EQ(named, 0);
        // Among the cusps where the crowns touch, the CT may not tell, and then says so.
        EXPECT_NE(noSplit, ArchJaw::Other) << "where no split is found";
        if (into <= -2) {
          EXPECT_EQ(noSplit, ArchJaw::Own) << "where no split is found";
        }
      }
    }
  }
  EXPECT_GE(inTheOtherJaw, 8);
  EXPECT_GE(inItsOwn, 2);
}

// The rows are read on a thread of their own when the arch's approval first asks for them: the
// window's events run meanwhile, under the busy cursor, as it takes no clicks, and the approval
// still goes by what is read. The question comes with the cursor as it was.
TEST_P(ArchInTheOtherJawOnAnInterlockingBite, IsJudgedWhileTheWindowGoesOn) {
  ASSERT_NO_FATAL_FAILURE(drawArch(!upper(), meanCusp(!upper()) + (upper() ? -6 : 6)));
  const auto busy = [] {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
  };
  bool ranBeforeTheQuestion = false, busyMeanwhile = false;
  QTimer::singleShot(0, [&] {
    ranBeforeTheQuestion = viewed.prompts.shown.empty();
    busyMeanwhile = busy();
  });
  bool busyAtTheQuestion = false;
  viewed.prompts.whileOpen = [&](const Prompt&) { busyAtTheQuestion = busy(); };
  EXPECT_EQ(namedAtApproval(), 1) << viewed.prompts.text();
  EXPECT_TRUE(ranBeforeTheQuestion) << "the window waited for the rows to be read";
  EXPECT_TRUE(busyMeanwhile) << "the window took no clicks and showed no sign of why";
  EXPECT_FALSE(busyAtTheQuestion);
  EXPECT_FALSE(busy());
}

// Where the system can start no thread, the rows are read on the window's thread, rather than the
// approval waiting for ever, and it goes by what is read as before.
TEST_P(ArchInTheOtherJawOnAnInterlockingBite, IsJudgedWhereNoThreadCanStart) {
  ASSERT_NO_FATAL_FAILURE(drawArch(!upper(), meanCusp(!upper()) + (upper() ? -6 : 6)));
  const test::NoThreadStarts none;
  EXPECT_EQ(namedAtApproval(), 1) << viewed.prompts.text();
  EXPECT_GT(none.refused(), 0);
}

// A CT of the upper jaw alone that ends inside its crowns, as a scan cut short below the teeth: it
// holds no second row of teeth, so nothing interlocks, and an arch through the crowns in its lowest
// slices is the case's own.
class OneJawCutInItsCrowns : public test::ImplantInBone {
 protected:
  OneJawCutInItsCrowns() : ImplantInBone(ct(), "LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 ", 800) {
    session.setCurrentJaw(kUpperJaw);
    doc.anatomy().showJawWidgets(kUpperJaw, false);
  }

  static double cut() { return meanUpperCusp() + kIntoTheCrowns; }

  static vtkImageData& ct() {
    static const ImagePointer image = [] {
      phantom::VolumeOptions options = phantom::biteVolumeOptions(0.5);
      options.low = {-50, -45, cut()};
      options.high = {50, 40, options.high[2]};
      return test::imageOf(phantom::makeVolume(options));
    }();
    return *image;
  }

  static double meanUpperCusp() {
    double height = 0;
    int count = 0;
    for (const phantom::Tooth& tooth : phantom::biteTruth(0).teeth) {
      if (!tooth.present || tooth.fdi / 10 > 2) continue;
      height += tooth.cusp[2], ++count;
    }
    return height / count;
  }

  static Point3d cusp(int fdi) {
    const auto& teeth = phantom::biteTruth(0).teeth;
    return Point3d(std::ranges::find(teeth, fdi, &phantom::Tooth::fdi)->cusp.data());
  }

  static constexpr double kIntoTheCrowns = 2;
};

TEST_F(OneJawCutInItsCrowns, AnArchThroughItsCrownsIsNotSaidToLieAmongInterlockingRows) {
  for (const double above : {0.5, 1.5, 3.0}) {
    const double z = cut() + above;
    SCOPED_TRACE(testing::Message() << above << " mm over the CT's lowest slice");
    oxaImplicitPlaneWidget* plane = doc.anatomy().getBitePlaneWidget(kUpperJaw);
    ASSERT_TRUE(plane);
    Point3d origin = plane->origin();
    origin[2] = z;
    plane->SetOrigin(origin.data());
    plane->updatePlaneSource();
    std::ostringstream text;
    text << "UpperJaw " << kUpperJaw;
    for (const Point3d& handle : {cusp(17), (cusp(11) + cusp(21)) / 2, cusp(27)})
      text << ' ' << handle[0] << ' ' << handle[1] << ' ' << z;
    text << " -1";
    ASSERT_TRUE(doc.anatomy().applyRemoteBiteSpline(text.str()));
    doc.anatomy().setArchPlaced(kUpperJaw, true);
    viewed.prompts.shown.clear();
    viewed.prompts.answers.push_back(QMessageBox::No);
    askStepApproval(doc, oxaGuiCommand::Occlusion, true);
    EXPECT_THAT(viewed.prompts.text(),
                testing::Not(testing::HasSubstr("where the rows of teeth interlock")));
    EXPECT_THAT(viewed.prompts.text(),
                testing::Not(testing::HasSubstr("runs through the crowns of the lower jaw")));
  }
}

INSTANTIATE_TEST_SUITE_P(Bites, ArchInTheOtherJawOnAnInterlockingBite,
                         testing::Values(Interlocking{2, kLowerJaw, "LowerCase2mm"},
                                         Interlocking{4, kLowerJaw, "LowerCase4mm"},
                                         Interlocking{2, kUpperJaw, "UpperCase2mm"},
                                         Interlocking{4, kUpperJaw, "UpperCase4mm"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
