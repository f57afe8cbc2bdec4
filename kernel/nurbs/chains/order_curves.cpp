/*
 * Builds a chain greedily from curve 0: each round attaches the free curve with an end nearest to
 * either end of the chain, until none is within the tolerance. Curves left over are missing from
 * the result. A chain that closes is then rotated to begin with curve 0.
 */
#include "kernel/nurbs/chains/order_curves.h"

#include <numeric>

#include "kernel/nurbs/facetting/arc_length.h"

namespace {

class Chain {
 public:
  explicit Chain(std::span<const CParametricGeometry* const> curves) {
    for (const CParametricGeometry* curve : curves) {
      m_ends.push_back({curve->getStartPoint(), curve->getEndPoint()});
    }
  }

  struct Attachment {
    ChainLink link{};
    bool inFront = false;
    double gap = std::numeric_limits<double>::infinity();
  };

  Attachment nearestOf(const std::vector<int>& pool) const {
    Attachment best;
    for (const int index : pool) {
      for (const bool byItsEnd : {false, true}) {
        for (const bool inFront : {false, true}) {
          const double gap = distanceBetween(m_ends[index][byItsEnd], inFront ? front() : back());
          // Attached behind by its start or in front by its end, a curve runs forwards; otherwise
          // it is reversed. An empty pool leaves the gap infinite, which ends the caller's loop.
          if (gap < best.gap) best = {{index, byItsEnd != inFront}, inFront, gap};
        }
      }
    }
    return best;
  }

  const Vector& front() const { return m_ends[links.front().index][links.front().reversed]; }
  const Vector& back() const { return m_ends[links.back().index][!links.back().reversed]; }

  std::vector<ChainLink> links{{0, false}};

 private:
  std::vector<std::array<Vector, 2>> m_ends;
};

}  // namespace

std::vector<ChainLink> orderCurves(std::span<const CParametricGeometry* const> curves,
                                   double tolerance) {
  if (curves.empty()) return {};
  Chain chain(curves);
  std::vector<ChainLink>& links = chain.links;
  std::vector<int> pool(curves.size() - 1);
  std::iota(pool.begin(), pool.end(), 1);
  for (auto next = chain.nearestOf(pool); next.gap < tolerance; next = chain.nearestOf(pool)) {
    links.insert(next.inFront ? links.begin() : links.end(), next.link);
    std::erase(pool, next.link.index);
  }
  if (links.front().index == 0) return links;

  double length = 0;
  for (const ChainLink& link : links) length += approximateArcLength(*curves[link.index], 5, false);
  // A closed loop may begin anywhere: links 3, 1, 0, 2 become 0, 2, 3, 1. An open chain keeps its
  // order.
  if (distanceBetween(chain.front(), chain.back()) < 0.005 * length) {
    std::ranges::rotate(links, std::ranges::find(links, 0, &ChainLink::index));
  }
  return links;
}
