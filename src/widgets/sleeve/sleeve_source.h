#pragma once

#include <vtkCylinderSource.h>
#include <vtkPolyDataAlgorithm.h>

/// A tube between the radii `Radius` and `RadiusOuter`, closed by flat rings at both ends while
/// `Capping` is on. Its axis starts at `Center` and runs `Height` along `Direction`, which need not
/// be of unit length. Facet line 0 lies where the turn of +y onto `Direction` takes +x.
///
/// Points 2i and 2i + 1 are the far and near ends of the inner wall's facet line i, points 2R + 2i
/// and 2R + 2i + 1 those of the outer wall, for R = `Resolution`. Both walls face away from the
/// axis and both rings towards -`Direction`. There are no normals.
class oxaSleeveSource : public vtkPolyDataAlgorithm {
 public:
  static oxaSleeveSource* New();
  vtkTypeMacro(oxaSleeveSource, vtkPolyDataAlgorithm);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  // clang-format off
  vtkSetMacro(Height, double);
  vtkGetMacro(Height, double);
  vtkSetClampMacro(Radius, double, 0, 1e299);
  vtkGetMacro(Radius, double);
  vtkSetClampMacro(RadiusOuter, double, 0, 1e299);
  vtkGetMacro(RadiusOuter, double);
  vtkSetVector3Macro(Center, double);
  vtkGetVector3Macro(Center, double);
  vtkSetVector3Macro(Direction, double);
  vtkGetVector3Macro(Direction, double);
  vtkSetClampMacro(Resolution, int, 2, 512);
  vtkGetMacro(Resolution, int);
  vtkSetMacro(Capping, vtkTypeBool);
  vtkGetMacro(Capping, vtkTypeBool);
  vtkBooleanMacro(Capping, vtkTypeBool);
  // clang-format on

 protected:
  oxaSleeveSource() { SetNumberOfInputPorts(0); }

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* outputs) override;

 private:
  double Height = 1;
  double Radius = 0.5;
  double RadiusOuter = 1;
  double Center[3] = {};
  int Resolution = 12;
  vtkTypeBool Capping = 1;
  double Direction[3] = {0, 0, 1};
};

/// VTK's cylinder, but starting at `Center` and running `Height` along `Direction` rather than
/// centred on `Center` along +y. It keeps the points and polygons of VTK's cylinder in their order:
/// the side, then with `Capping` the far cap, facing +`Direction`, and the near one. Points are
/// single precision whatever the precision asked for, and there are no normals nor texture
/// coordinates.
class oxaCylinderSource : public vtkCylinderSource {
 public:
  static oxaCylinderSource* New();
  vtkTypeMacro(oxaCylinderSource, vtkCylinderSource);

  // clang-format off
  vtkSetVector3Macro(Direction, double);
  vtkGetVector3Macro(Direction, double);
  // clang-format on

 protected:
  oxaCylinderSource() = default;

  int RequestData(vtkInformation*, vtkInformationVector**, vtkInformationVector* outputs) override;

 private:
  double Direction[3] = {0, 0, 1};
};
