#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

/// What the rays of the last casts in full took for their samples, at as many zooms as
/// `kPricedZooms`, by their samples from the least. A cast's time does not follow its rays'
/// samples alone: zoomed far out, the CT a few rays of the count wide, the count is coarse, and
/// the cast costs more than its samples tell, its few rays cast by few of the renderer's
/// threads. Priced by such a cast alone, at 16 ms for 215 samples, the view zoomed back in to
/// 12,274 samples was estimated at 0.9 s for a cast of 0.2 s.
class ZoomPrices {
 public:
  /// A window's size in pixels.
  using Size = std::array<int, 2>;

  /// What the rays of a cast in full whose rays take `samples` in a window of `size` take, by the
  /// casts priced at that size: between two of them as they lie, beyond them as the nearest in
  /// proportion; none before the first.
  std::optional<double> pricedRaysMs(double samples, const Size& size) const;
  /// The rays of a cast in full took `raysMs` for `samples` in a window of `size`: its zoom is
  /// priced by it.
  void price(double samples, const Size& size, double raysMs);
  /// Forgets every zoom priced.
  void clear() { m_priced.clear(); }

 private:
  struct Priced {
    double samples = 0;
    /// The samples of a window of another size are counted on rays of another spacing.
    Size size{};
    double raysMs = 0;
    /// When it was priced, counted in casts: the least recent gives way to a new zoom.
    int pricedAt = 0;
  };
  static constexpr std::size_t kPricedZooms = 8;
  /// A cast whose rays took less prices no zoom: on a clock of whole milliseconds its time tells
  /// next to nothing of its samples' cost.
  static constexpr double kLeastPricedMs = 2;
  /// How many times dearer or cheaper than priced a cast in full is where its zoom's price no
  /// longer holds: far beyond the few per cent that the casts of the same view differ by.
  static constexpr double kPriceDrift = 1.5;

  std::vector<Priced> m_priced;
  int m_pricings = 0;
};
