#include "guide/compute/clearance_cut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "guide/compute/clearance.h"
#include "guide/compute/facet_clearance.h"
#include "guide/compute/facet_distances.h"
#include "kernel/base/box.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/repair/clean_mesh.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/marching_cubes.h"

namespace {

// A place counts as too near below the clearance less this: a printed template keeps 0.0745 mm.
constexpr double kNear = 0.0005;
constexpr double kRimZone = 0.5;
// The grid of distances. Between its samples the distance is taken as linear, which round a
// convex edge of the scan overestimates it by up to step² / (8 · clearance), 0.7 µm, in the
// corners of the iso-surface and again across its facets: the cut lies `kBeyond` out, so that
// both together stay above the clearance.
constexpr double kStep = 0.02;
constexpr double kBeyond = 0.003;
// A sample beyond the cut's surface, between neighbours within it along an axis, leaves a sheet
// of the template one sample thick. Where one lay a few nanometres beyond, on the middle line of a
// slit, the sheet was as wide as a step and too thin to keep its sides apart once rounded into the
// case's coordinates: a sample that would leave one thinner than this is taken just within. What
// decides is the sheet's thickness, which moves as little as the distances do, and the sample is
// taken only just within: where rounding tips the thickness one way in one placement and the other
// in another, the sheet's edge moves by the sample's distance at the threshold (under half a
// micrometre where the cut is at its full depth, under one where it fades and the field runs up to
// 1.8 times as steeply) over the slit's narrowing a step. A rule that took every sample within
// 1 µm beyond as 1 µm within moved a sheet's edge 7.6 µm between two placements, where the
// distance changed by a few micrometres a step over the sheet.
constexpr double kThinnest = 0.001;
constexpr float kJustWithin = 0.00001f;
// Around each place the cut goes to its full depth this far, so that it meets the template where
// it kept its clearance; beyond, its depth falls to nothing over `kFade`. Cut to its full depth up
// to the faces of a box round its places, the fitting side stepped there from the cut to the
// clearance, and the step lay where rounding put the box: a step of the grid farther where its
// face lay a hair beyond a plane of the grid, round two places together where their boxes touched
// by a hair. Falling with the distance from each place, the cut's surface meets the fitting side
// where the distance does, a hair from where it met it before.
constexpr double kMargin = 0.25;
constexpr double kFade = 0.1;
// A box of more samples than this, 120 MB of them, would mean that the template comes too near
// across the whole scan, not in places. The boxes are sampled one after another, and how many
// samples they take together grows with the size of the facets that they are drawn round: a
// coarse scan's design, too near at its folds alone, took 1.9e7 in 15 boxes of at most 3.1e6;
// another, where its wire went into a gap between the crowns, 1.4e7 in one.
constexpr double kMostSamples = 3e7;
// The distances are found for this many samples at a time, so that a box holds only its field.
constexpr int kSamplesAtATime = 1 << 20;
// How far apart the template is sampled where a cut of its folds may move its fitting side.
constexpr double kSampling = 0.05;

// Facets too near, each its box, and the box that the cut about them is sampled in.
struct CutRegion {
  Box3f box;
  std::vector<Box3f> places;
};

// The facets' reaches, merged where they overlap.
std::vector<CutRegion> regionsAround(const CFlatMesh& guide,
                                     const std::vector<FacetApproach>& near) {
  std::vector<CutRegion> regions;
  for (const FacetApproach& facet : near) {
    Box3f place;
    for (int corner : guide.getPolygonVertices(facet.polygon))
      place.include(guide.getVertex(corner));
    Box3f reach = place;
    reach.widen(static_cast<float>(kMargin + kFade));
    regions.push_back({reach, {place}});
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < regions.size(); ++i) {
      for (std::size_t j = i + 1; j < regions.size();) {
        if (regions[i].box.intersects(regions[j].box)) {
          regions[i].box.include(regions[j].box);
          regions[i].places.insert(regions[i].places.end(), regions[j].places.begin(),
                                   regions[j].places.end());
          std::swap(regions[j], regions.back());
          regions.pop_back();
          merged = true;
        } else {
          ++j;
        }
      }
    }
  }
  return regions;
}

std::array<int, 3> cellsOf(const Box3f& box) {
  std::array<int, 3> cells;
  for (int axis = 0; axis < 3; ++axis) {
    cells[axis] = std::max(2, static_cast<int>(std::ceil((box.max[axis] - box.min[axis]) / kStep)));
  }
  return cells;
}

// A box of the grid of distances: its first sample and how many cells it has along each axis.
struct GridBox {
  Point3d min;
  std::array<int, 3> cells;
};

// The box grown to whole steps of a grid with a sample at the origin. The same design on the same
// scan is then sampled at the same places of its frame wherever the scan lies, but for rounding:
// sampled from the corner of the template's own box, which the rounding moves, a sample on the
// middle line of a slit as wide as twice the clearance fell a hair inside it in one placement and
// outside in the other, and a sliver of the template as long as a step was kept in only one.
GridBox onTheGrid(const Box3f& box) {
  GridBox grid;
  for (int axis = 0; axis < 3; ++axis) {
    const double first = std::floor(box.min[axis] / kStep);
    grid.min[axis] = first * kStep;
    grid.cells[axis] = std::max(2, static_cast<int>(std::ceil(box.max[axis] / kStep) - first));
  }
  return grid;
}

// How far from the scan the cut reaches at each of the box's samples, x varying fastest: `iso`
// within `kMargin` of a place, as the largest distance along an axis, and over `kFade` beyond it
// less and less, to nothing.
std::vector<float> cutDepths(const GridBox& grid, const std::vector<Box3f>& places, float iso) {
  const std::array<int, 3> samples{grid.cells[0] + 1, grid.cells[1] + 1, grid.cells[2] + 1};
  std::vector<float> depth(static_cast<std::size_t>(samples[0]) * samples[1] * samples[2], 0.f);
  const double reach = kMargin + kFade;
  for (const Box3f& place : places) {
    // Along each axis, how far beyond the place each sample lies, within its reach.
    std::array<int, 3> first;
    std::array<std::vector<double>, 3> beyond;
    for (int axis = 0; axis < 3; ++axis) {
      const double low = place.min[axis] - reach - grid.min[axis];
      const double high = place.max[axis] + reach - grid.min[axis];
      first[axis] = std::max(0, static_cast<int>(std::ceil(low / kStep)));
      const int last = std::min(grid.cells[axis], static_cast<int>(std::floor(high / kStep)));
      for (int k = first[axis]; k <= last; ++k) {
        const double at = grid.min[axis] + k * kStep;
        beyond[axis].push_back(std::max({place.min[axis] - at, at - place.max[axis], 0.0}));
      }
    }
    for (std::size_t z = 0; z < beyond[2].size(); ++z) {
      for (std::size_t y = 0; y < beyond[1].size(); ++y) {
        const std::size_t row =
            ((first[2] + z) * samples[1] + first[1] + y) * samples[0] + first[0];
        for (std::size_t x = 0; x < beyond[0].size(); ++x) {
          const double off = std::max({beyond[0][x], beyond[1][y], beyond[2][z]});
          const double share = std::clamp((reach - off) / kFade, 0.0, 1.0);
          depth[row + x] = std::max(depth[row + x], static_cast<float>(iso * share));
        }
      }
    }
  }
  return depth;
}

// The distances at the box's samples where the cut reaches, `outside` at the others, a few layers
// at a time.
std::vector<float> sampledField(const GridBox& grid, const FacetDistances& distances,
                                const std::vector<float>& depth, float outside) {
  const std::array<int, 3> samples{grid.cells[0] + 1, grid.cells[1] + 1, grid.cells[2] + 1};
  const int layer = samples[0] * samples[1];
  const int layers = std::max(1, kSamplesAtATime / layer);
  std::vector<float> field(depth.size(), outside);
  for (int first = 0; first < samples[2]; first += layers) {
    CFlatMesh points;
    std::vector<std::size_t> which;
    for (int z = first; z < std::min(first + layers, samples[2]); ++z) {
      for (int y = 0; y < samples[1]; ++y) {
        for (int x = 0; x < samples[0]; ++x) {
          const std::size_t sample =
              (static_cast<std::size_t>(z) * samples[1] + y) * samples[0] + x;
          if (depth[sample] <= 0) continue;
          points.addVertex(Point3f(grid.min + Vec3d(x * kStep, y * kStep, z * kStep)));
          which.push_back(sample);
        }
      }
    }
    const std::vector<double> distance = distances.of(points);
    for (std::size_t k = 0; k < which.size(); ++k)
      field[which[k]] = static_cast<float>(distance[k]);
  }
  return field;
}

// Whether the sample, beyond `iso`, would leave a sheet thinner than `kThinnest` between two
// neighbours within along an axis, the shell crossing each side where the field runs through
// `iso`.
bool leavesTooThinASheet(std::span<const float> field, std::size_t sample,
                         const std::array<std::size_t, 3>& strides, float iso) {
  const double beyond = field[sample] - iso;
  return std::ranges::any_of(strides, [&](std::size_t stride) {
    const double before = iso - field[sample - stride], after = iso - field[sample + stride];
    return before > 0 && after > 0 &&
           kStep * beyond * (1 / (beyond + before) + 1 / (beyond + after)) < kThinnest;
  });
}

// Adds the part of the cut's shell round the scan that lies in the region, closed inside its box,
// facing out. False if it has too many triangles.
bool appendShell(const CutRegion& region, const FacetDistances& distances, float iso, float outside,
                 CFlatMesh& shells) {
  const GridBox grid = onTheGrid(region.box);
  const std::array<int, 3>& cells = grid.cells;
  const std::array<int, 3> samples{cells[0] + 1, cells[1] + 1, cells[2] + 1};
  const std::vector<float> depth = cutDepths(grid, region.places, iso);
  std::vector<float> field = sampledField(grid, distances, depth, outside);
  std::size_t sample = 0;
  for (int z = 0; z < samples[2]; ++z) {
    for (int y = 0; y < samples[1]; ++y) {
      for (int x = 0; x < samples[0]; ++x, ++sample) {
        const bool onFace =
            x == 0 || y == 0 || z == 0 || x == cells[0] || y == cells[1] || z == cells[2];
        // Within `iso` of the scan where the cut reaches `depth`: within it as far as the scan's
        // distance falls short of that depth.
        field[sample] =
            onFace || depth[sample] <= 0 ? outside : field[sample] + iso - depth[sample];
      }
    }
  }
  // Where the cut reaches, each sample is judged by its neighbours as sampled, not as this rule
  // leaves them.
  const std::array<std::size_t, 3> strides{1, static_cast<std::size_t>(samples[0]),
                                           static_cast<std::size_t>(samples[0]) * samples[1]};
  std::vector<std::size_t> thin;
  for (int z = 1; z < cells[2]; ++z) {
    for (int y = 1; y < cells[1]; ++y) {
      const std::size_t row = (static_cast<std::size_t>(z) * samples[1] + y) * samples[0];
      for (std::size_t at = row + 1; at < row + cells[0]; ++at) {
        if (depth[at] > 0 && field[at] >= iso && leavesTooThinASheet(field, at, strides, iso))
          thin.push_back(at);
      }
    }
  }
  for (const std::size_t at : thin) field[at] = iso - kJustWithin;
  IsoSurfaceMesher mesher;
  const float step = static_cast<float>(kStep);
  if (!mesher.build(field, iso, cells, Vec3f(step, step, step))) return false;
  const int first = shells.getNumberOfVertices();
  for (const Point3f& v : mesher.vertices())
    shells.addVertex(Point3f(grid.min + Vec3d(Point3d(v))));
  for (const auto& [a, b, c] : mesher.triangles()) {
    shells.addPolygon({first + a, first + b, first + c});
  }
  return true;
}

}  // namespace

ClearanceCut cutBackToClearance(std::unique_ptr<CFlatMesh>& guide, const CFlatMesh& surface,
                                double clearance, const std::vector<Box3f>* within) {
  ClearanceCut cut;
  if (!guide || surface.getNumberOfPolygons() == 0) return cut;
  std::vector<FacetApproach> near = facetsNearerThan(*guide, surface, clearance - kNear, kRimZone);
  if (within) {
    std::erase_if(near, [&](const FacetApproach& facet) {
      return std::ranges::none_of(*within, [&](const Box3f& box) {
        Box3f around = box;
        around.widen(static_cast<float>(kMargin));
        return around.contains(Point3f(facet.place.at));
      });
    });
  }
  if (near.empty()) return cut;
  const std::vector<CutRegion> regions = regionsAround(*guide, near);
  double largest = 0;
  for (const CutRegion& region : regions) {
    const std::array<int, 3> cells = cellsOf(region.box);
    largest = std::max(largest, (cells[0] + 1.0) * (cells[1] + 1.0) * (cells[2] + 1.0));
  }
  if (largest > kMostSamples) {
    cut.failure = "it comes too near the scan over too wide a part of it";
    return cut;
  }
  const float iso = static_cast<float>(clearance + kBeyond);
  const float outside = static_cast<float>(clearance + kBeyond + 2 * kStep);
  const FacetDistances distances(surface, outside);
  CFlatMesh shells;
  for (const CutRegion& region : regions) {
    if (!appendShell(region, distances, iso, outside, shells)) {
      cut.failure = "the clearance's surface has too many triangles";
      return cut;
    }
  }
  if (shells.getNumberOfPolygons() == 0) return cut;
  std::string failure;
  auto trimmed =
      meshBoolean(guide.get(), &shells, kDifference, nullptr, 1.75, kKeepStrays, &failure);
  if (!trimmed || trimmed->getNumberOfPolygons() == 0) {
    cut.failure = trimmed ? "nothing was left" : failure;
    return cut;
  }
  cleanMesh(trimmed.get());
  guide = std::move(trimmed);
  cut.regions = static_cast<int>(regions.size());
  return cut;
}

namespace {

// Of the template's surface about the boxes where it seats, the place that a cut to `depth` moves
// farthest beyond where it lay, or beyond `fit` where it lay nearer.
std::optional<FoldCutOff> farthestMoved(const CFlatMesh& guide, const CFlatMesh& surface,
                                        const std::vector<Box3f>& boxes, double depth, double fit) {
  const auto about = [&](const Box3f& facet) {
    return std::ranges::any_of(boxes, [&](Box3f box) {
      box.widen(static_cast<float>(kMargin));
      return box.intersects(facet);
    });
  };
  std::vector<int> polygons;
  for (int polygon = 0; polygon < guide.getNumberOfPolygons(); ++polygon) {
    Box3f facet;
    for (const int corner : guide.getPolygonVertices(polygon))
      facet.include(guide.getVertex(corner));
    if (about(facet)) polygons.push_back(polygon);
  }
  if (polygons.empty()) return std::nullopt;
  CFlatMesh near;
  guide.copyPolygonsTo(polygons, near);
  // Farther out than twice its clearance the template does not seat on the scan.
  std::optional<FoldCutOff> farthest;
  for (const ScanApproach& place :
       placesNearerThan(near, surface, std::min(depth, 2 * fit), kSampling, kRimZone)) {
    Box3f at;
    at.include(Point3f(place.at));
    if (!about(at)) continue;
    const double off = depth + kBeyond - std::max(place.distance, fit);
    if (!farthest || off > farthest->off) farthest = FoldCutOff{place.at, off};
  }
  return farthest;
}

}  // namespace

// Each fold is cut at its own depth: cut at the deepest fold's, the template would stand off the
// scan by that much at every other fold, most of which lie on the side that fits the teeth.
std::vector<Box3f> cutFoldsBack(std::unique_ptr<CFlatMesh>& guide, const CFlatMesh& surface,
                                std::vector<FoldPlace> folds, double beyond,
                                std::vector<FoldCutOff>* movedOff, double fit, double slack) {
  std::ranges::sort(folds, {}, &FoldPlace::depth);
  std::vector<Box3f> places;
  for (std::size_t first = 0; first < folds.size();) {
    std::vector<Box3f> boxes;
    double deepest = 0;
    std::size_t end = first;
    for (; end < folds.size() && folds[end].depth <= folds[first].depth + beyond; ++end) {
      boxes.push_back(folds[end].box);
      deepest = folds[end].depth;
    }
    first = end;
    const std::optional<FoldCutOff> moved =
        movedOff && deepest + beyond + kBeyond > fit + slack
            ? farthestMoved(*guide, surface, boxes, deepest + beyond, fit)
            : std::nullopt;
    const ClearanceCut cut = cutBackToClearance(guide, surface, deepest + beyond, &boxes);
    if (cut.regions > 0 && cut.failure.empty()) {
      places.insert(places.end(), boxes.begin(), boxes.end());
      if (moved && moved->off > slack) movedOff->push_back(*moved);
    }
  }
  return places;
}
