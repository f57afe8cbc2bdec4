#pragma once

#include <optional>

#include "anatomy/jaw_split.h"
#include "registration/iso_level_fit.h"
#include "tests/support/phantom_data.h"

namespace test {

/// The CT of the patient who bites about its lower jaw's scan, 0.4 mm voxels, and the plane a
/// little into the upper jaw from where the matching parts the jaws about the lower cusps, which
/// the occlusion spline marks. None where no split is found.
struct BiteFitCase {
  ImagePointer image;
  std::optional<doFitMesh::OtherJaw> otherJaw;
};

inline BiteFitCase biteFitCase() {
  phantom::VolumeOptions options = phantom::biteVolumeOptions(0.4);
  options.low = {-50, -50, -34};
  options.high = {50, 42, 24};
  BiteFitCase made{imageOf(phantom::makeVolume(options)), std::nullopt};
  Box3d teeth;
  for (const phantom::Tooth& tooth : phantom::biteTruth().teeth) {
    if (tooth.fdi == 47 || tooth.fdi == 41 || tooth.fdi == 37)
      teeth.include(Point3d(tooth.cusp.data()));
  }
  teeth.widen(10);
  if (const auto split = findJawSplit(*made.image, teeth))
    made.otherJaw = doFitMesh::OtherJaw{{0, 0, split->z + 0.5}, {0, 0, 1}};
  return made;
}

}  // namespace test
