/*
 * Joins a disk source to an actor and keeps the geometry in the source alone. The setters change
 * the source's parameters, the pipeline rebuilds the mesh when it is next rendered, and the
 * getters and covers() read the same parameters, so a hit test can be right before the new shape
 * has been drawn.
 */
#include "widgets/handles/disk_handle.h"

#include <vtkActor.h>
#include <vtkPolyDataMapper.h>
#include <vtkRenderer.h>

#include <numbers>

#include "kernel/base/projections.h"
#include "widgets/handles/disk_source.h"

DiskHandle::DiskHandle(bool visible) {
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(m_source->GetOutputPort());
  m_actor->SetMapper(mapper);
  m_actor->SetVisibility(visible);
}

DiskHandle::~DiskHandle() = default;

oxaDiskSource* DiskHandle::source() const { return m_source; }

vtkActor* DiskHandle::actor() const { return m_actor; }

void DiskHandle::addToRenderer(vtkRenderer* renderer) {
  if (renderer) renderer->AddActor(m_actor);
}

void DiskHandle::removeFromRenderer(vtkRenderer* renderer) {
  if (renderer) renderer->RemoveActor(m_actor);
}

Point3d DiskHandle::getCenter() const { return Point3d(m_source->GetCenter()); }

Vec3d DiskHandle::getNormal() const { return Vec3d(m_source->GetNormalvector()); }

double DiskHandle::getInnerRadius() const { return m_source->GetInnerRadius(); }

double DiskHandle::getOuterRadius() const { return m_source->GetOuterRadius(); }

void DiskHandle::setCenter(const Point3d& center) { m_source->SetCenter(center.data()); }

void DiskHandle::setNormal(const Vec3d& normal) { m_source->SetNormalvector(normal.data()); }

void DiskHandle::setInnerRadius(double radius) { m_source->SetInnerRadius(radius); }

void DiskHandle::setOuterRadius(double radius) { m_source->SetOuterRadius(radius); }

void DiskHandle::setShape(double fraction, const Point3d& aim) {
  m_source->SetArcFraction(fraction);
  m_source->SetArcAimPoint(aim.data());
}

bool DiskHandle::covers(const Point3d& point, double tolerance) const {
  // Projection removes the height above the disk, and normalize() returns the length it divides
  // by, here the distance from the centre.
  Vec3d outwards = projectPointOntoPlane(point, getNormal(), getCenter()) - getCenter();
  const double radius = outwards.normalize();
  if (radius < getInnerRadius() - tolerance || radius > getOuterRadius() + tolerance) return false;
  const double fraction = m_source->GetArcFraction();
  const Vec3d middle = (Point3d(m_source->GetArcAimPoint()) - getCenter()).normalized();
  // The limit is half the arc to either side of the middle: a fraction of 0.25 allows 45 degrees,
  // a cosine of about 0.707. A full ring is answered first, since its aim point need not be set.
  return fraction >= 1 || dot(outwards, middle) >= std::cos(std::numbers::pi * fraction);
}
