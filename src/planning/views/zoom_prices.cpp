#include "planning/views/zoom_prices.h"

#include <algorithm>
#include <cmath>

std::optional<double> ZoomPrices::pricedRaysMs(double samples, const Size& size) const {
  const Priced* below = nullptr;
  const Priced* above = nullptr;
  for (const Priced& priced : m_priced) {
    if (priced.size != size) continue;
    if (priced.samples < samples) {
      below = &priced;
    } else if (!above) {
      above = &priced;
    }
  }
  if (!below && !above) return std::nullopt;
  if (!below || !above) {
    const Priced& nearest = below ? *below : *above;
    return nearest.raysMs * samples / nearest.samples;
  }
  return below->raysMs + (above->raysMs - below->raysMs) * (samples - below->samples) /
                             (above->samples - below->samples);
}

void ZoomPrices::price(double samples, const Size& size, double raysMs) {
  if (samples <= 0 || raysMs < kLeastPricedMs) return;
  ++m_pricings;
  // A cast far dearer or cheaper than the zooms priced say tells of a change that they do not
  // follow, as of the CT's colours, its shading or a busier machine: the zooms are priced afresh
  // from it. Beyond them, in proportion to the nearest, a cast with more samples is cheaper than
  // priced, one with fewer dearer, as the casts zoomed far out are: only the other way tells.
  // Whatever the zoom, rays with more samples take no less: a cast dearer than a zoom with more
  // samples, or cheaper than one with fewer, tells of the change too. Beyond the zooms priced its
  // own price does not, and a dearer cast zoomed further out left the prices before the change,
  // by which the view zoomed back in was estimated at a third of its cast.
  if (const std::optional<double> priced = pricedRaysMs(samples, size)) {
    bool fewer = true, more = true, unordered = false;
    for (const Priced& each : m_priced) {
      if (each.size != size) continue;
      fewer = fewer && samples < each.samples;
      more = more && samples > each.samples;
      unordered = unordered || (samples < each.samples && raysMs > each.raysMs * kPriceDrift) ||
                  (samples > each.samples && raysMs * kPriceDrift < each.raysMs);
    }
    if (unordered || (!fewer && raysMs > *priced * kPriceDrift) ||
        (!more && raysMs * kPriceDrift < *priced))
      std::erase_if(m_priced, [&](const Priced& each) { return each.size == size; });
  }
  // A zoom within a few per cent of one priced at the size is the same zoom: priced again.
  const auto same = std::ranges::find_if(m_priced, [&](const Priced& priced) {
    return priced.size == size && std::abs(priced.samples - samples) <= samples / 50;
  });
  if (same != m_priced.end()) m_priced.erase(same);
  if (m_priced.size() == kPricedZooms)
    m_priced.erase(std::ranges::min_element(m_priced, {}, &Priced::pricedAt));
  m_priced.insert(std::ranges::upper_bound(m_priced, samples, {}, &Priced::samples),
                  {samples, size, raysMs, m_pricings});
}
