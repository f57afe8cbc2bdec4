/*
 * Solves the platform's pose from the leg lengths as 18 equations in 18 unknowns. Each leg gives
 * three equations, which close the loop from its base joint along the leg to its platform joint;
 * two stereographic coordinates hold its direction, so that it has unit length by construction.
 * The constructor picks the poles and the start values, initMatrix lays out the sparse rows, and
 * evaluate fills them.
 */
#include "guide/device/device_pose_fit.h"

#include <algorithm>

namespace {

constexpr double kStartHeight = 283.34;

}  // namespace

// u = v = 0 is the direction opposite the pole. With poleSign 1, (1, 0) gives s = 2 and d = (1, 0,
// 0).
LegDirection::Derivatives LegDirection::evaluate() const {
  const double s = u * u + v * v + 1;
  const Vec3d w(u, v, -poleSign);
  Derivatives result;
  result.d = Vec3d(0, 0, poleSign) + (2 / s) * w;
  result.du = Vec3d(2 / s, 0, 0) - (4 * u / (s * s)) * w;
  result.dv = Vec3d(0, 2 / s, 0) - (4 * v / (s * s)) * w;
  return result;
}

// For example (2, 0) at pole 1 becomes (0.5, 0) at pole -1; both give d = (0.8, 0, 0.6).
void LegDirection::switchPole() {
  if (!switchEnabled) return;
  // Inversion in the unit circle carries one chart into the other.
  const double q = std::max(u * u + v * v, 4.4e-16);
  u /= q;
  v /= q;
  poleSign = -poleSign;
}

CFindTrafo::CFindTrafo(const std::array<double, 6>& lengths,
                       const std::array<Point3d, 6>& baseJoints,
                       const std::array<Point3d, 6>& platformJoints)
    : CNLS(18, 18), targetLengths(lengths), m_baseJoints(baseJoints) {
  for (int k = 0; k < 6; ++k) {
    const Point3d& p = platformJoints[k];
    Vec3d a = Point3d(p.x(), p.y(), kStartHeight) - baseJoints[k];
    a = a / std::max(a.length(), 2.2e-16);
    LegDirection& leg = m_legs[k];
    // A vertical leg points at the pole, where the denominator below is zero. After the switch a =
    // (0, 0, 1) gives e = 0.5 and u = v = 0.
    if (std::abs(a.z() - leg.poleSign) < 1e-12) leg.switchPole();
    const double e = leg.poleSign / (leg.poleSign - a.z());
    leg.u = a.x() * e;
    leg.v = a.y() * e;
    x[2 * k] = leg.u;
    x[2 * k + 1] = leg.v;
    m_platformJoints[k] = Point3d(p.x(), p.y(), 0);
  }
  x[12] = 0;
  x[13] = 0;
  x[14] = kStartHeight;
  x[15] = x[16] = x[17] = 0;
}

bool CFindTrafo::evaluate(bool withJacobian, const Vector& at, Vector& r, SparseMatrix& jacobian) {
  const Vec3d t(at[12], at[13], at[14]);
  const Matrix3& rotation = m_rotation.update(at[15], at[16], at[17]);
  for (int k = 0; k < 6; ++k) {
    LegDirection& leg = m_legs[k];
    leg.u = at[2 * k];
    leg.v = at[2 * k + 1];
    const LegDirection::Derivatives direction = leg.evaluate();
    const Point3d& joint = m_platformJoints[k];
    const double length = targetLengths[k];
    const Vec3d residual = rotation * joint + t - m_baseJoints[k] - length * direction.d;
    for (int j = 0; j < 3; ++j) r[3 * k + j] = residual[j];
    if (!withJacobian) continue;

    const std::array<Vec3d, 3> byAngle{m_rotation.derivativeA0() * joint,
                                       m_rotation.derivativeA1() * joint,
                                       m_rotation.derivativeA2() * joint};
    for (int j = 0; j < 3; ++j) {
      // Entries are addressed by their place in the row and not by column, so this order must
      // match initMatrix: two for the leg, three for the translation, three for the angles.
      std::vector<SparseRow::Entry>& row = jacobian[3 * k + j].entries;
      row[0].value = -length * direction.du[j];
      row[1].value = -length * direction.dv[j];
      for (int i = 0; i < 3; ++i) row[2 + i].value = i == j ? 1 : 0;
      for (int i = 0; i < 3; ++i) row[5 + i].value = byAngle[i][j];
    }
  }
  return true;
}

void CFindTrafo::initMatrix(SparseMatrix& jacobian) {
  for (int row = 0; row < 18; ++row) {
    const int k = row / 3;
    SparseRow& entries = jacobian[row];
    entries.clear();
    // Row 7, for example, is the y equation of leg 2 and holds columns 4, 5 and 12 to 17.
    for (const int column : {2 * k, 2 * k + 1, 12, 13, 14, 15, 16, 17}) entries.append(column, 0);
  }
}
