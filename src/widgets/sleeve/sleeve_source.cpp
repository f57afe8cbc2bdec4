#include "widgets/sleeve/sleeve_source.h"

#include <vtkCellArray.h>
#include <vtkObjectFactory.h>
#include <vtkPolyData.h>

#include <numbers>

#include "kernel/base/rotation.h"

vtkStandardNewMacro(oxaSleeveSource);
vtkStandardNewMacro(oxaCylinderSource);

namespace {

/// Places points given by radius, facet line and height on the axis from `center` along
/// `direction`. The axis is +y before the turn, and facet line 0 lies along +x.
class AxisFrame {
 public:
  AxisFrame(const double center[3], const double direction[3], int resolution)
      : m_center(center),
        m_resolution(resolution),
        // The shortest turn of +y onto the direction, whatever its length: straight down is a
        // half turn, and a zero direction leaves the axis on +y.
        m_turn(RotationMatrix(Vector{0, 1, 0}, Vector(Vec3d(direction)))) {}

  Point3d at(double radius, int line, double height) const {
    const double angle = 2 * std::numbers::pi * line / m_resolution;
    const Vec3d offset(radius * std::cos(angle), height, -radius * std::sin(angle));
    return m_center + m_turn * offset;
  }

 private:
  Point3d m_center;
  int m_resolution;
  Matrix3 m_turn;
};

/// The next facet line's far point, for the quads of a wall that starts at point `first`.
vtkIdType nextFar(vtkIdType first, int line, int resolution) {
  return first + (2 * line + 2) % (2 * resolution);
}

void appendWall(vtkCellArray& quads, vtkIdType first, int resolution) {
  for (int i = 0; i < resolution; ++i) {
    const vtkIdType far = first + 2 * i;
    const vtkIdType next = nextFar(first, i, resolution);
    quads.InsertNextCell({far, far + 1, next + 1, next});
  }
}

}  // namespace

void oxaSleeveSource::PrintSelf(ostream& os, vtkIndent indent) {
  Superclass::PrintSelf(os, indent);
  os << indent << "Resolution: " << Resolution << "\n";
  os << indent << "Height: " << Height << "\n";
  os << indent << "Radius: " << Radius << "\n";
  os << indent << "RadiusOuter: " << RadiusOuter << "\n";
  os << indent << "Center: (" << Center[0] << ", " << Center[1] << ", " << Center[2] << " )\n";
  os << indent << "Capping: " << (Capping ? "On\n" : "Off\n");
}

int oxaSleeveSource::RequestData(vtkInformation*, vtkInformationVector**,
                                 vtkInformationVector* outputs) {
  const int count = Resolution;
  const AxisFrame frame(Center, Direction, count);
  vtkNew<vtkPoints> points;
  points->SetDataTypeToFloat();
  for (const double radius : {Radius, RadiusOuter}) {
    for (int i = 0; i < count; ++i) {
      points->InsertNextPoint(frame.at(radius, i, Height).data());
      points->InsertNextPoint(frame.at(radius, i, 0).data());
    }
  }

  const vtkIdType outer = 2 * count;
  vtkNew<vtkCellArray> quads;
  appendWall(*quads, 0, count);
  appendWall(*quads, outer, count);
  if (Capping) {
    for (int i = 0; i < count; ++i) {
      const vtkIdType far = 2 * i;
      const vtkIdType next = nextFar(0, i, count);
      quads->InsertNextCell({far, next, outer + next, outer + far});
      quads->InsertNextCell({far + 1, next + 1, outer + next + 1, outer + far + 1});
    }
  }
  vtkPolyData* output = vtkPolyData::GetData(outputs);
  output->SetPoints(points);
  output->SetPolys(quads);
  return 1;
}

int oxaCylinderSource::RequestData(vtkInformation*, vtkInformationVector**,
                                   vtkInformationVector* outputs) {
  const int count = Resolution;
  const AxisFrame frame(Center, Direction, count);
  vtkNew<vtkPoints> points;
  points->SetDataTypeToFloat();
  for (int i = 0; i < count; ++i) {
    points->InsertNextPoint(frame.at(Radius, i, Height).data());
    points->InsertNextPoint(frame.at(Radius, i, 0).data());
  }
  vtkNew<vtkCellArray> polygons;
  appendWall(*polygons, 0, count);
  if (Capping) {
    const vtkIdType far = points->GetNumberOfPoints();
    for (int i = 0; i < count; ++i) points->InsertNextPoint(frame.at(Radius, i, Height).data());
    // The near cap runs the other way round, so that it faces -Direction.
    for (int i = count - 1; i >= 0; --i) points->InsertNextPoint(frame.at(Radius, i, 0).data());
    for (const vtkIdType first : {far, far + count}) {
      polygons->InsertNextCell(count);
      for (int i = 0; i < count; ++i) polygons->InsertCellPoint(first + i);
    }
  }
  vtkPolyData* output = vtkPolyData::GetData(outputs);
  output->SetPoints(points);
  output->SetPolys(polygons);
  return 1;
}
