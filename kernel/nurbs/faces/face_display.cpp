/*
 * Draws a face from its cached tessellation: shaded facets, the wireframe, and on request the
 * loops and free curves. Drawing goes either straight to the caller's canvas or into a recording
 * held by the face, which is then replayed. The shaded pass tessellates the face itself, while the
 * wireframe pass only reads a tessellation that is already there. The inset outline needs neither;
 * it works from the outer loop and the surface alone.
 */
#include <atomic>
#include <cstdio>
#include <fstream>

#include "kernel/base/canvas.h"
#include "kernel/base/log.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/faces/faceter.h"
#include "kernel/nurbs/facetting/facet_curve.h"
#include "kernel/nurbs/facetting/render.h"
#include "kernel/nurbs/projection/projection.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

constexpr Colour kFrontMaterial{1.0f, 0.8f, 0.3607f};
constexpr Colour kBackMaterial{0.9905880093574524f, 0.8815690279006958f, 0.8694120049476624f};
constexpr Colour kOutlineColour{30 / 255.0f, 144 / 255.0f, 1.0f};
constexpr Colour kFreeCurveColour{1.0f, 0.57406f, 0.0f};

// Shared by all faces, so that each wireframe drawn while logging dumps to a file number of its
// own, even when two are drawn at the same time.
std::atomic<int> hatchDumpCounter{0};

template <int N>
void drawCorners(Canvas& canvas, const CFace& face, const double (&u)[N], const double (&v)[N]) {
  for (int k = 0; k < N; ++k) {
    canvas.normal(face.normalAt(u[k], v[k]).toVertex());
    canvas.vertex(face.pointAt(u[k], v[k]).toVertex());
  }
}

void drawShadedFacets(Canvas& canvas, const CFace& face, const CFaceter& faceter) {
  canvas.begin(Canvas::Primitive::Quads);
  for (const quadDataType& quad : faceter.quads) drawCorners(canvas, face, quad.u, quad.v);
  canvas.end();
  canvas.begin(Canvas::Primitive::Triangles);
  for (const triDataType& triangle : faceter.triangles)
    drawCorners(canvas, face, triangle.u, triangle.v);
  canvas.end();
}

/// Each loop through the samples of its edges in space, each joint once.
void drawLoopOutlines(Canvas& canvas, const CFace& face) {
  for (const auto& loop : face.loops()) {
    canvas.begin(loop->isClosed() ? Canvas::Primitive::LineLoop : Canvas::Primitive::LineStrip);
    for (const auto& curve : loop->curves) {
      // The last sample of an edge is left out because the next edge starts there: five samples
      // give four vertices. An edge without samples adds nothing.
      for (int k = 0; k + 1 < curve->points.count(); ++k) canvas.vertex(curve->points[k]);
    }
    canvas.end();
  }
}

}  // namespace

void CFace::render(Canvas& canvas, bool drawBoundaries, bool useDisplayList) {
  if (!m_surface) return;
  // True only when a recording is wanted and none stands. With one standing, the whole drawing
  // part is skipped and the call goes straight to the replay.
  const bool record = useDisplayList && !m_hasDisplay;
  if (!useDisplayList || record) {
    Canvas& target = record ? static_cast<Canvas&>(m_display) : canvas;
    target.setLighting(true);
    target.setMaterial(Canvas::Side::Front, kFrontMaterial);
    target.setMaterial(Canvas::Side::Back, kBackMaterial);
    // This has to come before the facets are drawn, since the next line dereferences the
    // tessellation without a test.
    facet(true);
    drawShadedFacets(target, *this, *m_faceter);
    target.setLighting(false);
    drawIsoLines(target);
    target.setDepthTest(true);
    target.setColour(kOutlineColour);
    if (drawBoundaries) {
      if (m_boundaryPolygon.count() > 1) {
        drawLoopOutlines(target, *this);
      } else {
        for (CCONS* curve : getBoundaryCurves(false, true))
          ::render(*curve, target, 0.1, false, true);
      }
      if (!m_freeCurves.empty()) {
        const CanvasStateGuard guard(target);
        target.setColour(kFreeCurveColour);
        for (const auto& curve : m_freeCurves) ::render(*curve, target, 0.01, false, false);
      }
    }
    target.setDepthTest(true);
    target.setLighting(true);
    // Drawing at once leaves a recording that is there as it was.
    if (record) m_hasDisplay = true;
  }
  // A call that has just recorded goes on from here too, as nothing has reached the caller's
  // canvas yet.
  if (!useDisplayList) return;
  const CanvasStateGuard guard(canvas);
  setGLColour(*m_surface, canvas);
  m_display.replay(canvas);
}

void CFace::drawIsoLines(Canvas& canvas) const {
  if (!m_faceter || !m_surface) return;
  std::ofstream debug;
  if (logfile::isLogging()) {
    char name[32];
    std::snprintf(name, sizeof name, "hatch%03i.out", hatchDumpCounter++);
    logfile::openDebugStream(debug, name);
  }
  forEachWireSegment(*m_faceter, [&](const UVPointF& a, const UVPointF& b) {
    // A segment is straight in (u, v) but may bend in space, so it is drawn as a curve on the
    // surface and not as a chord.
    const CCONS segment(makeNurbsLineFromVertices({a[0], a[1], 0.0f}, {b[0], b[1], 0.0f}),
                        m_surface.get());
    ::render(segment, canvas, 0.1, false, false);
    if (debug.is_open()) segment.getUVCurve()->write(debug);
  });
  if (debug.is_open()) {
    if (const auto outline = makeDomainOutline(*m_surface)) outline->write(debug);
  }
}

void CFace::drawInsetOutline(Canvas& canvas) const {
  if (m_loops.empty() || !m_surface) return;
  for (const auto& curve : m_loops.front()->curves) {
    canvas.begin(Canvas::Primitive::LineStrip);
    for (const double t : facetCurve(*curve, {.dTol = 0.1})) {
      const Vector uv = curve->getUV(t);
      const Vector tangent = curve->getUVTangent(t);
      // Entry [0][0] is the point, [1][0] is Su and [0][1] is Sv. For a uv tangent of (1, 0), as
      // on the lower side of a counter-clockwise loop, the turned direction is (0, 1), which gives
      // Sv.
      const DerivTable derivatives = m_surface->evalDerivatives(1, uv[0], uv[1]);
      // The uv tangent turned a quarter to the left points into the face.
      Vec3d inwards = -tangent[1] * derivatives[1][0] + tangent[0] * derivatives[0][1];
      // Unit length makes the offset one unit in space, however the surface is parametrized.
      inwards.normalize();
      double u = uv[0];
      double v = uv[1];
      // The offset point lies in the tangent plane, so it is brought back to the surface. The
      // edge's own parameters serve as the start, and u and v then hold the result.
      projectPointOnSurface(*m_surface, Vector(derivatives[0][0] + inwards), u, v);
      canvas.vertex(m_surface->pointAt(u, v).toVertex());
    }
    canvas.end();
  }
}
