#pragma once

#include <iosfwd>
#include <memory>

#include "kernel/base/box.h"
#include "kernel/base/canvas_recording.h"
#include "kernel/base/containers.h"
#include "kernel/nurbs/faces/loop.h"
#include "kernel/nurbs/planar/vertex_list.h"

class Canvas;
class CFaceter;
class CFlatMesh;
class iPolScatteredDataRBF;
namespace iTorv {
class NurbsSurf;
}

/// The mesh types that the kernel tessellates with (`CFace::meshType`).
enum FaceMeshType {
  kMeshBoundaryOnly = 0,  ///< The boundary polygon triangulated whole, without a grid.
  kMeshByDistance = 1,    ///< Grid lines about `meshDistance` apart.
  kMeshByCurvature = 17,  ///< Grid lines within `meshArcTol` of the surface.
  kMeshIsoLines = 32,     ///< The wireframe alone.
};

/// A piece of a parametric surface cut out by closed loops in its (u, v) plane. Loop 0 is the outer
/// boundary and runs counter-clockwise; the holes run clockwise, so that the face lies to the left
/// of every loop.
///
/// The face owns its surface, loops, free curves, tessellation and lookup structures. Every edge
/// refers to the face's present surface. The caches (the boundary polygon, the tessellation and the
/// recorded drawing) are dropped by every change of the loops, the surface or the sense.
class CFace {
 public:
  /// No surface and no loop, to be read into.
  CFace();
  /// The untrimmed face: one loop round the whole parameter rectangle.
  explicit CFace(std::unique_ptr<CParametricGeometry> surface);
  /// With `loop` as the outer loop as it is, not closed or oriented. Call `rebuildBoundaryPolygon`
  /// once the holes are added.
  CFace(std::unique_ptr<CParametricGeometry> surface, std::unique_ptr<CLoop> loop);
  virtual ~CFace();
  CFace(const CFace&) = delete;
  CFace& operator=(const CFace&) = delete;

  // Geometry

  const CParametricGeometry* baseSurface() const { return m_surface.get(); }
  /// Null unless the base surface is a NURBS surface.
  iTorv::NurbsSurf* getNurbsSurface() const;
  /// Moves every edge onto the new surface and deletes the old one. A null surface is taken with a
  /// warning. Always true.
  bool setBaseSurface(std::unique_ptr<CParametricGeometry> surface);
  void updateBoundingBox();
  const Box3d& boundingBox() const { return m_box; }

  /// S(u, v) and the unit normal, turned with the sense. False without a surface; the two below
  /// are empty then.
  bool evaluate(double u, double v, Vector& point, Vector& normal) const;
  Vector normalAt(double u, double v) const;
  Vector pointAt(double u, double v) const;

  // Loops

  const MK::List<std::unique_ptr<CLoop>>& loops() const { return m_loops; }
  /// Replaces loop 0 after closing the loop and turning it counter-clockwise. False, and no change,
  /// for a null or empty loop.
  bool setOuterLoop(std::unique_ptr<CLoop> loop, double tolerance);
  /// Closes the loop, turns it clockwise and adds it as a hole. False, and no change, for a null or
  /// empty loop.
  bool addInnerLoop(std::unique_ptr<CLoop> loop, double tolerance);
  /// The edges of all loops in order, not copies; with `link` each is linked to the next (A) and
  /// the previous (B) of its loop.
  MK::List<CCONS*> getBoundaryCurves(bool withFreeCurves, bool link) const;

  /// A free curve on the face, with its edge in space.
  void addCurveOnSurface(std::unique_ptr<CParametricGeometry> uvCurve);
  const MK::List<std::unique_ptr<CParCurve>>& freeCurves() const { return m_freeCurves; }

  /// Appends the outer polygon with every hole spliced in at its closest vertex (two vertices more
  /// per hole, for the way in and out). Returns the number of loops, or 0 without an outer polygon,
  /// or the vertex count when a hole has no polygon.
  int buildBoundaryPolygon(CVertexList& out, double tolerance);
  /// Drops the caches and builds `boundaryPolygon` anew. Always true.
  bool rebuildBoundaryPolygon();
  const CVertexList& boundaryPolygon() const { return m_boundaryPolygon; }
  CVertexList& boundaryPolygon() { return m_boundaryPolygon; }

  // Caches

  /// Drops the tessellation and the recorded drawing, and the edges' uv samples.
  void invalidateDisplay();
  void resetEdgeSamples();
  void flipSense();

  /// Tessellates unless that is done: by `meshType`, and as a wireframe where that gives next to
  /// nothing. `outlines` adds the loops to the wireframe.
  void facet(bool outlines);
  const CFaceter* faceter() const { return m_faceter.get(); }

  // Drawing, measures and meshes

  /// Draws the face shaded, with its wireframe and, with `drawBoundaries`, its loops and free
  /// curves. With `useDisplayList` the drawing is recorded once and replayed until the caches are
  /// dropped.
  void render(Canvas& canvas, bool drawBoundaries, bool useDisplayList);
  void drawIsoLines(Canvas& canvas) const;
  /// The outer loop moved one unit into the face.
  void drawInsetOutline(Canvas& canvas) const;

  /// Tessellates within 0.25 and adds up the facets; the face keeps those settings.
  double getArea();
  /// Appends the tessellation with vertices of its own per facet. Returns the number of quads and
  /// triangles; 0 without a surface or tessellation.
  int appendToMesh(CFlatMesh& mesh, bool splitQuads) const;
  /// Appends points of the tessellation: (quadSamples + 1)² random ones per quad and
  /// (triangleSamples + 1)² per triangle (none for -1), points along the wireframe at most
  /// `maxChordLength` apart, and the wireframe's crossings. Points are (u, v, 0) with `uvOnly`,
  /// else on the surface. The random points repeat from call to call. A canvas gets the surface's
  /// colour. Returns the count of `out`.
  int samplePoints(MK::List<Vector>& out, bool uvOnly, int quadSamples, int triangleSamples,
                   double maxChordLength, Canvas* canvas = nullptr) const;
  /// Builds the lookup from space to (u, v): a mesh of the face (`asMesh`) or an interpolant, which
  /// stays null when it cannot be solved.
  void buildLookup(bool asMesh, double distance);
  const CFlatMesh* lookupMesh() const { return m_pLookupMesh.get(); }
  const iPolScatteredDataRBF* lookupInterpolant() const { return m_lookupInterpolant.get(); }

  // Text

  /// The face block. False for a base surface that is no NURBS surface, after the settings.
  bool writeText(std::ostream& out) const;

  // Settings

  bool reverseFacets = false;  ///< `appendToMesh` turns every facet.
  int meshType = kMeshBoundaryOnly;
  double meshArcTol = 1.0;
  double meshDistance = 10.0;
  bool senseReversed = false;  ///< The normal points against Su × Sv.

 private:
  void makeDefaultOuterLoop();
  void adoptLoop(CLoop& loop);

  std::unique_ptr<iPolScatteredDataRBF> m_lookupInterpolant;
  std::unique_ptr<CFlatMesh> m_pLookupMesh;
  Box3d m_box;
  std::unique_ptr<CParametricGeometry> m_surface;
  MK::List<std::unique_ptr<CLoop>> m_loops;
  std::unique_ptr<CFaceter> m_faceter;
  CVertexList m_boundaryPolygon;
  CanvasRecording m_display;
  bool m_hasDisplay = false;
  MK::List<std::unique_ptr<CParCurve>> m_freeCurves;
};

/// Writes the face block, and a diagnostic when that fails.
std::ostream& writeFace(std::ostream& out, const CFace& face);
/// Reads a face block into `face`, replacing its surface and adding the loops. True when the face
/// then has a sound NURBS surface.
bool readFace(CFace& face, std::istream& in);
