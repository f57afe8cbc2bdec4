#pragma once

#include <vtkSmartPointer.h>

#include <array>
#include <vector>

#include "kernel/base/interval.h"
#include "kernel/base/vertex.h"

class vtkImageData;

/// How far about the box of a canal's two ends its search may run, in mm: a mandible's canal bows
/// several millimetres off the line between them.
inline constexpr double kCanalBlockMargin = 12.0;

/// Over what radius about a canal's middle its lumen's grey values are first gathered, in mm; and
/// then over what radius, along the canal and into the marrow of its grey beyond.
inline constexpr double kLumenCore = 0.6;
inline constexpr double kLumenReach = 1.5;

/// The deviation of the noise of a signed 16-bit image in the lumen of a canal about its middles,
/// from the differences between neighbouring voxels: within `kLumenCore` of either, and then within
/// `kLumenReach` of either where their mean with their neighbours lies within that noise of the
/// middle's. Some hundreds of differences, and the median of their sizes, which edges and
/// trabeculae hardly move: the same noise gives about the same answer wherever the clicks lie.
/// 0 where the image has no such voxels.
double lumenNoise(vtkImageData* image, const std::array<Point3d, 2>& middles);

/// The significant range (`GreyStatistics::significantRange`) of a signed 16-bit image within
/// `margin` mm of the box of two points: the grey scale of the jaw about them, the same whatever
/// else the field of view holds (the teeth, the other jaw, air) and however tightly it is cropped
/// about them. Unset where the image has no such voxels or the box misses it.
Interval greyRangeAbout(vtkImageData* image, const Point3d& a, const Point3d& b,
                        double margin = kCanalBlockMargin);

/// The block of a signed 16-bit image within `margin` mm of the box of two points, in its place,
/// each voxel the binomial mean of those about it along each axis: white noise falls to a quarter,
/// an edge widens by less than a voxel. None where the image has no such voxels or the box misses
/// it.
vtkSmartPointer<vtkImageData> smoothedBlockAbout(vtkImageData* image, const Point3d& a,
                                                 const Point3d& b,
                                                 double margin = kCanalBlockMargin);

/// Whether a point of `path` lies within a voxel and a half of a face where `block`, cut from
/// `image`, ends short of the image: a canal that bows farther out of its ends' box than the
/// block's margin is cut off there, and a path beside that face may run where the canal could not.
bool reachesACutFace(vtkImageData& image, vtkImageData& block, const std::vector<Point3d>& path);

/// Whether `block` holds every voxel of `image`.
bool holdsTheWholeImage(vtkImageData& image, vtkImageData& block);
