#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

/// The depth of the engraved letters in millimetres.
inline constexpr double kLabelDepth = 0.4;

struct LabelEngraving {
  /// The engraved template; null when it was not engraved.
  std::unique_ptr<CFlatMesh> mesh;
  /// Why not, for the user.
  std::string failure;
};

/// Engraves the text into the template beside the arch: along the middle 70 % of `archCurve`,
/// `offset` to its outer side on the lower jaw and to its inner side on the upper, stretched over
/// a band 3.2 mm wide laid onto the template, `depth` deep. The template stays as it is.
///
/// The letters read right from outside the template. They run along the arch as it was drawn,
/// unless their tops would then point against `up` (the working direction: the template lying
/// on the side that sits on the teeth, they then stand upright): then they are turned half
/// round within the band.
LabelEngraving imprintLabel(const CFlatMesh& templateMesh, const std::u16string& text,
                            const iTorv::NurbsSurf& archCurve, double offset, double depth,
                            bool lowerJaw, const std::optional<Vec3d>& up = std::nullopt);

/// Engraves the text, 0.15 mm deep, into the flat top of the evaluation body along the line from
/// (-39.4, 10, 7.6) to (10.15, 10, 7.63) of its own coordinates, where a strip 3.2 mm wide is laid
/// onto it. The body is subdivided three times first, so that the strip follows it closely.
LabelEngraving buildImprintedBody(const CFlatMesh& body, const std::u16string& text);
