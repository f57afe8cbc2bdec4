/*
 * Keeps a nerve marker's place twice, in the grid point it derives from and in a VTK sphere, which
 * `setPosition` moves together. The actors that show it in slice views are a separate list, which
 * moving the marker leaves as it is.
 */
#include "anatomy/nerves/nerve.h"

#include <vtkActor.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include <utility>

#include "casefile/objects/marker_sphere.h"

oxaNervePoint::oxaNervePoint(const Point3d& position, double radius)
    : CGridPoint(Point3f(position)) {
  MarkerSphere made = markerSphere(position.x(), position.y(), position.z(), radius);
  m_sphere = std::move(made.sphere);
  m_actor = std::move(made.actor);
}

oxaNervePoint::~oxaNervePoint() = default;

void oxaNervePoint::setPosition(const Point3d& position, double radius) {
  this->position() = Point3f(position);
  m_sphere->SetCenter(position.x(), position.y(), position.z());
  m_sphere->SetRadius(radius);
  m_sphere->Modified();
  m_sphere->Update();
}

vtkSphereSource* oxaNervePoint::sphere() const { return m_sphere; }
vtkActor* oxaNervePoint::actor() const { return m_actor; }

// Read from the sphere, which holds doubles, not from the base's `Point3f`.
Point3d oxaNervePoint::center() const { return Point3d(m_sphere->GetCenter()); }

// The actor must not be null, since `setSliceActorsVisible` dereferences it; the renderer may be.
bool oxaNervePoint::addSliceActor(vtkActor* actor, vtkRenderer* renderer, int viewType) {
  m_sliceActors.push_back({actor, renderer, viewType});
  return true;
}

// With two entries of one view type, the one added first is returned.
vtkActor* oxaNervePoint::sliceActorIn(int viewType) const {
  for (const SliceActor& entry : m_sliceActors) {
    if (entry.viewType == viewType) return entry.actor;
  }
  return nullptr;
}

void oxaNervePoint::setSliceActorsVisible(bool visible) {
  for (const SliceActor& entry : m_sliceActors) entry.actor->SetVisibility(visible);
}

void oxaNervePoint::removeSliceActors() {
  for (const SliceActor& entry : m_sliceActors) {
    if (entry.renderer) entry.renderer->RemoveActor(entry.actor);
  }
  m_sliceActors.clear();
}
