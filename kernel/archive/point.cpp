/*
 * Normalizes vectors, grows bounding boxes and builds right-handed frames, with `Unitize`
 * reporting the vectors that have no usable direction.
 */
#include "kernel/archive/point.h"

bool ON_3dVector::Unitize() {
  const double length = Length();
  // The negated test also catches NaN; a length that overflows to infinity is refused as well.
  if (!(length > 0) || !std::isfinite(length)) return false;
  *this = *this / length;
  return true;
}

ON_3dVector ON_3dVector::Perpendicular() const {
  // Turning the two largest components into each other loses the fewest digits.
  int largest = 0;
  for (int i : {1, 2}) {
    if (std::abs((*this)[i]) > std::abs((*this)[largest])) largest = i;
  }
  const int next = (largest + 1) % 3, last = (largest + 2) % 3;
  const int second = std::abs((*this)[last]) > std::abs((*this)[next]) ? last : next;

  ON_3dVector result;
  // For (3, 0, 4) the two assignments give (4, 0, -3), whose dot product with the source is 12 -
  // 12 = 0.
  result[second] = (*this)[largest];
  result[largest] = -(*this)[second];
  return result.Unitize() ? result : ON_3dVector(1, 0, 0);
}

ON_3dPoint ON_BoundingBox::Corner(int index) const {
  return {(index & 1 ? m_max : m_min).x, (index & 2 ? m_max : m_min).y,
          (index & 4 ? m_max : m_min).z};
}

void ON_BoundingBox::Include(const ON_3dPoint& point) {
  // The first point replaces the default corners, which would otherwise stay in the result.
  if (!IsValid()) m_min = m_max = point;
  for (int i = 0; i < 3; ++i) {
    m_min[i] = std::min(m_min[i], point[i]);
    m_max[i] = std::max(m_max[i], point[i]);
  }
}

void ON_BoundingBox::Union(const ON_BoundingBox& box) {
  if (!box.IsValid()) return;
  Include(box.m_min);
  Include(box.m_max);
}

ON_Plane::ON_Plane(const ON_3dPoint& origin, const ON_3dVector& normal) : origin(origin) {
  ON_3dVector unit = normal;
  if (!unit.Unitize()) return;
  zaxis = unit;
  xaxis = unit.Perpendicular();
  yaxis = ON_CrossProduct(zaxis, xaxis);
}

ON_Plane::ON_Plane(const ON_3dPoint& origin, const ON_3dVector& x, const ON_3dVector& y)
    : origin(origin) {
  ON_3dVector unit = x;
  if (!unit.Unitize()) return;
  xaxis = unit;
  yaxis = y - ON_DotProduct(y, xaxis) * xaxis;
  // The tolerance is relative to `y`: if `y` is zero or almost parallel to `x`, the remainder is
  // mostly rounding error and a substitute is taken.
  if (yaxis.Length() <= 1e-10 * y.Length() || !yaxis.Unitize()) yaxis = xaxis.Perpendicular();
  zaxis = ON_CrossProduct(xaxis, yaxis);
}
