#pragma once

#include <functional>
#include <memory>
#include <vector>

class CFlatMesh;

namespace iTorv {
class NurbsSurf;
}

/// A stretch of a curve's parameter.
struct CurveStretch {
  double start;
  double end;
};

/// Where the curve bends tighter than a little more than `radius`: there the circles of a tube of
/// that radius across the curve overlap on the inside of the bend, and its surface crosses itself.
/// Stretches shorter along the curve than the radius apart, or from an end, are taken together.
std::vector<CurveStretch> findTightStretches(const iTorv::NurbsSurf& curve, double radius);

struct TubeParts {
  enum class Failure {
    none,
    piece,     ///< The kernel could not make a piece of the tube.
    tooTight,  ///< A stretch bends too tightly along too much of its length for a chain of rods.
  };
  /// Closed meshes whose union is the solid; none when it failed.
  std::vector<std::unique_ptr<CFlatMesh>> meshes;
  Failure failure = Failure::none;
};

/// The solid of radius `radius` round a curve that bends too tightly in the stretches `tight`, with
/// round ends, as parts to unite. Between the tight stretches it is the tube, tessellated `perSpan`
/// points a span; along each of them a chain of straight rods on chords that follow the curve to a
/// hundredth of the radius, a little thinner than the tube and than each other in turn, so that no
/// two round ends coincide and no part crosses itself.
/// `reshape`, when given, is applied to each part's surface before it is tessellated, as it is to
/// the whole tube.
TubeParts tubePartsAround(const iTorv::NurbsSurf& curve, double radius,
                          const std::vector<CurveStretch>& tight, int perSpan,
                          const std::function<void(iTorv::NurbsSurf&)>& reshape = {});
