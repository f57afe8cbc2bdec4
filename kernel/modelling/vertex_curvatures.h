#pragma once

class CFlatMesh;

/// Fits a small surface to the mesh at every vertex and prints its principal curvatures, as the
/// mesh's drawing offers for inspection. False while that surface is not available.
bool printVertexPatchCurvatures(CFlatMesh& mesh);
