/*
 * Holds one small closed triangle mesh as constant data and builds it on request. One table lists
 * corner positions, the other names three corners per facet by their place in the first, and the
 * function at the end joins the two through meshOf. The tables depend on each other by index
 * alone, so a corner inserted, removed or moved in the first changes the shape unless the second
 * is renumbered with it. Nothing is computed or rounded here, which lets a test start from the
 * same bits on each run.
 */
#pragma once

// A knife edge of a template as the mending met it: where the template's fitting side entered a
// slit of the upper cast, both of its faces at the clearance, rounding into floats folded slivers
// of a fraction of a micrometre over the facets at its edge, 21 pairs of facets crossing by a few
// nanometres. The facets within two rings of the crossings as they were, in the frame of the
// computation, closed by a cone to a corner 5 µm behind them.

#include "kernel/mesh/flat_mesh.h"
#include "tests/support/mesh_shapes.h"

namespace test {

// Hexadecimal literals give each float bit for bit. Near x = 18.5 neighbouring floats lie about
// 1.9e-6 apart, so a crossing of a few nanometres is only a few such steps deep, and coordinates
// shortened to fewer decimals could undo it or make another. Corners 7 and 23 are distinct on
// purpose, though only about 5e-5 apart: joining them would collapse facets {0, 7, 23} and {23, 7,
// 18}. The last entry, index 53, is the cone's corner and belongs to no facet of the recorded
// surface.
inline constexpr float kKnifeEdgeCorners[][3] = {
    {-0x1.28cabcp+4f, 0x1.0428f6p+4f, 0x1.70a3d6p+2f},
    {-0x1.28a3d8p+4f, 0x1.0420fp+4f, 0x1.706454p+2f},
    {-0x1.28a3d8p+4f, 0x1.03f5aep+4f, 0x1.70a3d6p+2f},
    {-0x1.2947aep+4f, 0x1.0458f4p+4f, 0x1.6f5c28p+2f},
    {-0x1.28f5c2p+4f, 0x1.0443e8p+4f, 0x1.70a3d6p+2f},
    {-0x1.29261ep+4f, 0x1.047ae2p+4f, 0x1.70a3d6p+2f},
    {-0x1.28a854p+4f, 0x1.042882p+4f, 0x1.7062a2p+2f},
    {-0x1.28a8c6p+4f, 0x1.0428f6p+4f, 0x1.706216p+2f},
    {-0x1.2947aep+4f, 0x1.04ccccp+4f, 0x1.6fc0ap+2f},
    {-0x1.291774p+4f, 0x1.04a87ap+4f, 0x1.6feafep+2f},
    {-0x1.2938fcp+4f, 0x1.04a112p+4f, 0x1.6f8bp+2f},
    {-0x1.296e8cp+4f, 0x1.04ccccp+4f, 0x1.6f5c28p+2f},
    {-0x1.2947aep+4f, 0x1.051eb8p+4f, 0x1.70279ep+2f},
    {-0x1.291d5ap+4f, 0x1.051eb8p+4f, 0x1.70a3d6p+2f},
    {-0x1.2851ecp+4f, 0x1.03d70ap+4f, 0x1.71047cp+2f},
    {-0x1.285f8cp+4f, 0x1.03d70ap+4f, 0x1.71eb84p+2f},
    {-0x1.28f264p+4f, 0x1.049608p+4f, 0x1.7031fap+2f},
    {-0x1.28976ep+4f, 0x1.0453e4p+4f, 0x1.70c66p+2f},
    {-0x1.288c7cp+4f, 0x1.042398p+4f, 0x1.70a3d6p+2f},
    {-0x1.28ac42p+4f, 0x1.0462bap+4f, 0x1.70a3d6p+2f},
    {-0x1.28a3d8p+4f, 0x1.045d26p+4f, 0x1.70b276p+2f},
    {-0x1.28b61ep+4f, 0x1.046a64p+4f, 0x1.7094aep+2f},
    {-0x1.28cd84p+4f, 0x1.047ae2p+4f, 0x1.706d9ep+2f},
    {-0x1.28a8e2p+4f, 0x1.042926p+4f, 0x1.706208p+2f},
    {-0x1.28ab18p+4f, 0x1.042b58p+4f, 0x1.705f36p+2f},
    {-0x1.29009p+4f, 0x1.047668p+4f, 0x1.6fe4cap+2f},
    {-0x1.294eb4p+4f, 0x1.04b5e4p+4f, 0x1.6f6e2ep+2f},
    {-0x1.295c54p+4f, 0x1.04a668p+4f, 0x1.6f36eap+2f},
    {-0x1.28f5c2p+4f, 0x1.04dd72p+4f, 0x1.70a3d6p+2f},
    {-0x1.28eb96p+4f, 0x1.04ccccp+4f, 0x1.70a3d6p+2f},
    {-0x1.28f5c2p+4f, 0x1.051eb8p+4f, 0x1.711966p+2f},
    {-0x1.2851ecp+4f, 0x1.0428f6p+4f, 0x1.71450cp+2f},
    {-0x1.281864p+4f, 0x1.0428f6p+4f, 0x1.71eb84p+2f},
    {-0x1.284a6ap+4f, 0x1.047ae2p+4f, 0x1.71eb84p+2f},
    {-0x1.28a3d8p+4f, 0x1.050c8ep+4f, 0x1.71eb84p+2f},
    {-0x1.28a3d8p+4f, 0x1.04ccccp+4f, 0x1.71774cp+2f},
    {-0x1.29565cp+4f, 0x1.048518p+4f, 0x1.6f1afp+2f},
    {-0x1.2947aep+4f, 0x1.04704p+4f, 0x1.6f259ap+2f},
    {-0x1.29634ep+4f, 0x1.047ae2p+4f, 0x1.6f5c28p+2f},
    {-0x1.28f5c2p+4f, 0x1.047ef8p+4f, 0x1.71eb84p+2f},
    {-0x1.293b5ep+4f, 0x1.04ccccp+4f, 0x1.71eb84p+2f},
    {-0x1.290778p+4f, 0x1.04ccccp+4f, 0x1.733334p+2f},
    {-0x1.28f5c2p+4f, 0x1.04b902p+4f, 0x1.733334p+2f},
    {-0x1.28b104p+4f, 0x1.046c28p+4f, 0x1.733334p+2f},
    {-0x1.289f2cp+4f, 0x1.0428f6p+4f, 0x1.71c74p+2f},
    {-0x1.2874eap+4f, 0x1.0428f6p+4f, 0x1.733334p+2f},
    {-0x1.2851ecp+4f, 0x1.047ae2p+4f, 0x1.71d556p+2f},
    {-0x1.289322p+4f, 0x1.045892p+4f, 0x1.70db1p+2f},
    {-0x1.287cb4p+4f, 0x1.04ccccp+4f, 0x1.71eb84p+2f},
    {-0x1.28b844p+4f, 0x1.047218p+4f, 0x1.709bc2p+2f},
    {-0x1.2910ep+4f, 0x1.04a9ep+4f, 0x1.6ffdb6p+2f},
    {-0x1.28a264p+4f, 0x1.04250ap+4f, 0x1.706d64p+2f},
    {-0x1.28f178p+4f, 0x1.049d4p+4f, 0x1.704104p+2f},
    {-0x1.28d6d8p+4f, 0x1.0482acp+4f, 0x1.71122ap+2f},
};
// The first 80 facets are the recorded surface, and the 24 that name corner 53 are the cone, one
// for each edge of the surface's single rim. Neighbours run along a shared edge in opposite
// directions: {3, 4, 5} goes from 5 to 3, and its cone facet {3, 5, 53} from 3 to 5. Swapping two
// corners of a facet would break this. The counts agree with a closed surface without handles: 54
// corners - 156 edges + 104 facets = 2.
inline constexpr int kKnifeEdgeFacets[][3] = {
    {0, 1, 2},    {3, 4, 5},    {0, 6, 7},    {8, 9, 10},   {11, 12, 8},  {8, 12, 13},
    {2, 14, 15},  {16, 6, 9},   {7, 17, 18},  {6, 19, 20},  {19, 6, 21},  {21, 6, 22},
    {23, 7, 18},  {6, 17, 7},   {6, 16, 22},  {20, 17, 6},  {0, 23, 1},   {0, 7, 23},
    {0, 24, 6},   {24, 0, 4},   {6, 24, 9},   {9, 24, 25},  {25, 24, 4},  {25, 4, 3},
    {8, 26, 11},  {26, 10, 27}, {8, 10, 26},  {8, 13, 28},  {29, 28, 30}, {2, 18, 31},
    {2, 31, 14},  {14, 31, 32}, {31, 33, 32}, {29, 30, 34}, {29, 34, 35}, {36, 27, 10},
    {9, 37, 10},  {9, 25, 37},  {3, 37, 25},  {10, 37, 36}, {38, 37, 3},  {37, 38, 36},
    {4, 39, 5},   {0, 39, 4},   {5, 39, 40},  {39, 41, 40}, {39, 42, 41}, {39, 43, 42},
    {2, 44, 0},   {0, 44, 39},  {44, 43, 39}, {2, 15, 44},  {15, 45, 44}, {44, 45, 43},
    {31, 46, 33}, {19, 47, 20}, {47, 35, 48}, {47, 17, 20}, {18, 17, 47}, {31, 18, 47},
    {47, 48, 46}, {31, 47, 46}, {49, 29, 35}, {19, 21, 49}, {49, 21, 22}, {22, 29, 49},
    {49, 35, 47}, {47, 19, 49}, {8, 50, 9},   {50, 8, 28},  {18, 51, 23}, {51, 18, 2},
    {1, 51, 2},   {23, 51, 1},  {9, 50, 16},  {16, 52, 22}, {52, 29, 22}, {29, 52, 28},
    {52, 50, 28}, {50, 52, 16}, {3, 5, 53},   {12, 11, 53}, {13, 12, 53}, {15, 14, 53},
    {11, 26, 53}, {26, 27, 53}, {28, 13, 53}, {30, 28, 53}, {14, 32, 53}, {32, 33, 53},
    {34, 30, 53}, {35, 34, 53}, {27, 36, 53}, {38, 3, 53},  {36, 38, 53}, {5, 40, 53},
    {40, 41, 53}, {41, 42, 53}, {42, 43, 53}, {45, 15, 53}, {43, 45, 53}, {33, 46, 53},
    {48, 35, 53}, {46, 48, 53},
};

// Returns a mesh by value on each call, so a test may change its own without touching the tables
// or another test's mesh.
inline CFlatMesh foldedKnifeEdge() { return meshOf(kKnifeEdgeCorners, kKnifeEdgeFacets); }

}  // namespace test
