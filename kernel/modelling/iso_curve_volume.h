#pragma once

#include <memory>
#include <span>

#include "kernel/nurbs/spline/nurbs_surf.h"

class CFlatMesh;

/// The closed mesh through curves drawn across a volume. Each curve is the middle of a strip along
/// u, whose normal there points out of the volume. Curves that come within 2 × `joinFactor` ×
/// `offset` of each other are first pulled together (the strips change). A field that is 0 on the
/// curves, 1 at `offset` outside and -1 as far inside is drawn through samples of them, about 500
/// when `coarse` and 1500 otherwise, and its zero level is taken in 20 or 60 cells along each axis
/// of their box widened by 15 %, or by more where the level reaches beyond that. Null without
/// samples, where the field cannot be solved or its level gives no closed surface.
std::unique_ptr<CFlatMesh> meshFromIsoCurves(std::span<iTorv::NurbsSurf* const> strips, bool coarse,
                                             double offset, double joinFactor);

/// Moves the strips so that their middle curves meet halfway wherever they come within 2 × `d` of
/// each other; the move fades out within a short distance. A contact within `d` of one already met
/// is not corrected again. Returns true.
bool joinNearIsoCurves(std::span<iTorv::NurbsSurf* const> strips, double d);
