#pragma once

#include "kernel/boolean/repair/mend_solid.h"

class CFlatMesh;

/// Where rounding to floats left a sheet folded onto itself among facets that cross, a pair of
/// facets on the same corners but for a corner of one within 10 nm of the other's, facing apart,
/// takes both out with that corner welded, where that leaves fewer faults, of no kind more, no open
/// edge and no more parts: they enclose nothing. `faults` are the mesh's and are kept up to date.
/// Whether any went.
bool dropFacetTwins(CFlatMesh& mesh, Mesh::SolidFaults& faults);

/// Where rounding to floats left two facets crossing by a hair, as where two faces meet at an edge
/// of the surface, a corner of one of them is moved to the other side of the other's plane, no
/// corner farther than `most` in all: the surface stays where it lay, as no patch closed across
/// the edge would. A move is kept only where it leaves fewer faults, of no kind more, and `keeps`
/// accepts the polygons about the corner; the pairs left are taken again while that moves any.
/// `faults` are the mesh's and are kept up to date; the mesh keeps its polygons. Returns how many
/// corners moved.
int nudgeCrossings(CFlatMesh& mesh, Mesh::SolidFaults& faults, double most,
                   const MendCheck& keeps = {});
