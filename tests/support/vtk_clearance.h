#pragma once

#include <vtkCellArray.h>
#include <vtkCellLocator.h>
#include <vtkFeatureEdges.h>
#include <vtkGenericCell.h>
#include <vtkImplicitPolyDataDistance.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "kernel/mesh/base_mesh.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"

namespace test {

/// The mesh's triangles as VTK holds them, copied corner by corner.
inline vtkSmartPointer<vtkPolyData> toVtkTriangles(const Mesh::CBaseMesh& mesh) {
  vtkNew<vtkPoints> points;
  for (const Point3f& v : mesh.vertices()) points->InsertNextPoint(v[0], v[1], v[2]);
  vtkNew<vtkCellArray> triangles;
  for (int polygon = 0; polygon < mesh.getNumberOfPolygons(); ++polygon) {
    const auto corners = mesh.getPolygonVertices(polygon);
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
      const vtkIdType ids[3] = {corners[0], corners[k], corners[k + 1]};
      triangles->InsertNextCell(3, ids);
    }
  }
  auto data = vtkSmartPointer<vtkPolyData>::New();
  data->SetPoints(points);
  data->SetPolys(triangles);
  return data;
}

/// The largest distance from the mesh, by VTK, of the surface's points on a 21 × 21 grid of its
/// parameters.
inline double farthestFromMesh(const CParametricGeometry& surface, const Mesh::CBaseMesh& mesh) {
  vtkNew<vtkImplicitPolyDataDistance> distance;
  distance->SetInput(toVtkTriangles(mesh));
  double farthest = 0;
  for (int i = 0; i <= 20; ++i) {
    for (int j = 0; j <= 20; ++j) {
      const Vector point = surface.pointAt(surface.getRange(kDirU).at(i / 20.0),
                                           surface.getRange(kDirV).at(j / 20.0));
      double at[3] = {point[0], point[1], point[2]};
      farthest = std::max(farthest, std::abs(distance->EvaluateFunction(at)));
    }
  }
  return farthest;
}

/// The scan's facets, found by VTK's cell locator.
inline vtkSmartPointer<vtkCellLocator> cellLocatorOf(const Mesh::CBaseMesh& mesh) {
  auto cells = vtkSmartPointer<vtkCellLocator>::New();
  cells->SetDataSet(toVtkTriangles(mesh));
  cells->BuildLocator();
  return cells;
}

/// How far the template's fitting side, its vertices within 0.2 mm of the scan, lies at most
/// from another template, by VTK, and the vertex that lies so far.
inline std::pair<double, Point3f> fittingSideApart(const Mesh::CBaseMesh& guide,
                                                   vtkCellLocator& scanCells,
                                                   const Mesh::CBaseMesh& other) {
  const auto otherCells = cellLocatorOf(other);
  vtkNew<vtkGenericCell> cell;
  std::pair<double, Point3f> farthest{0, {}};
  for (const Point3f& vertex : guide.vertices()) {
    double at[3] = {vertex[0], vertex[1], vertex[2]}, closest[3], squared = 0;
    vtkIdType id = 0;
    int sub = 0;
    scanCells.FindClosestPoint(at, closest, cell, id, sub, squared);
    if (squared > 0.04) continue;
    otherCells->FindClosestPoint(at, closest, cell, id, sub, squared);
    if (std::sqrt(squared) > farthest.first) farthest = {std::sqrt(squared), vertex};
  }
  return farthest;
}

/// How near a template comes to a scan, by VTK's distance to the scan's facets from every vertex
/// of the template and from points spread over its facets. Places within `rimZone` of the scan's
/// open rim are counted apart: the rim has no outside.
struct ClearanceReport {
  double nearest = 1e9;  ///< Over all points.
  double nearestAwayFromRim = 1e9;
  int verticesNearer = 0;         ///< Away from the rim, nearer than the clearance less 2 µm.
  int samplesNearer = 0;          ///< Likewise of the points on the facets.
  std::array<double, 3> worst{};  ///< Where it comes nearest away from the rim.

  bool keeps() const { return verticesNearer == 0 && samplesNearer == 0; }
};

inline std::ostream& operator<<(std::ostream& out, const ClearanceReport& report) {
  return out << "nearest " << report.nearest << " mm, away from the rim "
             << report.nearestAwayFromRim << " mm at (" << report.worst[0] << ", "
             << report.worst[1] << ", " << report.worst[2] << "), " << report.verticesNearer
             << " vertices and " << report.samplesNearer
             << " facet points nearer than the clearance";
}

/// Asks VTK for the distances to the scan's facets and to its open rim. Not for several threads.
class ScanDistance {
 public:
  /// Takes a copy of its own, so that several can work at once.
  explicit ScanDistance(vtkPolyData* scan) {
    vtkNew<vtkPolyData> facets;
    facets->DeepCopy(scan);
    m_distance->SetInput(facets);
    vtkNew<vtkFeatureEdges> rim;
    rim->SetInputData(facets);
    rim->ExtractAllEdgeTypesOff();
    rim->BoundaryEdgesOn();
    rim->Update();
    m_rim = rim->GetOutput();
    if (m_rim->GetNumberOfCells() > 0) {
      m_rimLocator->SetDataSet(m_rim);
      m_rimLocator->BuildLocator();
    }
  }

  /// Unsigned, in millimetres.
  double toFacets(const std::array<double, 3>& at) { return std::abs(signedToFacets(at)); }

  /// Below 0 behind the facets, inside the scan.
  double signedToFacets(const std::array<double, 3>& at) {
    double copy[3] = {at[0], at[1], at[2]};
    return m_distance->EvaluateFunction(copy);
  }

  double toRim(const std::array<double, 3>& at) {
    if (m_rim->GetNumberOfCells() == 0) return 1e9;
    double copy[3] = {at[0], at[1], at[2]}, closest[3], squared = 0;
    vtkIdType cell = 0;
    int sub = 0;
    m_rimLocator->FindClosestPoint(copy, closest, m_cell, cell, sub, squared);
    return std::sqrt(squared);
  }

 private:
  vtkNew<vtkImplicitPolyDataDistance> m_distance;
  vtkSmartPointer<vtkPolyData> m_rim;
  vtkNew<vtkCellLocator> m_rimLocator;
  vtkNew<vtkGenericCell> m_cell;
};

/// How far the template lies inside the scan at most, by VTK's signed distance, over its vertices
/// up to 1 mm behind the scan's facets and away from the scan's open rim, and how many lie
/// inside.
struct InsideReport {
  double deepest = 0;  ///< 0 where none lies inside.
  int inside = 0;
  std::array<double, 3> at{};
};

inline std::ostream& operator<<(std::ostream& out, const InsideReport& report) {
  return out << report.inside << " vertices inside the scan, deepest " << report.deepest
             << " mm at (" << report.at[0] << ", " << report.at[1] << ", " << report.at[2] << ")";
}

inline InsideReport insideTheScan(const Mesh::CBaseMesh& guide, ScanDistance& scan,
                                  double rimZone = 0.5) {
  InsideReport report;
  for (const Point3f& p : guide.vertices()) {
    const std::array<double, 3> at{p[0], p[1], p[2]};
    const double distance = scan.signedToFacets(at);
    if (distance >= 0 || distance < -1 || scan.toRim(at) < rimZone) continue;
    ++report.inside;
    if (-distance > report.deepest) {
      report.deepest = -distance;
      report.at = at;
    }
  }
  return report;
}

class ClearanceJudge {
 public:
  ClearanceJudge(const Mesh::CBaseMesh& scan, double clearance, double rimZone = 0.5)
      : m_clearance(clearance), m_rimZone(rimZone), m_facets(toVtkTriangles(scan)) {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 6u);
    for (unsigned k = 0; k < threads; ++k) {
      m_workers.push_back(std::make_unique<ScanDistance>(m_facets));
    }
  }

  /// Facets are sampled at most `spacing` apart; those far from the scan are skipped.
  ClearanceReport judge(const Mesh::CBaseMesh& guide, double spacing = 0.1) {
    std::vector<std::array<double, 3>> points;
    for (const Point3f& p : guide.vertices()) points.push_back({p[0], p[1], p[2]});
    const std::size_t corners = points.size();
    std::vector<double> atVertex = distances(points);
    for (int polygon = 0; polygon < guide.getNumberOfPolygons(); ++polygon) {
      const auto ids = guide.getPolygonVertices(polygon);
      for (std::size_t k = 1; k + 1 < ids.size(); ++k) {
        sampleTriangle(guide, {ids[0], ids[k], ids[k + 1]}, atVertex, spacing, points);
      }
    }
    points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(corners));
    const std::vector<double> atSample = distances(points);
    ClearanceReport report;
    std::vector<std::array<double, 3>> vertices;
    for (const Point3f& p : guide.vertices()) vertices.push_back({p[0], p[1], p[2]});
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      count(report, vertices[k], atVertex[k], report.verticesNearer);
    }
    for (std::size_t k = 0; k < points.size(); ++k) {
      count(report, points[k], atSample[k], report.samplesNearer);
    }
    return report;
  }

 private:
  std::vector<double> distances(const std::vector<std::array<double, 3>>& points) {
    std::vector<double> result(points.size());
    std::vector<std::thread> threads;
    const std::size_t n = m_workers.size();
    for (std::size_t t = 0; t < n; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t k = t; k < points.size(); k += n) {
          result[k] = m_workers[t]->toFacets(points[k]);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    return result;
  }

  // The rim is looked up only for points that matter.
  void count(ClearanceReport& report, const std::array<double, 3>& at, double distance,
             int& nearer) {
    report.nearest = std::min(report.nearest, distance);
    const bool kept = distance >= m_clearance - 0.002;
    if (kept && distance >= report.nearestAwayFromRim) return;
    if (m_workers.front()->toRim(at) < m_rimZone) return;
    if (!kept) ++nearer;
    if (distance < report.nearestAwayFromRim) {
      report.nearestAwayFromRim = distance;
      report.worst = at;
    }
  }

  void sampleTriangle(const Mesh::CBaseMesh& guide, const std::array<int, 3>& ids,
                      const std::vector<double>& atVertex, double spacing,
                      std::vector<std::array<double, 3>>& points) const {
    std::array<Vec3d, 3> p;
    double longest = 0;
    for (int k = 0; k < 3; ++k) p[k] = Vec3d(Point3d(guide.getVertex(ids[k])));
    for (int k = 0; k < 3; ++k) longest = std::max(longest, (p[k] - p[(k + 1) % 3]).length());
    // A facet whose corners all lie farther than its size beyond the clearance cannot come near.
    const double least = std::min({atVertex[ids[0]], atVertex[ids[1]], atVertex[ids[2]]});
    if (least > m_clearance + longest) return;
    const int steps = std::clamp(static_cast<int>(std::ceil(longest / spacing)), 1, 64);
    for (int i = 0; i <= steps; ++i) {
      for (int j = 0; i + j <= steps; ++j) {
        const int k = steps - i - j;
        if (i == steps || j == steps || k == steps) continue;  // the corners
        const Vec3d q = (i * p[0] + j * p[1] + k * p[2]) / double(steps);
        points.push_back({q[0], q[1], q[2]});
      }
    }
  }

  double m_clearance;
  double m_rimZone;
  vtkSmartPointer<vtkPolyData> m_facets;
  std::vector<std::unique_ptr<ScanDistance>> m_workers;
};

}  // namespace test
