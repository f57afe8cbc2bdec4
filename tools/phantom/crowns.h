#pragma once

#include "tools/phantom/shaping.h"

// The crowns of one real mouth, in their own bite (`crowns/LICENSE`), and their distances.
namespace phantom {

struct CrownMesh {
  int fdi = 0;
  /// Closed and facing outward.
  std::vector<Vec3> points;
  std::vector<std::array<int, 3>> triangles;
};

/// The 28 crowns from 11 to 47, but the third molars, in the coordinates of their files: x is
/// the patient's left, y points to the upper jaw and z forward. Throws `std::runtime_error` when
/// the files cannot be read.
const std::vector<CrownMesh>& realCrowns();

/// A closed mesh's signed distance, negative inside, sampled about it; between the samples it is
/// interpolated. Beyond the samples it grows with the distance to their box.
class DistanceGrid {
 public:
  DistanceGrid(const CrownMesh& mesh, double cell, double margin);

  double at(const Vec3& point) const;

 private:
  Vec3 m_low;
  double m_cell;
  Eigen::Vector3i m_size;
  std::vector<float> m_values;
};

}  // namespace phantom
