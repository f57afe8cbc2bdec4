/*
 * Converts an archive's B-rep into kernel objects: trimmed faces, a facet mesh and curves on
 * surfaces. A face's stored surface passes through its NURBS form into a `NurbsSurf`, and the
 * trims of each loop become parameter curves over it, the first loop being the outer one and the
 * rest holes. The parts refer to each other by index, and a failed lookup or conversion makes the
 * whole result null rather than leaving a face with some of its trims. The `onTrimToCons`
 * functions instead build on the stored surface through `ciSurface`.
 */
#include "kernel/nurbs/foreign/archive_breps.h"

#include <fstream>

#include "kernel/archive/brep.h"
#include "kernel/archive/nurbs_form.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/loop.h"
#include "kernel/nurbs/faces/par_curve.h"
#include "kernel/nurbs/foreign/archive_curves.h"
#include "kernel/nurbs/foreign/ci_surface.h"

using iTorv::NurbsSurf;

namespace {

constexpr double kHoleTolerance = 0.05;
constexpr double kArcTolerance = 0.01;

// Indices come from the archive and may be negative or past the end; both give null. `std::ssize`
// is signed, so comparing it with the index involves no unsigned conversion.
template <class T>
const T* itemAt(const std::vector<T>& items, int index) {
  return index >= 0 && index < std::ssize(items) ? &items[index] : nullptr;
}

// Null has two causes here: an index out of range, or a slot that holds no object.
template <class T>
const T* objectAt(const std::vector<ON_Owned<T>>& items, int index) {
  const ON_Owned<T>* item = itemAt(items, index);
  return item ? item->get() : nullptr;
}

std::unique_ptr<NurbsSurf> kernelSurfaceOf(const ON_Surface* surface) {
  const std::unique_ptr<ON_NurbsSurface> nurbs = surface ? ON_NurbsSurfaceForm(*surface) : nullptr;
  return onNurbsSurfaceToNurbsSurf(nurbs.get());
}

// A turned surface's NURBS form shares its parameters only along the border of its domain.
bool trimsFitTheForm(const ON_Brep& brep, const ON_BrepFace& face, const ON_Surface& surface) {
  if (!ON_RevSurface::Cast(&surface)) return true;
  for (const int l : face.m_li) {
    const ON_BrepLoop* loop = itemAt(brep.m_L, l);
    if (!loop) return false;
    for (const int t : loop->m_ti) {
      // A turned surface passes only if each trim is an iso-curve or singular; one free-form trim
      // is enough to refuse the face, as its parameters would mean other points on the NURBS form.
      const ON_BrepTrim* trim = itemAt(brep.m_T, t);
      if (!trim || (trim->m_iso == ON_BrepTrim::not_iso && trim->m_type != ON_BrepTrim::singular))
        return false;
    }
  }
  return true;
}

// The trim's curve in the surface's parameters, over the part of its 2-D curve that it uses.
std::unique_ptr<NurbsSurf> trimCurveOf(const ON_Brep& brep, const ON_BrepTrim& trim) {
  const ON_Curve* curve = objectAt(brep.m_C2, trim.m_c2i);
  const std::unique_ptr<ON_NurbsCurve> nurbs = curve ? ON_NurbsCurveForm(*curve) : nullptr;
  std::unique_ptr<NurbsSurf> converted = onNurbsCurveToNurbsCurve(nurbs.get());
  if (!converted) return nullptr;
  const Interval used(trim.m_domain.t0, trim.m_domain.t1);
  const Interval whole = converted->getRange(kDirU);
  // A domain of [0.2, 0.7] on a curve over [0, 1] cuts it to that part. An equal domain needs no
  // cut, and one that does not increase leaves the curve whole.
  if (trim.m_domain.IsIncreasing() && (used.start != whole.start || used.end != whole.end))
    converted->trimRange(kDirU, used);
  converted->setColour(0, 1, 0);
  return converted;
}

void logParameterRectangle(std::ofstream& log, const NurbsSurf& surface) {
  const Interval u = surface.getRange(kDirU), v = surface.getRange(kDirV);
  // The first corner is repeated as the fifth, so the loop can write each side from `side` to
  // `side + 1` without wrapping round.
  const double corners[5][2] = {
      {u.start, v.start}, {u.end, v.start}, {u.end, v.end}, {u.start, v.end}, {u.start, v.start}};
  for (int side = 0; side < 4; ++side) {
    log << corners[side][0] << ' ' << corners[side][1] << ' ' << corners[side + 1][0] << ' '
        << corners[side + 1][1] << '\n';
  }
}

}  // namespace

std::unique_ptr<NurbsSurf> onNurbsSurfaceToNurbsSurf(const ON_NurbsSurface* surface) {
  if (!surface || !surface->IsValid()) return nullptr;
  // The constructor takes the last control point's index and the degree: 7 control points of order
  // 4 become 6 and 3.
  const knots u(Vector(surface->m_knot[0]), surface->m_cv_count[0] - 1, surface->m_order[0] - 1);
  const knots v(Vector(surface->m_knot[1]), surface->m_cv_count[1] - 1, surface->m_order[1] - 1);
  if (!u.healthy() || !v.healthy()) return nullptr;
  auto converted = std::make_unique<NurbsSurf>(u, v);
  for (int i = 0; i < surface->m_cv_count[0]; ++i) {
    for (int j = 0; j < surface->m_cv_count[1]; ++j) {
      // The control points are stored with v running fastest: with 5 of them in v, (2, 3) is entry
      // 2 × 5 + 3 = 13.
      const ON_4dPoint& cv = surface->m_cv[i * surface->m_cv_count[1] + j];
      // A non-rational surface gets weight 1 whatever its stored `w` holds.
      converted->ctrlPt(i, j) = {cv.x, cv.y, cv.z, surface->m_is_rat ? cv.w : 1};
    }
  }
  converted->markSpecialBoundaries();
  logfile::dumpGeometry("nurbslog.out", converted.get(), std::ios::app);
  return converted;
}

std::unique_ptr<CFace> brepFaceToFace(const ON_Brep& brep, const ON_BrepFace& face) {
  const ON_Surface* stored = objectAt(brep.m_S, face.m_si);
  if (!stored || !trimsFitTheForm(brep, face, *stored)) return nullptr;
  std::unique_ptr<NurbsSurf> surface = kernelSurfaceOf(stored);
  if (!surface) return nullptr;
  std::ofstream uvLog;
  if (logfile::openDebugStream(uvLog, "uvlog.out")) logParameterRectangle(uvLog, *surface);

  // Declared after `surface`, so that an early return destroys the curves before the surface they
  // point to.
  std::vector<std::unique_ptr<CLoop>> loops;
  for (const int l : face.m_li) {
    const ON_BrepLoop* brepLoop = itemAt(brep.m_L, l);
    if (!brepLoop) return nullptr;
    auto& loop = loops.emplace_back(std::make_unique<CLoop>());
    for (const int t : brepLoop->m_ti) {
      const ON_BrepTrim* trim = itemAt(brep.m_T, t);
      std::unique_ptr<NurbsSurf> uvCurve = trim ? trimCurveOf(brep, *trim) : nullptr;
      if (!uvCurve) return nullptr;
      if (uvLog.is_open() && uvCurve->writeText(uvLog)) uvLog << '\n';
      // The curve receives a plain pointer to the surface. Moving the `unique_ptr` into the face
      // later keeps the object's address, so the pointer stays valid for as long as the face owns
      // the surface.
      loop->append(std::make_unique<CParCurve>(std::move(uvCurve), surface.get(), true));
    }
  }
  // Without a loop there is no outer boundary to give the face, and `loops.front()` below needs at
  // least one.
  if (loops.empty()) return nullptr;

  auto converted = std::make_unique<CFace>(std::move(surface), std::move(loops.front()));
  for (std::size_t hole = 1; hole < loops.size(); ++hole)
    converted->addInnerLoop(std::move(loops[hole]), kHoleTolerance);
  std::ofstream faceLog;
  if (logfile::openDebugStream(faceLog, "nurbslog.out", std::ios::app))
    writeFace(faceLog, *converted) << '\n';
  converted->rebuildBoundaryPolygon();
  return converted;
}

std::unique_ptr<CFlatMesh> brepToFlatMesh(const ON_Brep& brep, double tolerance) {
  auto mesh = std::make_unique<CFlatMesh>();
  for (const ON_BrepFace& face : brep.m_F) {
    const std::unique_ptr<CFace> converted = brepFaceToFace(brep, face);
    // One face that does not convert discards the mesh collected so far, so a caller never gets a
    // body with faces missing.
    if (!converted) return nullptr;
    // The orientation and the meshing settings have to be in place before `facet` runs.
    converted->reverseFacets = face.m_bRev;
    converted->meshDistance = tolerance;
    converted->meshType = kMeshByCurvature;
    converted->meshArcTol = kArcTolerance;
    converted->facet(false);
    converted->appendToMesh(*mesh, false);
  }
  // Every surface must convert, also one that no face uses; none is added untrimmed, which would
  // cover the holes and overhang the trims.
  for (const ON_Owned<ON_Surface>& surface : brep.m_S) {
    if (!kernelSurfaceOf(surface.get())) return nullptr;
  }
  return mesh;
}

std::unique_ptr<CCONS> onTrimToCons(const ON_Brep& brep, const ON_BrepTrim& trim) {
  const ON_Curve* curve = objectAt(brep.m_C2, trim.m_c2i);
  const ON_BrepLoop* loop = itemAt(brep.m_L, trim.m_li);
  // The surface is reached from the trim through its loop and that loop's face; a broken link
  // anywhere on the way ends in null below.
  const ON_BrepFace* face = loop ? itemAt(brep.m_F, loop->m_fi) : nullptr;
  const ON_Surface* surface = face ? objectAt(brep.m_S, face->m_si) : nullptr;
  if (!curve || !surface) return nullptr;

  std::unique_ptr<ciCurve> uvCurve = onTrimToCons(*curve);
  const Interval used(trim.m_domain.t0, trim.m_domain.t1);
  // Cuts the curve to the part the trim uses, under the same conditions as `trimCurveOf`.
  if (trim.m_domain.IsIncreasing() && !(used == uvCurve->getRange(kDirU)))
    uvCurve->trimRange(kDirU, used);
  return std::make_unique<CCONS>(std::move(uvCurve),
                                 std::make_shared<const ciSurface>(*surface, face->m_bRev));
}

std::unique_ptr<CCONS> onTrimToCons(const ON_Brep& brep, const ON_BrepEdge& edge) {
  // An edge may be shared by several trims; the last one listed supplies the curve and the
  // surface.
  const ON_BrepTrim* trim = edge.m_ti.empty() ? nullptr : itemAt(brep.m_T, edge.m_ti.back());
  std::unique_ptr<CCONS> curve = trim ? onTrimToCons(brep, *trim) : nullptr;
  // A trim may run against its edge; reversing the curve then makes the result follow the edge's
  // direction. `trim` cannot be null here, because `curve` is only set when it was found.
  if (curve && trim->m_bRev3d) curve->reverseU();
  return curve;
}
