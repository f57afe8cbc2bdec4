/*
 * Shows, styles and hit-tests the handles for turning an object. Two disks exist throughout, and
 * m_shownCount says how many are in use: show sets it, hide clears it, and isUnderMouse tests no
 * more than that many.
 */
#include "widgets/objects/rotation_rings.h"

#include <vtkActor.h>
#include <vtkProperty.h>

#include "widgets/handles/disk_source.h"
#include "widgets/objects/slice_space.h"
#include "widgets/objects/view_props.h"
#include "widgets/widget_view.h"

RotationRings::RotationRings() {
  for (DiskHandle& ring : m_rings) {
    ring.source()->SetCircumferentialResolution(50);
    ring.source()->SetRadialResolution(3);
    makeOverlay(*ring.actor());
  }
}

RotationRings::~RotationRings() { hide(); }

void RotationRings::show(const SliceSpace& space, const Point3d& center, double innerRadius,
                         const std::optional<Vec3d>& side) {
  m_shownCount = side ? 2 : 1;
  const Point3d lifted = space.lifted(center);
  // Both disks are set up even if one is shown, so that the spare one is taken out when arcs give
  // way to a full ring. An inner radius of 20 gives an outer one of 22.
  for (int i = 0; i < 2; ++i) {
    DiskHandle& ring = m_rings[i];
    ring.setCenter(lifted);
    ring.setNormal(space.normal());
    ring.setInnerRadius(innerRadius);
    ring.setOuterRadius(kOuterShare * innerRadius);
    ring.setShape(side ? 0.3 : 1, lifted + (i == 0 ? 1 : -1) * side.value_or(Vec3d()));
    showProp(*space.view().getRenderer(), *ring.actor(), i < m_shownCount);
  }
}

void RotationRings::hide() {
  for (DiskHandle& ring : m_rings) removeFromRenderers(*ring.actor());
  m_shownCount = 0;
}

void RotationRings::setLook(bool highlighted, bool faint) {
  for (DiskHandle& ring : m_rings) {
    ring.actor()->GetProperty()->SetColor(1, 1, highlighted ? 0 : 0.7);
    // Highlighting overrides faintness, so a faint ring turns opaque under the mouse.
    ring.actor()->GetProperty()->SetOpacity(faint && !highlighted ? 0.3 : 1);
  }
}

bool RotationRings::isUnderMouse(const SliceSpace& space) const {
  return std::any_of(m_rings.begin(), m_rings.begin() + m_shownCount, [&](const DiskHandle& ring) {
    // The tolerance is a share of the slice's diagonal, so it grows and shrinks with what the view
    // shows.
    return ring.covers(space.mouse(), SliceSpace::kHandleTolerance * space.diagonal());
  });
}
