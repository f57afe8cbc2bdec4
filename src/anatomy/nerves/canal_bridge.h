#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "kernel/base/interval.h"
#include "kernel/base/vertex.h"

class vtkImageData;

/// A stretch where the canal could not be told from the bone about it, and its course is the smooth
/// one between the parts on either side; or one that no search ran over, between markers that the
/// user set.
struct UncertainStretch {
  Point3d from;
  Point3d to;
  double length = 0;  ///< Along the course, in mm.
  /// False where no search ran: the course there is the curve through the user's markers.
  bool searched = true;
};

/// An uncertain stretch of a path, with the places of its two ends among the path's points.
struct StretchOnPath {
  UncertainStretch stretch;
  std::size_t from = 0;
  std::size_t to = 0;
};

/// The radius of the canal that a path inside it follows, as its walls give it, in mm: the one
/// that most of its sections give. Where the sections near the path's ends, which the user set in
/// the canal, give another, the one that they give where those near each end agree, as where the
/// canal runs through marrow of its grey over most of the path; otherwise none, as none where
/// walls close no section.
std::optional<double> canalRadius(vtkImageData* image, const std::vector<Point3d>& path,
                                  const Interval& lumen);

/// For each point of a path inside a canal, whether its course there can be told: whether walls
/// close its cross-section as wide as most of the path's sections are, not within a millimetre or
/// two voxels of one that they do not, nor on a stretch shorter than `kMaxCanalRadius` between two
/// such.
std::vector<bool> reliableSections(vtkImageData* image, const std::vector<Point3d>& path,
                                   const Interval& lumen);

/// Puts the smooth course between the parts on either side in place of each stretch of a path
/// inside a canal where no walls close its cross-sections, such as where the lumen is as grey as
/// the marrow: the path found there runs anywhere in the bone, however long the stretch. Stretches
/// at the path's ends, such as out of a foramen, stay, unless they wander farther than
/// `kMaxCanalRadius` from the end: those take the smooth course from the canal to the end. Returns
/// those replaced that are a millimetre long or more, placed on the path as it is left.
std::vector<StretchOnPath> smoothOverOpenStretches(vtkImageData* image, std::vector<Point3d>& path,
                                                   const Interval& lumen);

/// What of each stretch named on `path` lies between its points `first` and `last`, where the path
/// is cut and which give way to the points that the user set, `head` and `tail`: a stretch that
/// crosses a cut ends at its point and is measured on what is left of it, and goes if that is less
/// than a millimetre; one wholly beyond a cut goes. Each stretch is where it is placed, whatever
/// other points of the path lie where its ends do.
std::vector<UncertainStretch> stretchesBetween(const std::vector<Point3d>& path, std::size_t first,
                                               std::size_t last, const Point3d& head,
                                               const Point3d& tail,
                                               const std::vector<StretchOnPath>& named);
