#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kernel/base/box.h"
#include "kernel/base/vertex.h"

class CFlatMesh;

/// What `cutBackToClearance` did.
struct ClearanceCut {
  int regions = 0;      ///< Places where the template came too near and was cut back.
  std::string failure;  ///< Why they could not be cut; the template is then as it was.
};

/// Cuts the template back to the clearance wherever it comes nearer than that to `surface`, the
/// scan as the template was cut from it before it moved out: where walls stand nearer than twice
/// the clearance, where the scan folds, and wherever its offset folded over or cut across a bend.
/// Around each such place the distance to `surface` is sampled on a fine grid and the template
/// keeps out of the surface on which it is the clearance, a hair beyond so that the facets
/// between the samples keep it too; farther from the place, the cut reaches less far from the
/// surface, and meets the template's side where that keeps its clearance. Places within 0.5 mm of
/// the surface's open rim, which has no outside, are left alone.
/// With `within`, only the places in those boxes are cut.
ClearanceCut cutBackToClearance(std::unique_ptr<CFlatMesh>& guide, const CFlatMesh& surface,
                                double clearance, const std::vector<Box3f>* within = nullptr);

/// A place where the template folds within the clearance's shell round the scan: the box of its
/// facets there and how far from the scan the deepest of them lies.
struct FoldPlace {
  Box3f box;
  double depth = 0;
};

/// Where a cut of the folds moved the template's fitting side out: the place of the fitting side
/// that it moved farthest, and by how much.
struct FoldCutOff {
  Point3d at;
  double off = 0;
};

/// Cuts the template back beyond its folds, each in its box to the surface `beyond` farther from
/// `surface` than its depth, which cannot fold: folds within `beyond` of each other's depth are cut
/// together. Gives the boxes of the places that were cut. With `movedOff`, that receives each cut
/// that moved the template's fitting side, where it lies within twice `fit` of the surface, by
/// more than `slack` beyond where it lay, or beyond `fit` where it lay nearer: there the template
/// no longer seats as it should.
std::vector<Box3f> cutFoldsBack(std::unique_ptr<CFlatMesh>& guide, const CFlatMesh& surface,
                                std::vector<FoldPlace> folds, double beyond,
                                std::vector<FoldCutOff>* movedOff = nullptr, double fit = 0,
                                double slack = 0);
