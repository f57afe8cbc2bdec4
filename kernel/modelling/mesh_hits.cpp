/*
 * Finds for each sample of a surface the point of a mesh that its normal leads to, and can then
 * move the control points onto those points. `selectMeshHits` scans the samples row by row, trying
 * wider searches until one gives hits, and lets `Chooser` pick one of them. The growing record
 * list is shared state: later samples look up their neighbours in it. The net is changed only
 * after the whole scan, so every origin and normal comes from the unchanged surface. The hit
 * normals stay in the records until the vote or the degree correction has used them.
 */
#include "kernel/modelling/mesh_hits.h"

#include <cmath>

#include "kernel/base/log.h"
#include "kernel/base/statistics.h"
#include "kernel/nurbs/projection/projection.h"

using iTorv::NurbsSurf;

namespace {

Point3f asFloat(const Vector& v) { return Point3f(v[0], v[1], v[2]); }
Vector asVector(const Point3f& p) { return Vector{p.x(), p.y(), p.z()}; }
Vector asVector(const Vec3f& p) { return Vector{p.x(), p.y(), p.z()}; }

// The four places are those that a row-by-row scan has passed before (n, i): for (2, 3) they are
// (2, 2), (1, 4), (1, 3) and (1, 2). The order of the list decides between them, not the order of
// the array, so of the records of one scan (1, 2) wins if it has one. Null when none of the four
// has a record.
const CDataPoint* neighbourRecord(const CDataPointList& records, int n, int i) {
  const std::pair<int, int> around[] = {{n, i - 1}, {n - 1, i + 1}, {n - 1, i}, {n - 1, i - 1}};
  for (const CDataPoint& record : records) {
    for (const auto& [u, v] : around) {
      if (record.indexU == u && record.indexV == v) return &record;
    }
  }
  return nullptr;
}

Mesh::HitList generalHits(const Mesh::CBaseMesh& mesh, const Vector& origin, const Vector& d,
                          bool fallback) {
  Mesh::LineHitOptions options;
  options.fallback = fallback;
  return mesh.findLineHits(asFloat(origin), Vec3f(asFloat(d)), options);
}

// Picks one hit for a sample and remembers the side chosen first, so one chooser has to serve a
// whole scan. It refers to the caller's record list and sees the records added meanwhile.
struct Chooser {
  const Mesh::CBaseMesh& mesh;
  const CDataPointList& records;
  bool sideSelection;
  int referenceSide = 0;

  std::optional<Mesh::CBaseHitInfo> choose(Mesh::HitList hits, const Vector& normal,
                                           const Vector& origin, int n, int i) {
    if (hits.empty()) return std::nullopt;
    if (!sideSelection) return hits[0];
    const auto sideOf = [&](const Mesh::CBaseHitInfo& hit) {
      return dot(asVector(hit.normal), normal) >= 0 ? 1 : -1;
    };
    // 0 means that no side is fixed yet. The first sample with hits settles it: 1 if the mesh
    // normal points the same way as the surface normal, otherwise -1.
    if (referenceSide == 0) {
      referenceSide = sideOf(hits[0]);
      return hits[0];
    }
    for (const auto& hit : hits) {
      if (sideOf(hit) == referenceSide) return hit;
    }
    logfile::diagnostics() << " no suitable hit found.\n";
    hits = generalHits(mesh, origin, normal, false);
    // The second stage compares with the mesh normal at a neighbour instead of the reference side.
    // Records left from an earlier call have had their normals emptied, so they cannot help here.
    if (const CDataPoint* neighbour = neighbourRecord(records, n, i);
        neighbour && neighbour->Normal.size() == 3) {
      for (const auto& hit : hits) {
        if (dot(asVector(hit.normal), neighbour->Normal) > 0) return hit;
      }
    }
    logfile::diagnostics() << "selection on second stage: no success.\n";
    return std::nullopt;
  }
};

bool acceptsAngle(double limit, const Vector& normal, const Vector& hitNormal) {
  if (limit < 0) return true;
  if (limit == 0) return false;
  return std::abs(dot(normal, hitNormal)) > std::acos(limit);
}

void moveControlPointsOntoHits(NurbsSurf& surface, CDataPointList& records, bool clamp) {
  ValueStatistics statistics;
  for (const CDataPoint& record : records) statistics.add(std::sqrt(std::max(record.dist2, 0.0)));
  const int c = statistics.count;
  const double spread = c > 1 ? std::sqrt(statistics.sumOfSquares / (c - 1)) : c - 1;
  for (CDataPoint& record : records) {
    // A record with a negative index belongs to no control point; it counts in the statistics but
    // moves nothing.
    if (record.indexU < 0 || record.indexV < 0) continue;
    const Vector control = surface.getCtrlPt(record.indexU, record.indexV);
    if (clamp && std::sqrt(std::max(record.dist2, 0.0)) > 4.5 * spread) {
      // An outlier goes only part of the way to its hit: with a spread of 0.2 the limit is 0.9, so
      // a hit 3 away moves the control point by 0.9. The shortened target is stored in the record,
      // where the degree correction reads it.
      record.Point = control + 4.5 * spread * (record.Point - control).normalized();
    }
    surface.setCtrlPt(record.indexU, record.indexV, record.Point);
  }
}

// The largest value of basis function i.
double basisPeak(const knots& along, int i) {
  double x = along.basisMaximum(i);
  const int span = along.findSpan(x);
  const knots::BasisValues basis = along.basisFunctions(span, x);
  // Only degree + 1 functions differ from 0 in a span, and `basis` holds just those, starting with
  // function span - degree. For degree 3 and span 5, function 4 is found at place 2. The wrap
  // serves closed directions, where the functions past the end are the first ones again.
  const int r = wrapIndex(i - (span - along.degree()), along.getNumCtrlPts());
  return r <= along.degree() ? basis[r] : 0;
}

void correctForDegree(NurbsSurf& surface, const CDataPointList& records) {
  // At least 3, since degree 2 would make the factor (degree - 2) and with it the gain 0.
  const int degree = std::max({surface.getDegreeU(), surface.getDegreeV(), 3});
  for (const CDataPoint& record : records) {
    // Hits on a plane beyond the mesh are left out, as are records without a normal.
    if (record.group == 1 || record.Normal.size() != 3) continue;
    // Evaluated on the net as it now stands, with the control points already moved and earlier
    // records corrected. What still separates the surface from the hit along the mesh normal is
    // the part to make up.
    const Vector foot = surface.evalPoint(record.uv[0], record.uv[1]);
    const Vector delta = dot(record.Point - foot, record.Normal) * record.Normal;
    const double su = 1 - basisPeak(surface.uKnots(), record.indexU);
    const double sv = 1 - basisPeak(surface.vKnots(), record.indexV);
    // With degree 3 and peaks of 2/3 in both directions, su × sv is 1/9 and the gain about 1.36;
    // with a peak of 1 in either direction it is about 1.44.
    const double gain = std::sqrt(std::sqrt(3.0) * ((degree - 2) * 1.2) * (1 - su * sv));
    surface.setCtrlPt(record.indexU, record.indexV,
                      surface.getCtrlPt(record.indexU, record.indexV) + gain * delta);
  }
}

}  // namespace

int selectMeshHits(NurbsSurf& surface, const Mesh::CBaseMesh& mesh, CDataPointList& records,
                   const MeshHitOptions& options, bool* orientationVote) {
  Vector us = surface.uKnots().getGrevilleAbscissae();
  Vector vs = surface.vKnots().getGrevilleAbscissae();
  if (!options.controlPoints) {
    us = refineVector(us, 4);
    vs = refineVector(vs, 4);
  } else {
    // n and i also serve as control point indices below, so surplus abscissae are cut off.
    us.resize(std::min(us.size(), surface.getNumCtrlPtsU()));
    vs.resize(std::min(vs.size(), surface.getNumCtrlPtsV()));
  }
  if (options.progress) options.progress->setRange(1, us.size() * vs.size());
  Chooser chooser{mesh, records, options.sideSelection};
  for (int n = 0; n < us.size(); ++n) {
    for (int i = 0; i < vs.size(); ++i) {
      if (options.progress) {
        options.progress->step(1);
        if (options.progress->isCancelled()) return 0;
      }
      Vector origin;
      if (options.controlPoints) {
        origin = surface.getCtrlPt(n, i);
        projectPointOnSurface(surface, origin, us[n], vs[i]);
      } else {
        origin = surface.pointAt(us[n], vs[i]);
      }
      const Vector normal = surface.computeNormal(us[n], vs[i]);
      // A proper normal has length 1; where the surface degenerates there is none to follow, and
      // the sample gets no record.
      if (normal.norm() < 0.9) continue;

      Mesh::HitList hits = mesh.intersectLine(asFloat(origin), Vec3f(asFloat(normal)), 0.6, false);
      if (hits.empty()) hits = generalHits(mesh, origin, normal, true);
      if (hits.empty() && options.extraAttempts) {
        hits = generalHits(mesh, origin, normal, options.boundaryFallback);
      }
      if (hits.empty() && options.extraAttempts) {
        if (const CDataPoint* neighbour = neighbourRecord(records, n, i)) {
          const Vector d = normal / std::max(normal.norm(), 2.2e-16);
          // Slides the start along the normal to the height of the neighbour's hit: from (0, 0, 0)
          // with normal (0, 0, 1) and a neighbour at (1, 0, 5) it becomes (0, 0, 5). The line
          // stays the same, but `dist2` is then measured from the new start.
          origin = origin + dot(neighbour->Point - origin, d) * d;
          hits = generalHits(mesh, origin, normal, options.boundaryFallback);
        }
      }
      const auto hit = chooser.choose(std::move(hits), normal, origin, n, i);
      if (!hit) continue;
      CDataPoint record(asVector(hit->position()), Vector{us[n], vs[i]}, asVector(hit->normal));
      record.dist2 = std::max((record.Point - origin).squaredNorm(), 0.0);
      // As a projection signs a point: +1 where the surface lies in front of it.
      record.side = dot(normal, origin - record.Point) > 0 ? 1 : -1;
      record.group = hit->substitute ? 1 : 0;
      record.indexU = n;
      record.indexV = i;
      if (acceptsAngle(options.angleLimit, normal, record.Normal)) records.append(record);
    }
  }
  if (orientationVote) {
    // Needs a true majority: 3 of 5 normals facing away give true, 2 of 4 do not. Without records
    // the vote is false.
    int m = 0;
    int k = 0;
    for (const CDataPoint& record : records) {
      if (record.Normal.size() != 3) continue;
      ++m;
      if (dot(record.Normal, surface.computeNormal(record.uv[0], record.uv[1])) < 0) ++k;
    }
    *orientationVote = k > m / 2;
  } else if (options.controlPoints) {
    // With extra attempts `dist2` may start from a shifted origin and no longer tell how far a
    // control point moves, so nothing is clamped by it.
    moveControlPointsOntoHits(surface, records, !options.extraAttempts);
    if (options.degreeCorrection) correctForDegree(surface, records);
  }
  for (CDataPoint& record : records) record.Normal.clear();
  // Counts the records that were in the list before the call as well.
  return records.count();
}
