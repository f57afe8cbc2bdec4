/*
 * Derives an implant's frame from the points and faces of its mesh alone. The principal directions
 * of the points supply the candidates for the axis; one is chosen, turned by the jaw, and the
 * origin is set at the far end of the points along it. Only then can the platform be sought,
 * because its depth is measured from that origin against the final direction of the axis.
 */
#include "imports/implant_placement.h"

#include <vtkCellData.h>
#include <vtkFloatArray.h>
#include <vtkIdList.h>
#include <vtkMath.h>
#include <vtkPolyData.h>
#include <vtkPolyDataNormals.h>
#include <vtkSmartPointer.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace {

using Vec = std::array<double, 3>;

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec along(const Vec& origin, double t, const Vec& axis) {
  return {origin[0] + t * axis[0], origin[1] + t * axis[1], origin[2] + t * axis[2]};
}

struct PrincipalFrame {
  Vec centroid{};
  /// By falling spread.
  std::array<Vec, 3> axes{};
};

PrincipalFrame principalFrame(vtkPolyData& mesh) {
  PrincipalFrame frame;
  const vtkIdType count = mesh.GetNumberOfPoints();
  for (vtkIdType i = 0; i < count; ++i) {
    Vec p;
    mesh.GetPoint(i, p.data());
    for (int k = 0; k < 3; ++k) frame.centroid[k] += p[k] / count;
  }
  // The sums are not divided by the number of points: that would scale the eigenvalues alike and
  // leave the directions and their order as they are.
  double covariance[3][3] = {};
  for (vtkIdType i = 0; i < count; ++i) {
    Vec p;
    mesh.GetPoint(i, p.data());
    const Vec d = minus(p, frame.centroid);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) covariance[r][c] += d[r] * d[c];
    }
  }
  double* rows[3] = {covariance[0], covariance[1], covariance[2]};
  double values[3];
  double vectors[3][3];
  double* vectorRows[3] = {vectors[0], vectors[1], vectors[2]};
  // An eigenvector's sign carries no meaning, so the caller has to settle which way the axis
  // points.
  vtkMath::Jacobi(rows, values, vectorRows);  // Columns, by falling value.
  for (int k = 0; k < 3; ++k) frame.axes[k] = {vectors[0][k], vectors[1][k], vectors[2][k]};
  return frame;
}

// Levels are keyed in tenths of a millimetre, truncated towards the coronal end; a face that lies
// on a level within rounding counts for it.
int levelKey(double level) {
  // A level of -2.3 may come out as -22.9999999 tenths; the extra thousandth carries it past -23
  // before truncation, where it would otherwise land in -22. A level of -2.37 also gets the key
  // -23.
  const double tenths = 10 * level;
  return static_cast<int>(std::trunc(tenths + (tenths < 0 ? -1e-3 : 1e-3)));
}

/// The mean of the cell's points; zero for a cell without any.
Vec cellCentroid(vtkPolyData& mesh, vtkIdList& cellPoints) {
  Vec centre{};
  const vtkIdType count = cellPoints.GetNumberOfIds();
  for (vtkIdType i = 0; i < count; ++i) {
    Vec p;
    mesh.GetPoint(cellPoints.GetId(i), p.data());
    for (int k = 0; k < 3; ++k) centre[k] += p[k] / count;
  }
  return centre;
}

double platformDepth(vtkPolyData& mesh, const Vec& axis, const Vec& coronal) {
  auto normals = vtkSmartPointer<vtkPolyDataNormals>::New();
  normals->SetInputData(&mesh);
  normals->ComputeCellNormalsOn();
  normals->ComputePointNormalsOff();
  normals->NonManifoldTraversalOff();
  normals->Update();
  // Points and cells are read from the filter's output rather than from the input, so that the
  // cell numbers agree with the normals.
  vtkPolyData* output = normals->GetOutput();
  auto* cellNormals = vtkFloatArray::SafeDownCast(output->GetCellData()->GetNormals());
  if (!cellNormals) return 0;

  std::map<int, std::pair<int, int>> levels;  // Faces looking along, against the axis.
  auto cellPoints = vtkSmartPointer<vtkIdList>::New();
  for (vtkIdType cell = 0; cell < cellNormals->GetNumberOfTuples(); ++cell) {
    output->GetCellPoints(cell, cellPoints);
    if (cellPoints->GetNumberOfIds() == 0) continue;
    Vec n;
    cellNormals->GetTuple(cell, n.data());
    const double a = dot(axis, n);
    // Faces whose normal is more than 60 degrees off the axis, such as the side walls, say nothing
    // about a level and are left out.
    if (std::abs(a) < 0.5) continue;
    const Vec centre = cellCentroid(*output, *cellPoints);
    auto& counts = levels[levelKey(dot(minus(centre, coronal), axis))];
    (a >= 0 ? counts.first : counts.second) += 1;
  }
  // Ties go to the level nearest the apex.
  int best = 0;
  std::optional<int> chosen;
  for (const auto& [key, counts] : levels) {
    // Keys rise from the most negative, which is the deepest level, and the strict comparison lets
    // a later level win only with more faces. With 4 faces along and 2 against at -23, and 9 along
    // but none against at -5, the depth is 2.3.
    if (counts.first > 0 && counts.second > 0 && counts.first + counts.second > best) {
      best = counts.first + counts.second;
      chosen = key;
    }
  }
  return chosen ? std::abs(*chosen) / 10.0 : 0;
}

}  // namespace

ImplantPlacement computeImplantPlacement(vtkPolyData& mesh, int jaw,
                                         std::optional<ON_3dVector> orientation) {
  const PrincipalFrame frame = principalFrame(mesh);
  int axisIndex = 0;
  if (orientation && orientation->Length() > 0) {
    const Vec hint{orientation->x, orientation->y, orientation->z};
    double nearest = -1;
    for (int k = 0; k < 3; ++k) {
      // The absolute value lets a hint that points the opposite way choose the same axis. The hint
      // need not have unit length, since its length scales all three products alike.
      if (const double c = std::abs(dot(frame.axes[k], hint)); c > nearest) {
        nearest = c;
        axisIndex = k;
      }
    }
  }
  Vec axis = frame.axes[axisIndex];
  // The least spread of the two others is the normal, as for the widest axis.
  const Vec normal = frame.axes[axisIndex == 2 ? 1 : 2];

  double low = std::numeric_limits<double>::max();
  double high = std::numeric_limits<double>::lowest();
  for (vtkIdType i = 0; i < mesh.GetNumberOfPoints(); ++i) {
    Vec p;
    mesh.GetPoint(i, p.data());
    const double t = dot(minus(p, frame.centroid), axis);
    low = std::min(low, t);
    high = std::max(high, t);
  }
  const double s = axis[2];
  // Jaw 0 wants a z component that is not positive, jaw 1 one that is not negative; an axis lying
  // level is left alone.
  if ((jaw == 1 && s < 0) || (jaw == 0 && s > 0)) {
    axis = {-axis[0], -axis[1], -axis[2]};
    // Turning the axis mirrors the extents: -4 and 6 become -6 and 4. The length stays 10, but
    // `high` must belong to the new direction because the origin is placed with it.
    std::tie(low, high) = std::pair(-high, -low);
  }

  ImplantPlacement result;
  result.length = high - low;
  // The cross products come after the turn, so x, y and the axis form a right-handed frame in
  // either direction and the placement never mirrors the implant.
  const Vec x = cross(normal, axis);
  const Vec y = cross(axis, x);
  const Vec coronal = along(frame.centroid, high, axis);
  for (int r = 0; r < 3; ++r) {
    result.placement[r][0] = x[r];
    result.placement[r][1] = y[r];
    result.placement[r][2] = axis[r];
    result.placement[r][3] = coronal[r];
  }
  result.platformDepth = platformDepth(mesh, axis, coronal);
  return result;
}

ImplantPlacement computeImplantPlacementForQuadrant(vtkPolyData& mesh, int quadrant,
                                                    std::optional<ON_3dVector> orientation) {
  return computeImplantPlacement(mesh, quadrant == 1 || quadrant == 2 ? 0 : 1, orientation);
}
