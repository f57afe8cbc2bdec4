#pragma once

class oxaPolyData;

/// Whether the mesh of `second` lies on that of `first`, judged by a hundred of its points. If so,
/// `placed` says whether that is on the first as it is placed, and not as it is stored.
bool meshesCoincide(const oxaPolyData* first, const oxaPolyData* second, bool& placed);
