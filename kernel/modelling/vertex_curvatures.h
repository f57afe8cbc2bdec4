#pragma once

class CFlatMesh;

/// Fits a small surface to the mesh at every vertex and prints the product of its principal
/// curvatures there, as the mesh's drawing offers for inspection (`Mesh::kRenderPatchCurvature`).
/// Works on a copy with derived data where the mesh has none. True.
bool printVertexPatchCurvatures(const CFlatMesh& mesh);
