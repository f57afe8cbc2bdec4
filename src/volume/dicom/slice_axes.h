#pragma once

#include <set>

#include "volume/dicom/slice_selection.h"

/// Where a frame's rows and columns cross half way, in the patient.
CVector<double, 3> centreOf(const DicomImageLocation& slice);

/// The angle of the turn from one frame's axes (row, column, normal) to the other's, in degrees.
double degreesBetween(const DicomImageLocation& a, const DicomImageLocation& b);

/// Lays each slice whose axes differ from those that most of `slices` share on those axes, about
/// its middle, so that the stack has one set of axes and no slice is placed by its first pixel
/// alone. `notices` names the slices whose pixels then lie more than a hundredth of a
/// millimetre from their stated places, with their angles. `turned` gets those whose first pixel
/// lies in line with the others' while their middle, so laid, does not.
void layOnCommonAxes(std::vector<DicomImageLocation>& slices, QStringList& notices,
                     std::vector<TurnedSlice>& turned);

/// Names the `strays`, slices left out for their orientation, with their angles against the
/// stack's, where they lie nearly along it and among or next to its slices; scouts go unsaid.
/// Returns the stack's places that they leave empty: those are not missing.
std::set<std::int64_t> noteOrientationStrays(const std::vector<DicomImageLocation>& strays,
                                             const SliceStack& stack, double firstDistance,
                                             QStringList& warnings);
