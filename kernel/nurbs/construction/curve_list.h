#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "kernel/nurbs/spline/nurbs_surf.h"

/// Curves or surfaces that belong to the caller.
using NurbsSpan = std::span<iTorv::NurbsSurf* const>;
using ConstNurbsSpan = std::span<const iTorv::NurbsSurf* const>;

/// A list that owns its curves.
using OwnedNurbsList = std::vector<std::unique_ptr<iTorv::NurbsSurf>>;

MK::List<iTorv::NurbsSurf*> pointersTo(const OwnedNurbsList& curves);
/// Copies of those that are not null.
OwnedNurbsList copiesOf(ConstNurbsSpan curves);

/// Orders by arc length, the longest first.
void sortCurvesByLengthDescending(MK::List<CParametricGeometry*>& curves);
/// The same; null entries are dropped.
void sortNurbsCurvesByLength(MK::List<iTorv::NurbsSurf*>& curves);

namespace logfile {

/// Replaces a debug file by the texts of those that are not null, while logging is on.
void dumpCurves(std::string_view name, ConstNurbsSpan curves);

}  // namespace logfile
