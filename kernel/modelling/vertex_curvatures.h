#pragma once

class CFlatMesh;

/// Fits a small surface to the mesh at every vertex and prints the product of its principal
/// curvatures there, as the mesh's drawing offers for inspection. Builds the derived data. True.
bool printVertexPatchCurvatures(CFlatMesh& mesh);
