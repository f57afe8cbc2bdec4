/*
 * Builds the disk as spokes of points around the z axis, turns them to the normal and, for an arc,
 * on towards the aim point, then joins neighbouring spokes with quads.
 */
#include "widgets/handles/disk_source.h"

#include <vtkCellArray.h>
#include <vtkObjectFactory.h>
#include <vtkPolyData.h>

#include <numbers>

#include "kernel/base/rotation.h"

vtkStandardNewMacro(oxaDiskSource);

int oxaDiskSource::RequestData(vtkInformation*, vtkInformationVector**,
                               vtkInformationVector* outputs) {
  const bool closed = ArcFraction == 1;
  // Rounded down: half of 10 facets gives 5 spokes, which as an open arc enclose 4 columns of
  // quads. With no spokes the output is empty.
  const auto spokes = static_cast<vtkIdType>(ArcFraction * CircumferentialResolution);
  const vtkIdType perSpoke = RadialResolution + 1;
  const auto spoke = [this](vtkIdType index) {
    const double angle = 2 * std::numbers::pi * index / CircumferentialResolution;
    return Vec3d(std::cos(angle), std::sin(angle), 0);
  };

  Matrix3 turn = RotationMatrix(Vector{0, 0, 1}, Vector(Vec3d(Normalvector)));
  if (!closed) {
    const Vec3d middle = turn * spoke(spokes / 2);
    const Vec3d aim = Point3d(ArcAimPoint) - Point3d(Center);
    // An aim straight behind the middle must not turn the arc out of its plane.
    const bool behind = distanceBetween(aim.normalized(), -middle) < 1e-6;
    // Column 2 is where the z axis went, the disk's normal, so half a turn about it stays in the
    // plane.
    turn = (behind ? RotationMatrix(turn.column(2), std::numbers::pi)
                   : RotationMatrix(Vector(middle), Vector(aim))) *
           turn;
  }

  vtkNew<vtkPoints> points;
  vtkNew<vtkCellArray> quads;
  for (vtkIdType i = 0; i < spokes; ++i) {
    const vtkIdType first = i * perSpoke;
    // In a closed ring of 10 the last spoke, 9, joins on to spoke 0. Its points exist by the time
    // the mesh is used.
    const vtkIdType next = (i + 1) % spokes * perSpoke;
    for (vtkIdType j = 0; j < perSpoke; ++j) {
      // The setter keeps RadialResolution at 1 or more, so the division holds.
      const double radius = std::lerp(InnerRadius, OuterRadius, 1.0 * j / RadialResolution);
      points->InsertNextPoint((Point3d(Center) + radius * (turn * spoke(i))).data());
      if (j < RadialResolution && (closed || i + 1 < spokes)) {
        quads->InsertNextCell({first + j, first + j + 1, next + j + 1, next + j});
      }
    }
  }
  vtkPolyData* output = vtkPolyData::GetData(outputs);
  output->SetPoints(points);
  output->SetPolys(quads);
  return 1;
}
