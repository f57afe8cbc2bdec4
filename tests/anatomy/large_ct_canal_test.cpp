#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vtkImageData.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <string>
#include <tuple>

#include "anatomy/nerves/canal_block.h"
#include "anatomy/nerves/nerve_tracking.h"
#include "kernel/base/parallel.h"
#include "tests/support/canal_trials.h"
#include "tests/support/marrow_canal.h"
#include "tests/support/phantom_data.h"
#include "tests/support/polyline_distance.h"
#include "volume/histogram.h"
#include "volume/volume_data.h"

namespace {

// The CTs here are a patient's cone-beam CT as its scanner gave it, of full size (600 x 600 x 450
// voxels of 0.2 mm): uncalibrated grey values, trabecular bone whose marrow is as grey as the
// canals' lumen, and no lining anywhere along the canals. No wall tells where such a canal runs:
// a path may leave its middle, but every point of it farther off than the canal's radius must lie
// in a named stretch, or the click be refused; and the searches keep within the steps allowed.

// The left canal clicked a tenth of the way in from either foramen. In the window the tracking
// took over two minutes there: after the first search, whose path could not be told through the
// marrow, it ran twice more at bands below the lumen's own, which held only the lumen's darker
// voxels and the marrow darker still. Where the canal spans many voxels the first band is the
// lumen's, and no band tells the marrow: one search is enough, whose steps the progress dialog
// counts.
TEST(LargeCtCanal, OneSearchFollowsTheCanalOfAFullSizeCtAndNamesTheMarrow) {
  const auto ct = test::fullSizeCtThroughGreyMarrow();
  const oxaVolumeData& volume = *ct;
  int size[3];
  volume.getImageData()->GetDimensions(size);
  ASSERT_EQ(size[0] * size[1] * size[2], 600 * 600 * 450);

  std::vector<Point3d> line;
  for (const auto& point : phantom::truth().leftCanal) line.emplace_back(point.data());
  const std::size_t n = line.size();
  const std::array<Point3d, 2> clicks{line[n / 10], line[n - 1 - n / 10]};
  int steps = 0;
  const NerveTrack track = trackNerveCanal(volume.getImageData(), clicks[0], clicks[1],
                                           volume.getSignificantRange(), [&steps](int done) {
                                             steps = done;
                                             return true;
                                           });
  const test::CanalRun run = test::measureRun(track, line, phantom::truth().canalRadius, clicks, 0);
  std::printf("full-size CT: %d steps, p95 %.2f, max %.2f mm, %zu named\n", steps, run.p95(),
              run.farthest(), track.uncertain.size());
  // The label of the progress dialog counts tenths of the steps allowed: the canal is found
  // before its second.
  EXPECT_LT(steps, kMaxNerveTrackSteps / 5);
  EXPECT_GT(track.voxelCount, 100);
  EXPECT_FALSE(run.silent);
  EXPECT_FALSE(track.uncertain.empty());
}

// The same phantom in the field of view that its series has, 601 x 571 x 461 voxels, the left
// canal clicked where it opens at the mandibular foramen and near the mental foramen, as in the
// window. The path found runs millimetres off the canal through the marrow. Its sections near the
// clicks gave the marrow's radius, which the rest of them shared: the whole path was trusted, 6 mm
// off, with nothing named. Or its course was a guess over most of its length, and the pieces
// between the guesses, as far off, were not named; then the whole path was named, 4-8 mm off the
// canal from where the grey marrow begins: the search had walked the marrow beside the canal, one
// space of the lumen's grey, past the marrow to the other click. A click near the mental foramen
// 2 mm beside the canal, in the marrow, is refused now, and so was every run here, which judged
// nothing: that click lies on the canal's middle. The grey range is the one that the volume's own
// histogram gives, or the one that the series' import takes.
TEST(LargeCtCanal, FromAClickAtTheMandibularForamenNoPointOffTheCanalIsUnnamed) {
  phantom::VolumeOptions options{.voxelSize = 0.2};
  test::unlinedInConeBeamGrey(options);
  oxaVolumeData volume;
  volume.setImage(test::imageOf(phantom::makeVolume(options)));
  volume.computeHistogram();
  std::vector<Point3d> line;
  for (const auto& point : phantom::truth().leftCanal) line.emplace_back(point.data());
  const Point3d nearTheMentalForamen = *std::ranges::min_element(
      line, {}, [](const Point3d& p) { return distanceBetween(p, Point3d(24.1, -13.9, -26.7)); });
  const Interval ranges[] = {volume.getSignificantRange(),
                             computeImageHistogram(*volume.getImageData()).significantRange};
  int tracked = 0;
  for (const Interval& range : ranges) {
    for (const Point3d& atTheForamen :
         {Point3d(39.5, 26.7, -3.8), Point3d(39.5, 26.3, -4.0), Point3d(39.5, 26.7, -4.2)}) {
      const std::array<Point3d, 2> clicks{atTheForamen, nearTheMentalForamen};
      const NerveTrack track = trackNerveCanal(volume.getImageData(), clicks[0], clicks[1], range);
      const test::CanalRun run =
          test::measureRun(track, line, phantom::truth().canalRadius, clicks, 0);
      std::printf(
          "range %.0f to %.0f, click (%.1f, %.1f, %.1f): %s, p95 %.2f, max %.2f mm, %d of %d off "
          "the canal unnamed, %zu named\n",
          range.start, range.end, atTheForamen.x(), atTheForamen.y(), atTheForamen.z(),
          run.refused ? "refused" : "tracked", run.p95(), run.farthest(), run.unnamedOff,
          run.offCanal, track.uncertain.size());
      EXPECT_FALSE(run.silent);
      if (run.refused) {
        EXPECT_EQ(track.voxelCount, 0);
      } else {
        EXPECT_GT(track.voxelCount, 100);
        ++tracked;
      }
    }
  }
  EXPECT_GT(tracked, 0);
}

// The left canal's clicks a tenth of the way in from either foramen, both moved `off` mm across
// the canal towards `side`.
std::array<Point3d, 2> clicksAcross(const std::vector<Point3d>& line, const Vec3d& side,
                                    double off) {
  const std::size_t n = line.size();
  std::array<Point3d, 2> clicks;
  for (int end = 0; end < 2; ++end) {
    const std::size_t at = end == 0 ? n / 10 : n - 1 - n / 10;
    const Vec3d along = Vec3d(line[at + 1] - line[at - 1]).normalized();
    clicks[end] = line[at] + off * (side - dot(side, along) * along).normalized();
  }
  return clicks;
}

// The full-size CT with the phantom's noise and a cone-beam scanner's, clicked on the left canal
// and 2 to 6 mm beside it, to the cheek's and the tongue's side, above and below it. From a click
// beside the canal the middle found near it lay in the marrow, and the search from there found its
// way through the marrow, 2.5-16 mm off the canal and closed by its trabeculae as the canal is: in
// three of these runs 3 to 10 points off the canal lay in no named stretch, shown as the canal
// where it is not, and others took up to 450,000 steps. A click whose middle lies in the marrow,
// in no canal's lumen, is now refused before any search; one whose middle lies in the soft tissue
// out of a foramen or beside the jaw is tracked, and the way to it named. With less noise two
// clicks to the cheek's side were still shown in part as the canal: 2 mm off, the path's end lay
// in a dark space of the marrow against the cortex, its sections closed at 0.6 to 2.6 mm, which
// passed for the canal's; 3 mm off, it ran out of the mental foramen to a middle in the soft
// tissue, on the canal's own line. Clicked on the canal, the path through its unlined lumen may
// run millimetres off it, named.
TEST(LargeCtCanal, AClickInTheMarrowBesideTheCanalIsRefusedOrEveryPointOffItNamed) {
  const std::vector<Point3d> line = test::leftCanalLine();
  std::vector<std::pair<Vec3d, double>> placements{{{1, 0, 0}, 0}};
  for (const double off : {2.0, 3.0, 4.0, 6.0}) {
    for (const Vec3d& side : {Vec3d(1, 0, 0), Vec3d(-1, 0, 0), Vec3d(0, 0, 1), Vec3d(0, 0, -1)})
      placements.emplace_back(side, off);
  }
  for (const double noise : {25.0, 70.0}) {
    const auto ct = test::fullSizeCtThroughGreyMarrow(noise);
    const oxaVolumeData& volume = *ct;
    for (const auto& [side, off] : placements) {
      SCOPED_TRACE(testing::Message()
                   << "noise " << noise << ", " << off << " mm towards " << side);
      const std::array<Point3d, 2> clicks = clicksAcross(line, side, off);
      int steps = 0;
      const NerveTrack track = trackNerveCanal(volume.getImageData(), clicks[0], clicks[1],
                                               volume.getSignificantRange(), [&steps](int done) {
                                                 steps = done;
                                                 return true;
                                               });
      const test::CanalRun run =
          test::measureRun(track, line, phantom::truth().canalRadius, clicks, 0);
      std::printf(
          "noise %.0f, %.0f mm towards (%.0f, %.0f, %.0f): %s, %d steps, p95 %.2f, %d of %d off "
          "unnamed\n",
          noise, off, side.x(), side.y(), side.z(), run.refused ? "refused" : "tracked", steps,
          run.p95(), run.unnamedOff, run.offCanal);
      EXPECT_EQ(run.unnamedOff, 0);
      EXPECT_LE(steps, kMaxNerveTrackSteps);
      // A tracking that refused every click would name nothing wrongly: the one on the canal is
      // tracked.
      if (off == 0) {
        EXPECT_FALSE(run.refused) << "clicked on the canal";
      }
      if (run.refused) {
        EXPECT_EQ(steps, 0);
        EXPECT_EQ(track.voxelCount, 0);
        EXPECT_TRUE(*track.inTheMarrow == clicks[0] || *track.inTheMarrow == clicks[1]);
      }
    }
  }
}

// The same phantom in 0.5 mm voxels, as many cone-beam CTs are, with that noise: clicked on the
// left canal and 2 to 6 mm beside it. No click's middle was judged in voxels coarser than 0.4 mm,
// and from two of these sixteen clicks beside the canal 4 and 6 points (noise 70), or 14 and 7
// (noise 25), lay off the canal in no named stretch: shown as the canal where it is not. The middle
// is now judged there too, in a smoothed block about the middles.
TEST(LargeCtCanal, InHalfMillimetreVoxelsAClickBesideTheCanalIsRefusedOrEveryPointOffItNamed) {
  const std::vector<Point3d> line = test::leftCanalLine();
  for (const double noise : {25.0, 70.0}) {
    phantom::VolumeOptions options{
        .voxelSize = 0.5, .low = {-60, -55, -52}, .high = {59.85, 64.85, 37.85}, .noise = noise};
    test::unlinedInConeBeamGrey(options);
    oxaVolumeData volume;
    volume.setImage(test::imageOf(phantom::makeVolume(options)));
    volume.computeHistogram();
    std::vector<std::pair<Vec3d, double>> placements{{{1, 0, 0}, 0}};
    for (const double off : {2.0, 3.0, 4.0, 6.0}) {
      for (const Vec3d& side : {Vec3d(1, 0, 0), Vec3d(-1, 0, 0), Vec3d(0, 0, 1), Vec3d(0, 0, -1)})
        placements.emplace_back(side, off);
    }
    int refused = 0;
    for (const auto& [side, off] : placements) {
      SCOPED_TRACE(testing::Message()
                   << "noise " << noise << ", " << off << " mm towards " << side);
      const std::array<Point3d, 2> clicks = clicksAcross(line, side, off);
      const NerveTrack track = trackNerveCanal(volume.getImageData(), clicks[0], clicks[1],
                                               volume.getSignificantRange());
      const test::CanalRun run =
          test::measureRun(track, line, phantom::truth().canalRadius, clicks, 0);
      EXPECT_EQ(run.unnamedOff, 0);
      refused += run.refused;
    }
    std::printf("0.5 mm voxels, noise %.0f: %d of %zu clicks beside the canal refused\n", noise,
                refused, placements.size() - 1);
  }
}

// The voxels of an image whose centres lie in a box, in their place: a CT's field of view cropped
// about the jaw.
ImagePointer croppedTo(vtkImageData& image, const Point3d& low, const Point3d& high) {
  int dims[3];
  image.GetDimensions(dims);
  const double* origin = image.GetOrigin();
  const double* spacing = image.GetSpacing();
  std::array<int, 3> first{}, last{};
  for (int axis = 0; axis < 3; ++axis) {
    first[axis] =
        std::max(0, static_cast<int>(std::ceil((low[axis] - origin[axis]) / spacing[axis])));
    last[axis] = std::min(
        dims[axis] - 1, static_cast<int>(std::floor((high[axis] - origin[axis]) / spacing[axis])));
  }
  auto cropped = ImagePointer::New();
  cropped->SetDimensions(last[0] - first[0] + 1, last[1] - first[1] + 1, last[2] - first[2] + 1);
  cropped->SetSpacing(spacing[0], spacing[1], spacing[2]);
  cropped->SetOrigin(origin[0] + first[0] * spacing[0], origin[1] + first[1] * spacing[1],
                     origin[2] + first[2] * spacing[2]);
  cropped->AllocateScalars(VTK_SHORT, 1);
  auto* to = static_cast<short*>(cropped->GetScalarPointer());
  const auto* from = static_cast<const short*>(image.GetScalarPointer());
  for (int k = first[2]; k <= last[2]; ++k) {
    for (int j = first[1]; j <= last[1]; ++j) {
      const short* row = from + (static_cast<vtkIdType>(k) * dims[1] + j) * dims[0];
      to = std::copy(row + first[0], row + last[0] + 1, to);
    }
  }
  return cropped;
}

// A CT is often cropped tight about the jaw. Clicked 2 mm above the left canal, in the marrow, the
// noisy full-size CT was tracked through the marrow, 7-14 mm off the canal and named whole, where
// one cropped to 55 x 80 x 55 mm about that side of the jaw refused the click, and another as
// large and 5 mm aside tracked it: the grey bands in which the click's middle was judged were a
// share of the volume's grey range, whose top moved with what the field of view held, from 2219
// to 2607. The judgement is now the same however the field of view is cropped about the jaw, and
// so is the middle that the search starts from, which moved by 0.3 to 2 mm at clicks 2 to 6 mm
// above, below and to either side of the canal.
TEST(LargeCtCanal, AClickBesideTheCanalIsJudgedAlikeHoweverTightlyTheCtIsCropped) {
  const auto ct = test::fullSizeCtThroughGreyMarrow(70);
  const std::pair<Point3d, Point3d> crops[] = {{{-100, -100, -100}, {100, 100, 100}},
                                               {{5, -30, -45}, {60, 50, 10}},
                                               {{0, -35, -50}, {55, 45, 5}}};
  std::vector<ImagePointer> images;
  for (const auto& [low, high] : crops) images.push_back(croppedTo(*ct->getImageData(), low, high));
  std::vector<bool> refused;
  const std::array<Point3d, 2> above = clicksAcross(test::leftCanalLine(), {0, 0, 1}, 2);
  for (const ImagePointer& image : images) {
    oxaVolumeData volume;
    volume.setImage(image);
    volume.computeHistogram();
    const NerveTrack track =
        trackNerveCanal(volume.getImageData(), above[0], above[1], volume.getSignificantRange());
    const test::CanalRun run =
        test::measureRun(track, test::leftCanalLine(), phantom::truth().canalRadius, above, 0);
    std::printf("%s, %d of %d off unnamed\n", run.refused ? "refused" : "tracked", run.unnamedOff,
                run.offCanal);
    EXPECT_EQ(run.unnamedOff, 0);
    refused.push_back(run.refused);
  }
  EXPECT_THAT(refused, testing::Each(refused.front()));
  for (const auto& [side, off] : std::initializer_list<std::pair<Vec3d, double>>{
           {{0, 0, 1}, 2}, {{0, 0, 1}, 4}, {{0, 0, -1}, 2}, {{1, 0, 0}, 4}, {{-1, 0, 0}, 6}}) {
    SCOPED_TRACE(testing::Message() << off << " mm towards " << side);
    const std::array<Point3d, 2> clicks = clicksAcross(test::leftCanalLine(), side, off);
    std::vector<std::array<Point3d, 2>> middles;
    for (const ImagePointer& image : images) {
      oxaVolumeData volume;
      volume.setImage(image);
      volume.computeHistogram();
      middles.push_back(canalMiddlesNear(image, clicks[0], clicks[1], volume.getSignificantRange(),
                                         greyRangeAbout(image, clicks[0], clicks[1])));
    }
    for (const auto& [start, end] : middles) {
      EXPECT_LT(distanceBetween(start, middles.front()[0]), 1e-6);
      EXPECT_LT(distanceBetween(end, middles.front()[1]), 1e-6);
    }
  }
}

// The canal tracked from clicks on it and from clicks 2 mm to the cheek's side of it, in the CT
// and in the same CT cropped to two boxes about that side of the jaw, at both noises: the band of
// the search, the costs of its steps and the noise that calls for smoothing were shares of the
// volume's grey range, whose top moves with what the field of view holds, so the path moved with
// the crop. In the grey values of a scanner that does not clip its air, the lowest of that range
// still moves by a grey value or two with the crop, and a path through a lumen without a lining
// with it, by up to 1.4 mm: every crop's path names every point off the canal, as many stretches,
// and a click refused in one is refused in all.
TEST(LargeCtCanal, TheCanalIsJudgedAlikeHoweverTightlyTheCtIsCropped) {
  const std::pair<Point3d, Point3d> crops[] = {{{5, -30, -45}, {60, 50, 10}},
                                               {{0, -35, -50}, {55, 45, 5}}};
  for (const double noise : {25.0, 70.0}) {
    const auto ct = test::fullSizeCtThroughGreyMarrow(noise);
    std::vector<std::unique_ptr<oxaVolumeData>> volumes;
    for (const auto& [low, high] : crops) {
      volumes.push_back(std::make_unique<oxaVolumeData>());
      volumes.back()->setImage(croppedTo(*ct->getImageData(), low, high));
      volumes.back()->computeHistogram();
    }
    for (const double off : noise < 50 ? std::vector<double>{0, 2} : std::vector<double>{0}) {
      SCOPED_TRACE(testing::Message() << "noise " << noise << ", " << off << " mm to the cheek");
      const std::array<Point3d, 2> clicks = clicksAcross(test::leftCanalLine(), {1, 0, 0}, off);
      const NerveTrack whole =
          trackNerveCanal(ct->getImageData(), clicks[0], clicks[1], ct->getSignificantRange());
      const auto unnamedOff = [&](const NerveTrack& track) {
        return test::measureRun(track, test::leftCanalLine(), phantom::truth().canalRadius, clicks,
                                0)
            .unnamedOff;
      };
      EXPECT_EQ(unnamedOff(whole), 0);
      for (const auto& volume : volumes) {
        const NerveTrack cropped = trackNerveCanal(volume->getImageData(), clicks[0], clicks[1],
                                                   volume->getSignificantRange());
        EXPECT_EQ(cropped.inTheMarrow, whole.inTheMarrow);
        EXPECT_EQ(unnamedOff(cropped), 0);
        double farthest = 0;
        for (const Point3d& point : cropped.points)
          farthest = std::max(farthest, test::distanceToPolyline(point, whole.points));
        for (const Point3d& point : whole.points)
          farthest = std::max(farthest, test::distanceToPolyline(point, cropped.points));
        std::printf(
            "noise %.0f, %.0f mm, range %.0f to %.0f (the CT's %.0f to %.0f): %zu and %zu "
            "points, %.4f mm apart at most\n",
            noise, off, volume->getSignificantRange().start, volume->getSignificantRange().end,
            ct->getSignificantRange().start, ct->getSignificantRange().end, cropped.points.size(),
            whole.points.size(), farthest);
        EXPECT_EQ(cropped.uncertain.size(), whole.uncertain.size());
      }
    }
  }
}

}  // namespace

namespace {

// The threads of the process, as the system counts them.
int threadsNow() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  }
  return 0;
}

// A tracking, with every step that the progress was told of and the most threads seen while it
// ran. `cancelAt` cancels it at that step.
struct Tracking {
  NerveTrack track;
  std::vector<int> told;
  int threads = 0;
};

Tracking trackCounting(const oxaVolumeData& volume, const std::array<Point3d, 2>& clicks,
                       int cancelAt = -1) {
  Tracking result;
  result.track = trackNerveCanal(volume.getImageData(), clicks[0], clicks[1],
                                 volume.getSignificantRange(), [&](int steps) {
                                   result.told.push_back(steps);
                                   if (steps % 10000 == 0)
                                     result.threads = std::max(result.threads, threadsNow());
                                   return steps != cancelAt;
                                 });
  return result;
}

}  // namespace

// Clicked 6 mm below the canal of the noisy CT, and 4 mm to the tongue's side in the other, the
// searches in two and three grey bands wander the marrow, each of the later ones after the first
// has taken a fifth of the steps allowed. Where cores are free they run side by side: the canal,
// its named stretches, the steps and the calls of the progress are those of the searches in turn,
// and so is a cancel during the second search.
TEST(LargeCtCanal, TheBandsSearchedSideBySideGiveTheCanalOfTheSearchesInTurn) {
  const std::vector<Point3d> line = test::leftCanalLine();
  for (const auto& [noise, side, off] :
       {std::tuple(70.0, Vec3d(0, 0, -1), 6.0), std::tuple(25.0, Vec3d(-1, 0, 0), 4.0)}) {
    SCOPED_TRACE(testing::Message() << "noise " << noise << ", " << off << " mm towards " << side);
    const auto ct = test::fullSizeCtThroughGreyMarrow(noise);
    const std::array<Point3d, 2> clicks = clicksAcross(line, side, off);
    Tracking inTurn;
    {
      const LoopsOnThisThread inTurnHere;
      inTurn = trackCounting(*ct, clicks);
    }
    const Tracking beside = trackCounting(*ct, clicks);
    ASSERT_GT(inTurn.told.size(), static_cast<std::size_t>(kMaxNerveTrackSteps / 5));
    // The threads of the program's own loops are there for both.
    if (parallelCores() > 1) {
      EXPECT_GT(beside.threads, inTurn.threads);
    }
    EXPECT_EQ(beside.track.points, inTurn.track.points);
    EXPECT_EQ(beside.track.voxelCount, inTurn.track.voxelCount);
    ASSERT_EQ(beside.track.uncertain.size(), inTurn.track.uncertain.size());
    for (std::size_t i = 0; i < inTurn.track.uncertain.size(); ++i) {
      EXPECT_EQ(beside.track.uncertain[i].from, inTurn.track.uncertain[i].from);
      EXPECT_EQ(beside.track.uncertain[i].to, inTurn.track.uncertain[i].to);
      EXPECT_EQ(beside.track.uncertain[i].length, inTurn.track.uncertain[i].length);
    }
    // Each step told once, in order.
    std::vector<int> each(inTurn.told.size());
    std::iota(each.begin(), each.end(), 1);
    EXPECT_EQ(inTurn.told, each);
    EXPECT_EQ(beside.told, each);

    const int cancelAt = kMaxNerveTrackSteps / 2;
    const Tracking cancelled = trackCounting(*ct, clicks, cancelAt);
    EXPECT_TRUE(cancelled.track.cancelled);
    EXPECT_EQ(cancelled.told.size(), static_cast<std::size_t>(cancelAt));
    EXPECT_EQ(cancelled.track.points.size(), 2u);
  }
}
