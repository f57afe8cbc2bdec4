#pragma once

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "kernel/archive/xform.h"
#include "kernel/mesh/flat_mesh.h"
#include "tools/phantom/phantom.h"
#include "volume/voxels.h"

/// The phantom in the program's own types.
namespace test {

inline ImagePointer imageOf(const phantom::Volume& volume) {
  const double voxel = volume.voxelSize;
  ImagePointer image = allocateImage({volume.size, {voxel, voxel, voxel}, volume.origin});
  std::ranges::copy(volume.voxels, voxelsOf(*image).begin());
  return image;
}

inline CFlatMesh meshOf(const phantom::Scan& scan) {
  std::vector<Point3f> points;
  for (const auto& vertex : scan.vertices) points.emplace_back(vertex.data());
  return {points, scan.triangles};
}

inline ON_Xform xformOf(const phantom::Pose& pose) {
  ON_Xform xform = ON_Xform::Identity();
  for (int row = 0; row < 3; ++row) {
    std::ranges::copy(pose.rotation[row], xform[row]);
    xform[row][3] = pose.translation[row];
  }
  return xform;
}

/// The patient who bites, with both jaws' rows of teeth meeting at z = 0, in a field of view
/// of 100 x 85 mm about the arch; made once.
inline vtkImageData& biteCtAboutTheArch() {
  static const ImagePointer bite = [] {
    phantom::VolumeOptions options = phantom::biteVolumeOptions(0.5);
    options.low = {-50, -45, options.low[2]};
    options.high = {50, 40, options.high[2]};
    return imageOf(phantom::makeVolume(options));
  }();
  return *bite;
}

/// The options of a patient's full cone-beam CT of the patient who bites: 600 x 600 x 450 voxels
/// of 0.2 mm about both jaws, the upper incisors `overbite` mm over the lower ones (0: the rows
/// raised to touch at one molar).
inline phantom::VolumeOptions largeBiteCtOptions(double overbite = 0) {
  phantom::VolumeOptions volume = phantom::biteVolumeOptions(0.2);
  volume.low = {-60, -60, -54};
  volume.high = {59.85, 59.85, 35.85};
  volume.overbite = overbite;
  return volume;
}

/// The patient who bites as an uncalibrated cone-beam CT shows it: grey values scaled and offset
/// away from HU, a gap in the upper row too, and the gaps' ridges of both jaws fainter than the
/// jaw beside them, in the field of `biteCtAboutTheArch`.
inline phantom::VolumeOptions cbctBiteOptions() {
  phantom::VolumeOptions options = phantom::biteVolumeOptions(0.5);
  options.low = {-50, -45, options.low[2]};
  options.high = {50, 40, options.high[2]};
  options.uncalibrated = true;
  options.faintGapRidges = true;
  options.upperGap = true;
  return options;
}

/// The CT of `cbctBiteOptions`; made once.
inline vtkImageData& cbctBiteCtAboutTheArch() {
  static const ImagePointer bite = imageOf(phantom::makeVolume(cbctBiteOptions()));
  return *bite;
}

/// The phantom's own lower jaw as an uncalibrated cone-beam CT shows it, its gaps' ridges fainter
/// than the jaw beside them, in voxels of `voxel` mm (a patient's cone-beam CT has them of 0.2 mm),
/// with white noise of `noise` grey values; each made once.
inline vtkImageData& cbctJawCt(double voxel, double noise = 40) {
  static std::map<std::pair<double, double>, ImagePointer> made;
  ImagePointer& cbct = made[{voxel, noise}];
  if (!cbct) {
    phantom::VolumeOptions options = phantom::cbctVolumeOptions(voxel);
    options.noise = noise;
    cbct = imageOf(phantom::makeVolume(options));
  }
  return *cbct;
}

/// The same in voxels of 0.5 mm.
inline vtkImageData& cbctJawCt() { return cbctJawCt(0.5); }

/// The box about the phantom's crowns and necks, reaching 7 mm beyond them across the arch and
/// 1 mm along the teeth.
inline std::pair<Point3d, Point3d> crownBox() {
  Point3d low(1e9, 1e9, 1e9), high(-1e9, -1e9, -1e9);
  for (const phantom::Tooth& tooth : phantom::truth().teeth) {
    for (int axis = 0; axis < 3; ++axis) {
      low[axis] = std::min({low[axis], tooth.cusp[axis], tooth.neck[axis]});
      high[axis] = std::max({high[axis], tooth.cusp[axis], tooth.neck[axis]});
    }
  }
  const Vec3d margin(7, 7, 1);
  return {low - margin, high + margin};
}

/// A CT of both jaws: `lower`, then `gap` slices of air, then `lower` again upside down as the
/// upper jaw, mirrored across the plane half a slice above its top. With no gap, teeth that reach
/// its top touch their mirror images there.
inline ImagePointer withMirroredJaw(const phantom::Volume& lower, int gap) {
  const int slices = lower.size[2];
  const double voxel = lower.voxelSize;
  const VoxelGrid grid{
      {lower.size[0], lower.size[1], 2 * slices + gap}, {voxel, voxel, voxel}, lower.origin};
  return makeImage(grid, [&](int i, int j, int k) -> std::int16_t {
    const int from = k < slices ? k : k < slices + gap ? -1 : 2 * slices + gap - 1 - k;
    if (from < 0) return phantom::hounsfield::kAir;
    return lower.voxels[(static_cast<std::size_t>(from) * grid.size[1] + j) * grid.size[0] + i];
  });
}

/// The pose as a Python list: the rotation's rows, then the translation.
inline std::string poseList(const phantom::Pose& pose) {
  std::ostringstream list;
  list.precision(17);
  list << '[';
  for (const phantom::Point& row : pose.rotation)
    list << row[0] << ',' << row[1] << ',' << row[2] << ',';
  list << pose.translation[0] << ',' << pose.translation[1] << ',' << pose.translation[2] << ']';
  return list.str();
}

/// An implant's placement at a site of the phantom's gaps: its shoulder on the crest, its axis out
/// of the bone.
inline ON_Xform implantPlacementAt(int fdi) {
  const phantom::Truth& truth = phantom::truth();
  const auto site = std::ranges::find(truth.implantSites, fdi, &phantom::ImplantSite::fdi);
  const ON_3dVector out(site->axis[0], site->axis[1], site->axis[2]);
  const ON_3dPoint crest(site->crest[0], site->crest[1], site->crest[2]);
  return ON_Xform::Translation(crest - ON_3dPoint()) *
         ON_Xform::Rotation(ON_3dVector(0, 0, 1), out);
}

/// How far apart two placements put the mesh, in millimetres rms over its vertices.
inline double rmsBetween(const CFlatMesh& mesh, const ON_Xform& a, const ON_Xform& b) {
  double squares = 0;
  for (const Point3f& vertex : mesh.vertices()) {
    const ON_3dPoint point(vertex[0], vertex[1], vertex[2]);
    squares += std::pow((a * point - b * point).Length(), 2);
  }
  return std::sqrt(squares / mesh.getNumberOfVertices());
}

}  // namespace test
