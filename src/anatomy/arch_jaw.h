#pragma once

#include <optional>
#include <span>

#include "kernel/base/vertex.h"

struct JawSplit;
struct TeethRows;

class vtkImageData;

/// Whether an arch drawn for one jaw runs through the other jaw's crowns, read from the CT alone,
/// whether or not the rows of teeth can be told apart: a crown's enamel caps its biting end, so
/// from within a crown of the lower jaw it lies above, and within one of the upper jaw below.
/// Through the arch's points that lie in tooth, the enamel that each meets first, without leaving
/// the tooth, tells whose crown it is. True where most of them lie in the other jaw's crowns,
/// false where most lie in the case's, none where too few tell.
///
/// `boneLevel` is the CT's grey value of bone, below that of tooth.
std::optional<bool> archInTheOtherJaw(vtkImageData& ct, std::span<const Point3d> arch,
                                      double boneLevel, bool upperCase);

/// The same read from where the rows part: true where most of the arch's points over the teeth
/// lie more than a millimetre beyond `split` in the other jaw, false where most lie as far on the
/// case's side, none where too few lie clear of it.
std::optional<bool> archBeyondTheSplit(const JawSplit& split, std::span<const Point3d> arch,
                                       bool upperCase);

/// Of an arch's points, how many lie in the tooth of the case's row and how many in the other
/// row's, where the rows of teeth are told apart voxel by voxel (`findTeethRows`).
struct InTheRows {
  int own = 0, other = 0;
};
InTheRows archAmongTheRows(const TeethRows& rows, std::span<const Point3d> arch, bool upperCase);
