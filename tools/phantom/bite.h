#pragma once

#include <memory>

#include "tools/phantom/crowns.h"
#include "tools/phantom/jaw.h"

// A patient who bites: the real crowns of one mouth, the lower ones set on the phantom's mandible
// in the places of its teeth, the upper ones over them in a maxilla of their own, either raised
// until the rows touch at one molar or each set down among the lower crowns.
namespace phantom {

/// A real crown on roots made for it, in the phantom's coordinates.
class CrownTooth final : public ToothBody {
 public:
  /// `mesh` already in the phantom's coordinates; `distal` along the arch at the tooth.
  CrownTooth(const CrownMesh& mesh, double along, const Vec3& distal);

  int fdi() const override { return m_fdi; }
  double along() const override { return m_along; }
  double width() const override { return m_width; }
  Tooth landmarks() const override;
  bool reaches(double x, double y) const override;
  double distance(const Vec3& point) const override;
  double pulpDistance(const Vec3& point) const override;
  double enamelThickness(const Vec3& point) const override;
  double crownDistance(const Vec3& point) const { return m_crown.at(point); }
  void setAlong(double along);
  /// Between the neck and the biting end of the crown.
  double crownHeight() const { return m_height; }

 private:
  struct Root {
    Vec3 start, tip;
    double radius;
  };
  double rootDistance(const Vec3& point) const;

  int m_fdi;
  double m_along;
  double m_width, m_depth, m_height, m_reach;
  Vec3 m_neck, m_axis, m_cusp;  ///< The axis points to the biting end.
  double m_rootLength;
  std::vector<Root> m_roots;
  DistanceGrid m_crown;
};

/// Into the phantom's coordinates: turned so that the occlusal axis is z, then set so that the
/// lower crowns stand where the phantom's lower teeth do. The same for all crowns, so that the bite
/// is kept.
struct CrownPlacement {
  Eigen::Matrix3d rotation;  ///< Scale included.
  Vec3 translation;
  Vec3 apply(const Vec3& point) const { return rotation * point + translation; }
};
const CrownPlacement& crownPlacement();

/// The real crowns placed, from 17 to 11, 21 to 27, 31 to 37 and 41 to 47, in the bite given.
const std::vector<std::unique_ptr<CrownTooth>>& placedCrowns(const Bite& bite = {});
const CrownTooth& placedCrown(int fdi, const Bite& bite = {});
/// Their surfaces, in the same order.
const std::vector<CrownMesh>& placedCrownMeshes(const Bite& bite = {});

/// The lower crowns in the places where the phantom has teeth; `withUpper` adds the maxilla and
/// its teeth.
const Dentition& biteDentition(bool withUpper, const Bite& bite = {});

/// The crown of metal, and the streaks it casts across the slices that cut it, in Hounsfield
/// units.
constexpr int kMetalCrown = 26;
double metalStreaks(const Vec3& point, const Bite& bite = {});

/// Signed distance to the plastic chin rest under the chin.
double chinRestDistance(const Vec3& point);

}  // namespace phantom
