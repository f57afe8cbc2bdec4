#pragma once

#include <vtkNew.h>

#include <array>

#include "kernel/base/vertex.h"

class vtkActor;
class vtkConeSource;
class vtkCutter;
class vtkFeatureEdges;
class vtkImageData;
class vtkLineSource;
class vtkOutlineFilter;
class vtkPlane;
class vtkPolyDataMapper;
class vtkSphereSource;
class vtkTubeFilter;

/// The parts that show a plane in a box: the box's outline, the polygon in which the plane cuts
/// the box, that polygon's edges as tubes or lines, an arrow either way along the normal and a
/// sphere at the origin. Its owner gives the actors their properties and puts them on screen.
struct PlaneGlyph {
  PlaneGlyph();
  ~PlaneGlyph();

  /// The box that the plane cuts, from its lowest corner.
  void fitBox(const Point3d& corner, const Vec3d& spacing);
  /// The arrows reach that far from the origin, either way, and the sphere sits on it.
  void placeArrows(const Point3d& origin, const Vec3d& normal, double reach);
  /// The cones twice as high as `radius` and that wide, the sphere as large, the tubes a quarter.
  void sizeHandles(double radius);
  /// Edges drawn as tubes or as lines.
  void drawEdges(bool tubed);
  /// The actors of the arrows and of the sphere, which share the normal's look.
  std::array<vtkActor*, 5> normalActors() const;

  vtkNew<vtkPlane> plane;
  vtkNew<vtkImageData> box;
  vtkNew<vtkOutlineFilter> outline;
  vtkNew<vtkActor> outlineActor;
  vtkNew<vtkCutter> cutter;
  vtkNew<vtkActor> polygonActor;
  vtkNew<vtkFeatureEdges> edges;
  vtkNew<vtkTubeFilter> edgesTuber;
  vtkNew<vtkPolyDataMapper> edgesMapper;
  vtkNew<vtkActor> edgesActor;
  vtkNew<vtkConeSource> cone;
  vtkNew<vtkActor> coneActor;
  vtkNew<vtkLineSource> line;
  vtkNew<vtkActor> lineActor;
  vtkNew<vtkConeSource> cone2;
  vtkNew<vtkActor> coneActor2;
  vtkNew<vtkLineSource> line2;
  vtkNew<vtkActor> lineActor2;
  vtkNew<vtkSphereSource> sphere;
  vtkNew<vtkActor> sphereActor;
};
