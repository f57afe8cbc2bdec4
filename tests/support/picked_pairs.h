#pragma once

#include <Eigen/Geometry>
#include <array>
#include <vector>

#include "kernel/archive/xform.h"
#include "tests/support/phantom_data.h"

namespace test {

/// Where a scan lies after the user paired three of its teeth with three in the CT: the cusps of
/// `scanTeeth`, as `scanTruth` has them, matched to those of `ctTeeth` in `ctTruth`.
struct PickedStart {
  ON_Xform placement;
  /// The picked points in the scan's own coordinates.
  std::vector<Point3d> scanPoints;
};

inline PickedStart pickedStart(const phantom::ScanOptions& scan, const phantom::Truth& scanTruth,
                               const std::array<int, 3>& scanTeeth, const phantom::Truth& ctTruth,
                               const std::array<int, 3>& ctTeeth) {
  const auto cuspOf = [](const phantom::Truth& truth, int fdi) {
    for (const phantom::Tooth& tooth : truth.teeth) {
      if (tooth.fdi == fdi) return ON_3dPoint(tooth.cusp[0], tooth.cusp[1], tooth.cusp[2]);
    }
    throw std::invalid_argument("no such tooth in the phantom");
  };
  ON_Xform toScan = xformOf(scan.scanToVolume);
  toScan.Invert();
  PickedStart start;
  Eigen::Matrix3Xd from(3, 3), to(3, 3);
  for (int i = 0; i < 3; ++i) {
    const ON_3dPoint own = toScan * cuspOf(scanTruth, scanTeeth[i]);
    const ON_3dPoint target = cuspOf(ctTruth, ctTeeth[i]);
    start.scanPoints.emplace_back(own.x, own.y, own.z);
    from.col(i) << own.x, own.y, own.z;
    to.col(i) << target.x, target.y, target.z;
  }
  const Eigen::Matrix4d paired = Eigen::umeyama(from, to, false);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column)
      start.placement.m_xform[row][column] = paired(row, column);
  }
  return start;
}

}  // namespace test
