#pragma once

#include <vtkActor.h>
#include <vtkNew.h>
#include <vtkPolyDataMapper.h>
#include <vtkSmartPointer.h>
#include <vtkSphereSource.h>

/// A picked point's or a marker's ball about `centre`, and the actor that shows it.
struct MarkerSphere {
  vtkSmartPointer<vtkSphereSource> sphere;
  vtkSmartPointer<vtkActor> actor;
};

inline MarkerSphere markerSphere(double x, double y, double z, double radius) {
  MarkerSphere made{vtkSmartPointer<vtkSphereSource>::New(), vtkSmartPointer<vtkActor>::New()};
  made.sphere->SetThetaResolution(16);
  made.sphere->SetPhiResolution(8);
  made.sphere->SetCenter(x, y, z);
  made.sphere->SetRadius(radius);
  vtkNew<vtkPolyDataMapper> mapper;
  mapper->SetInputConnection(made.sphere->GetOutputPort());
  made.actor->SetMapper(mapper);
  return made;
}
