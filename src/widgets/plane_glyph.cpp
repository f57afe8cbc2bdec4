/*
 * Builds the drawing of a plane in a box from VTK sources and filters. The constructor wires the
 * pipelines once; after that the methods only change the sources' parameters or the input of the
 * edges' mapper, and VTK works out the shapes again when they are next needed. The plane and the
 * box feed the cutter, whose polygon is both drawn and passed on to the edges.
 */
#include "widgets/plane_glyph.h"

#include <vtkActor.h>
#include <vtkConeSource.h>
#include <vtkCutter.h>
#include <vtkFeatureEdges.h>
#include <vtkImageData.h>
#include <vtkLineSource.h>
#include <vtkOutlineFilter.h>
#include <vtkPlane.h>
#include <vtkPolyDataMapper.h>
#include <vtkSphereSource.h>
#include <vtkTubeFilter.h>

namespace {

void show(vtkActor& actor, vtkAlgorithm& source) {
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(source.GetOutputPort());
  actor.SetMapper(mapper);
}

}  // namespace

PlaneGlyph::PlaneGlyph() {
  plane->SetNormal(0, 0, 1);
  plane->SetOrigin(0, 0, 0);
  // Two points along each axis make a single cell, so the spacing is the box's full size: a
  // spacing of (100, 80, 60) makes a box of 100 by 80 by 60.
  box->SetDimensions(2, 2, 2);

  outline->SetInputData(box);
  show(*outlineActor, *outline);
  cutter->SetInputData(box);
  cutter->SetCutFunction(plane);
  show(*polygonActor, *cutter);
  edges->SetInputConnection(cutter->GetOutputPort());
  edgesTuber->SetInputConnection(edges->GetOutputPort());
  edgesTuber->SetNumberOfSides(12);
  // Also gives the mapper its first input, which it needs before the edges can be drawn.
  drawEdges(true);
  edgesActor->SetMapper(edgesMapper);
  for (vtkConeSource* arrowHead : {cone.Get(), cone2.Get()}) {
    arrowHead->SetResolution(12);
    arrowHead->SetAngle(25);
  }
  show(*coneActor, *cone);
  show(*coneActor2, *cone2);
  line->SetResolution(1);
  line2->SetResolution(1);
  show(*lineActor, *line);
  show(*lineActor2, *line2);
  sphere->SetThetaResolution(16);
  sphere->SetPhiResolution(8);
  show(*sphereActor, *sphere);
}

PlaneGlyph::~PlaneGlyph() = default;

void PlaneGlyph::fitBox(const Point3d& corner, const Vec3d& spacing) {
  box->SetOrigin(corner.data());
  box->SetSpacing(spacing.data());
  outline->Update();
}

void PlaneGlyph::placeArrows(const Point3d& origin, const Vec3d& normal, double reach) {
  const Point3d ahead = origin + reach * normal;
  const Point3d behind = origin - reach * normal;
  line->SetPoint1(origin.data());
  line->SetPoint2(ahead.data());
  // A cone's centre is the middle of its height, so the tip passes the line's end. With a reach of
  // 50 and a radius of 2 the head runs from 48 to 52.
  cone->SetCenter(ahead.data());
  cone->SetDirection(normal.data());
  line2->SetPoint1(origin.data());
  line2->SetPoint2(behind.data());
  cone2->SetCenter(behind.data());
  cone2->SetDirection(normal.data());
  sphere->SetCenter(origin.data());
}

void PlaneGlyph::sizeHandles(double radius) {
  // Height and radius are set together, which replaces the radius that SetAngle() worked out in
  // the constructor.
  for (vtkConeSource* arrowHead : {cone.Get(), cone2.Get()}) {
    arrowHead->SetHeight(2 * radius);
    arrowHead->SetRadius(radius);
  }
  sphere->SetRadius(radius);
  edgesTuber->SetRadius(0.25 * radius);
}

void PlaneGlyph::drawEdges(bool tubed) {
  // The tubes are made from the same edges, so switching changes only the look and leaves the rest
  // of the pipeline connected.
  edgesMapper->SetInputConnection(tubed ? edgesTuber->GetOutputPort() : edges->GetOutputPort());
}

std::array<vtkActor*, 5> PlaneGlyph::normalActors() const {
  return {lineActor.Get(), coneActor.Get(), lineActor2.Get(), coneActor2.Get(), sphereActor.Get()};
}
