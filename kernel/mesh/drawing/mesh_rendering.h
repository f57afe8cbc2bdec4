#pragma once

#include <functional>

#include "kernel/base/canvas.h"
#include "kernel/mesh/drawing/polygon_drawing.h"

class CFlatMesh;

namespace Mesh {

/// What `renderMesh` draws.
enum MeshRenderFlags {
  kRenderShaded = 0x8,           ///< Unless coloured, or colouring is asked for.
  kRenderEdges = 0x10,           ///< Boundary edges red, edges of more than two polygons magenta.
  kRenderEdgeMeasure = 0x80,     ///< Colour by how the normals turn across the edges.
  kRenderVertexNormals = 0x200,  ///< As lines.
  /// Prints the curvature of a surface fitted at every vertex, through the caller's printer.
  kRenderPatchCurvature = 0x400,
};

/// Prints the curvature of a small surface fitted to the mesh at each of its vertices. The floors
/// that fit surfaces to meshes hand one to the drawing.
using VertexCurvaturePrinter = std::function<void(const CFlatMesh&)>;

/// Draws the mesh as the flags ask, and its polygons coloured whenever `values` covers it; with
/// `kRenderEdgeMeasure` and no colouring yet, `values` is computed first. The canvas's lighting,
/// depth test, colour and point size stay as the drawing leaves them. `kRenderPatchCurvature` needs
/// `printCurvatures`; without one it is said and skipped.
void renderMesh(const CFlatMesh& mesh, Canvas& canvas, int flags, PolygonValues& values,
                const VertexCurvaturePrinter& printCurvatures = {});

/// How strongly each triangle or quad bends: the signed ratio of the areas of its triangle of
/// vertex normals and of its own, logarithmic, scaled to [-1, 1] and taken to the power 0.2.
/// `measures` receives the signed values; the result colours by their magnitudes.
PolygonValues computeCurvatureMeasure(const CFlatMesh& mesh, MK::List<float>* measures = nullptr);

}  // namespace Mesh
