#pragma once

#include <optional>
#include <vector>

#include "kernel/base/interval.h"
#include "kernel/base/vertex.h"

class vtkImageData;

/// Widest canal whose middle is looked for: farther from a point of the path, no wall counts.
inline constexpr double kMaxCanalRadius = 4.0;

/// Moves the points of a path that runs inside a canal to the middle of the canal's cross-section
/// at each of them. The canal is where the grey value lies within `lumen`; its wall is where a ray
/// across the path first leaves it. A point whose cross-section is not closed by walls within
/// `kMaxCanalRadius` on most sides stays where it is.
///
/// A shortest path through a bent canal keeps to the inside of each bend; centred, it follows the
/// canal's own axis. Works on the image's signed 16-bit voxels; any other image leaves the path.
std::vector<Point3d> centreInCanal(vtkImageData* image, const std::vector<Point3d>& path,
                                   const Interval& lumen);

/// Of the points of a path, how many lie where walls of the canal, the grey values outside
/// `lumen`, do not close the cross-section on most sides within `kMaxCanalRadius`, nor round: no
/// line across it shorter than two fifths of the longest. Open where the path runs through the
/// bone or tissue of the canal's grey, or out of a foramen, and in the marrow, whose trabeculae
/// and brighter marrow close it at any width. All of them where the image has no signed 16-bit
/// voxels.
int countOpenSections(vtkImageData* image, const std::vector<Point3d>& path, const Interval& lumen);
/// The same for each point of the path: whether walls close its cross-section.
std::vector<bool> closedSections(vtkImageData* image, const std::vector<Point3d>& path,
                                 const Interval& lumen);
/// And how wide they are: the mean of half the lengths of the lines across them, in mm.
std::vector<std::optional<double>> sectionRadii(vtkImageData* image,
                                                const std::vector<Point3d>& path,
                                                const Interval& lumen);

/// How far from a point the canal that it was meant to lie in is looked for, in mm.
inline constexpr double kCanalReach = 1.5;
/// Over what radius about a voxel its darkness is judged, in mm; at least its 26 neighbours.
inline constexpr double kCanalCore = 0.75;

/// The grey scale of a canal's search: the volume's significant grey range `range` and, where set,
/// the grey range of the jaw about the clicks (`greyRangeAbout`) together. The top of the volume's
/// range moves with the teeth, the other jaw and metal that its field of view holds, and a tighter
/// crop about the jaw judged, smoothed and searched otherwise; the jaw's alone may hold no air, and
/// its fiftieth is narrower than a cone-beam CT's noise.
Interval canalGreyScale(const Interval& range, const Interval& jawRange);

/// The voxel within `kCanalReach` of `point` about which the image is darkest: the one whose
/// voxels within `kCanalCore` have the lowest mean grey value, which in a canal is the voxel
/// farthest from its brighter walls; of equally dark ones the nearest. It is looked for only
/// through voxels no brighter than the darkest voxel beside the point by more than three fiftieths
/// of the grey scale, and among voxels no brighter than that by more than a hundredth of it; never
/// to one with air, the lowest fifth of the scale, within its core. The scale spans `range`, the
/// volume's significant grey range, and `scale`, where set the grey range of the jaw about the
/// point (`greyRangeAbout`): the top of the volume's range moves with what its field of view
/// holds, and a CT cropped tight about the jaw gave another middle.
/// The point itself where it lies outside the image, where the image has no signed 16-bit voxels,
/// or where the image cuts its core or air lies in it.
///
/// A click a voxel or two beside the canal's middle lies among the grey values of its wall; this
/// is the canal's middle that the user meant.
Point3d darkestCoreNear(vtkImageData* image, const Point3d& point, const Interval& range,
                        const Interval& scale = {});
