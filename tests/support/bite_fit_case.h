#pragma once

#include <algorithm>
#include <array>
#include <optional>

#include "anatomy/jaw_split.h"
#include "planning/alignment/other_jaw.h"
#include "registration/iso_level_fit.h"
#include "tests/support/phantom_data.h"

namespace test {

/// The CT of the patient who bites about one jaw's scan, 0.4 mm voxels, in the bite given, and the
/// other jaw as the window's fit takes it (`otherJawOf`) from where the rows part about that jaw's
/// cusps, which the occlusion spline marks. None where no split is found.
struct BiteFitCase {
  ImagePointer image;
  std::optional<doFitMesh::OtherJaw> otherJaw;
};

inline BiteFitCase biteFitCase(bool upper = false, const phantom::Bite& bite = {}) {
  phantom::VolumeOptions options = phantom::biteVolumeOptions(0.4);
  options.overbite = bite.overbite;
  options.curve = bite.curve;
  options.low = {-50, -50, upper ? -20.0 : -34.0};
  options.high = {50, 42, upper ? 38.0 : 24.0};
  BiteFitCase made{imageOf(phantom::makeVolume(options)), std::nullopt};
  // The spline's handles on the row's last molars and its front.
  const std::array<int, 3> handles = upper ? std::array{17, 11, 27} : std::array{47, 41, 37};
  Box3d teeth;
  for (const phantom::Tooth& tooth : phantom::biteTruth(bite).teeth) {
    if (std::ranges::find(handles, tooth.fdi) != handles.end())
      teeth.include(Point3d(tooth.cusp.data()));
  }
  teeth.widen(10);
  if (const auto split = findJawSplit(*made.image, teeth))
    made.otherJaw = otherJawOf(*split, upper);
  return made;
}

}  // namespace test
