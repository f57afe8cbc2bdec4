#pragma once

class CFlatMesh;

/// Repairs an open mesh: welds seams, closes the holes of fewer than 50 edges, and peels off the
/// fins and shreds that keep such a hole from closing. Larger holes stay as they are, and so does a
/// closed mesh. False only for null; whether it is closed now, ask the mesh.
bool cleanMesh(CFlatMesh* mesh);

/// Deletes the polygons at the boundary, 2 `count` + 2 times over, with undo records. That widens
/// every hole. False for null or a negative count.
bool peelBoundaryFacets(CFlatMesh* mesh, int count);
