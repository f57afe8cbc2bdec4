#include "anatomy/parting_surface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

#include "anatomy/height_field_gaps.h"

namespace {

/// The surface is looked for within this much of the thinnest flat layer: beyond the cusps of
/// either row, which reach past it, and within their crowns, which seed the rows.
constexpr double kBand = 7;
/// How near a run without tooth enamel lies on both sides where two crowns' biting surfaces bound
/// it: a pulp is bounded by dentine.
constexpr double kEnamelEdge = 0.8;
/// Peeled by this much, crowns that touch part.
constexpr double kPeel = 0.4;
/// Where two crowns' enamel caps touch, one over the other, the contact is a seam darker than
/// enamel by at least this share of the way down to tooth, no thicker than this, between caps of
/// enamel at least so thick, with tooth going on this far past it on both sides.
constexpr double kSeamDepth = 0.25;
constexpr double kSeam = 0.6;
constexpr double kSeamCap = 0.6;
constexpr double kBeyondSeam = 2;
/// How far from the teeth the surface keeps where a run without tooth allows.
constexpr double kFromTeeth = 1.0;
/// How far beyond a crown's ends its root is looked for; in how many columns at least each end
/// shows; and by how much of the way up to tooth the root's side is the brighter.
constexpr double kRootBeyond = 1;
constexpr int kRootColumns = 5;
constexpr double kRootContrast = 0.15;
/// Of the columns that hold tooth, how many show the rows apart at least.
constexpr double kPartingShare = 0.1;

int voxelsIn(double length, double spacing) {
  return std::max(1, static_cast<int>(std::lround(length / spacing)));
}

// A run of a column's layers without tooth.
struct Run {
  int from = 0, to = 0;
};

// Lengths along z, in voxels: how near enamel bounds a run between two rows, and how a seam
// between two caps shows.
struct Reach {
  explicit Reach(const VoxelGrid& grid)
      : edge(voxelsIn(kEnamelEdge, grid.spacing[2])),
        seam(voxelsIn(kSeam, grid.spacing[2])),
        cap(voxelsIn(kSeamCap, grid.spacing[2])),
        beyond(voxelsIn(kBeyondSeam, grid.spacing[2])) {}
  int edge, seam, cap, beyond;
};

class Column {
 public:
  Column(const RowsBox& box, int i, int j, const IndexRange& band)
      : m_seamDark(box.enamel - kSeamDepth * (box.enamel - box.tooth)) {
    for (int k = band.from; k <= band.to; ++k) {
      const std::int16_t value =
          box.voxels[k * box.grid.sliceVoxels() + std::size_t(j) * box.grid.size[0] + i];
      m_value.push_back(value);
      m_tooth.push_back(value >= box.tooth);
      m_enamel.push_back(value >= box.enamel);
    }
  }

  bool holdsTooth() const { return std::ranges::count(m_tooth, true) > 0; }

  // Where two crowns' enamel caps touch in the column, one over the other: a short run of layers
  // clearly darker than enamel, between two stretches of enamel, with tooth going on past them.
  // One crown's enamel is a cap over its dentine, and where a column leaves it near the crown's
  // side, no tooth lies past it; a thin edge's dentine is longer than a seam.
  std::vector<Run> seams(const Reach& reach) const {
    std::vector<Run> found;
    const int count = static_cast<int>(m_enamel.size());
    for (int k = 0; k < count;) {
      if (m_enamel[k]) {
        ++k;
        continue;
      }
      Run run{k, k};
      while (k < count && !m_enamel[k]) ++k;
      run.to = k - 1;
      if (run.to - run.from >= reach.seam) continue;
      if (!enamelAll(run.from - reach.cap, run.from - 1) ||
          !enamelAll(run.to + 1, run.to + reach.cap))
        continue;
      if (!toothAll(run.from - reach.beyond, run.to + reach.beyond)) continue;
      if (*std::min_element(m_value.begin() + run.from, m_value.begin() + run.to + 1) > m_seamDark)
        continue;
      found.push_back(run);
    }
    return found;
  }

  // The run without tooth that both rows' biting surfaces bound, if the column shows one; else a
  // seam where their caps touch, if it shows just one. Of the layers' `rows`, not where the tooth
  // on both sides is one row's, as about a crown's fissure or under the bulge of its side, nor
  // where the upper row's lies under it or the lower row's over it: in every column the lower
  // row's tooth lies below the upper row's, and a speck of dim dentine that no row holds over an
  // upper crown's edge is no lower row.
  std::optional<Run> between(const Reach& reach, const std::vector<Row>& rows) const {
    const auto parts = [&](const Run& run) {
      return rows[run.from - 1] != Row::Upper && rows[run.to + 1] != Row::Lower;
    };
    const int count = static_cast<int>(m_tooth.size());
    for (int k = 0; k < count;) {
      if (m_tooth[k]) {
        ++k;
        continue;
      }
      Run run{k, k};
      while (k < count && !m_tooth[k]) ++k;
      run.to = k - 1;
      if (run.from > 0 && run.to < count - 1 && enamelWithin(run.from - reach.edge, run.from - 1) &&
          enamelWithin(run.to + 1, run.to + reach.edge) && parts(run))
        return run;
    }
    std::vector<Run> touching = seams(reach);
    std::erase_if(touching, [&](const Run& run) { return !parts(run); });
    if (touching.size() == 1) return touching.front();
    return std::nullopt;
  }

 private:
  bool toothAll(int low, int high) const {
    if (low < 0 || high >= static_cast<int>(m_tooth.size())) return false;
    return std::all_of(m_tooth.begin() + low, m_tooth.begin() + high + 1, std::identity{});
  }

  bool enamelAll(int low, int high) const {
    if (low < 0 || high >= static_cast<int>(m_enamel.size())) return false;
    return std::all_of(m_enamel.begin() + low, m_enamel.begin() + high + 1, std::identity{});
  }

  bool enamelWithin(int low, int high) const {
    for (int k = std::max(0, low); k <= std::min(static_cast<int>(m_enamel.size()) - 1, high); ++k)
      if (m_enamel[k]) return true;
    return false;
  }

  double m_seamDark;
  std::vector<std::int16_t> m_value;
  std::vector<bool> m_tooth, m_enamel;
};

// The band's tooth, `whole` in its layers, without the seams where two crowns' caps touch: no row
// reaches the other's crown through them.
std::vector<bool> apartAtSeams(const RowsBox& box, const IndexRange& band,
                               const std::vector<bool>& whole) {
  const int nx = box.x.to - box.x.from + 1, ny = box.y.to - box.y.from + 1;
  std::vector<bool> apart = whole;
  const Reach reach(box.grid);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const Column column(box, box.x.from + i, box.y.from + j, band);
      for (const Run& run : column.seams(reach)) {
        for (int k = run.from; k <= run.to; ++k)
          apart[(static_cast<std::size_t>(k) * ny + j) * nx + i] = false;
      }
    }
  }
  return apart;
}

// The band's voxels within the box's columns, indexed layer by layer.
struct BandShape {
  BandShape(const RowsBox& box, const IndexRange& band)
      : nx(box.x.to - box.x.from + 1), ny(box.y.to - box.y.from + 1), nz(band.to - band.from + 1) {}
  std::size_t at(int i, int j, int k) const {
    return (static_cast<std::size_t>(k) * ny + j) * nx + i;
  }
  bool inside(int i, int j, int k) const {
    return i >= 0 && j >= 0 && k >= 0 && i < nx && j < ny && k < nz;
  }
  std::size_t count() const { return static_cast<std::size_t>(nx) * ny * nz; }
  int nx, ny, nz;
};

using Voxel = std::array<int, 3>;

constexpr std::array<Voxel, 6> kSteps{
    {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};

// The grey level at a voxel of the band.
std::int16_t valueAt(const RowsBox& box, const IndexRange& band, int i, int j, int k) {
  return box.voxels[(band.from + k) * box.grid.sliceVoxels() +
                    std::size_t(box.y.from + j) * box.grid.size[0] + box.x.from + i];
}

// Which of the band's voxels are tooth.
std::vector<bool> toothOf(const RowsBox& box, const IndexRange& band, const BandShape& shape) {
  std::vector<bool> whole(shape.count());
  for (int k = 0; k < shape.nz; ++k) {
    for (int j = 0; j < shape.ny; ++j) {
      for (int i = 0; i < shape.nx; ++i)
        whole[shape.at(i, j, k)] = valueAt(box, band, i, j, k) >= box.tooth;
    }
  }
  return whole;
}

// `tooth` without `peel` voxels of its surface, layer of voxels by layer.
std::vector<bool> peeled(const BandShape& shape, std::vector<bool> tooth, int peel) {
  for (int round = 0; round < peel; ++round) {
    std::vector<bool> inner = tooth;
    for (int k = 0; k < shape.nz; ++k) {
      for (int j = 0; j < shape.ny; ++j) {
        for (int i = 0; i < shape.nx; ++i) {
          if (!tooth[shape.at(i, j, k)]) continue;
          for (const auto& [di, dj, dk] : kSteps) {
            const int a = i + di, b = j + dj, c = k + dk;
            if (!shape.inside(a, b, c)) continue;
            if (!tooth[shape.at(a, b, c)]) {
              inner[shape.at(i, j, k)] = false;
              break;
            }
          }
        }
      }
    }
    tooth = std::move(inner);
  }
  return tooth;
}

// Each row's seeds: where a column's tooth runs on unbroken from the band's end, the first of it
// that the peel left, on the row's own side of the middle. A root too thin for the peel so seeds
// its crown. Labels them in `rows` and gives them in the order found.
std::vector<Voxel> seedRows(const BandShape& shape, const std::vector<bool>& apart,
                            const std::vector<bool>& tooth, int middle, std::vector<Row>& rows) {
  std::vector<Voxel> seeds;
  for (int j = 0; j < shape.ny; ++j) {
    for (int i = 0; i < shape.nx; ++i) {
      for (const auto& [from, step, row] :
           {std::tuple(0, 1, Row::Lower), std::tuple(shape.nz - 1, -1, Row::Upper)}) {
        for (int k = from; step * (middle - k) > 0 && apart[shape.at(i, j, k)]; k += step) {
          if (!tooth[shape.at(i, j, k)]) continue;
          if (rows[shape.at(i, j, k)] == Row::None) {
            rows[shape.at(i, j, k)] = row;
            seeds.push_back({i, j, k});
          }
          break;
        }
      }
    }
  }
  return seeds;
}

// A row's crowns grow from `front` toward the other row, `within` the voxels given: the lower
// row's flood never goes down, nor the upper row's up. Where crowns touch broadly, as the upper
// incisors do the lower ones over and in front of them, the other row's flood crosses the contact
// but cannot run on from there to the edges that hang beyond it.
void flood(const BandShape& shape, const std::vector<bool>& within, std::vector<Voxel> front,
           std::vector<Row>& rows) {
  for (std::size_t next = 0; next < front.size(); ++next) {
    const auto [i, j, k] = front[next];
    const int back = rows[shape.at(i, j, k)] == Row::Lower ? -1 : 1;
    for (const auto& [di, dj, dk] : kSteps) {
      if (dk == back) continue;
      const int a = i + di, b = j + dj, c = k + dk;
      if (!shape.inside(a, b, c)) continue;
      if (rows[shape.at(a, b, c)] != Row::None || !within[shape.at(a, b, c)]) continue;
      rows[shape.at(a, b, c)] = rows[shape.at(i, j, k)];
      front.push_back({a, b, c});
    }
  }
}

// The grey beyond a crown's two ends, below and above it, summed over the columns where the end
// shows, and in how many columns it does.
struct Ends {
  std::array<double, 2> sum{};
  std::array<int, 2> count{};
};

// The tooth that no row holds, connected to `start`, marked `seen`; and the grey past its ends in
// each of its columns, beyond the shell that the peel took.
std::vector<Voxel> strayCrown(const RowsBox& box, const IndexRange& band, const BandShape& shape,
                              const std::vector<bool>& whole, const std::vector<bool>& tooth,
                              const std::vector<Row>& rows, std::size_t start,
                              std::vector<bool>& seen, Ends& ends) {
  const int beyond = voxelsIn(kRootBeyond, box.grid.spacing[2]);
  const auto nx = static_cast<std::size_t>(shape.nx), ny = static_cast<std::size_t>(shape.ny);
  std::vector<Voxel> crown{{static_cast<int>(start % nx), static_cast<int>(start / nx % ny),
                            static_cast<int>(start / (nx * ny))}};
  seen[start] = true;
  for (std::size_t next = 0; next < crown.size(); ++next) {
    const auto [i, j, k] = crown[next];
    for (const int side : {0, 1}) {
      const int step = side == 0 ? -1 : 1;
      if (k + step >= 0 && k + step < shape.nz && tooth[shape.at(i, j, k + step)]) continue;
      int c = k;
      while (c + step >= 0 && c + step < shape.nz && whole[shape.at(i, j, c + step)]) c += step;
      c += step * beyond;
      if (c < 0 || c >= shape.nz || whole[shape.at(i, j, c)]) continue;
      ends.sum[side] += valueAt(box, band, i, j, c);
      ++ends.count[side];
    }
    for (const auto& [di, dj, dk] : kSteps) {
      const int a = i + di, b = j + dj, c = k + dk;
      if (!shape.inside(a, b, c)) continue;
      const std::size_t there = shape.at(a, b, c);
      if (!tooth[there] || rows[there] != Row::None || seen[there]) continue;
      seen[there] = true;
      crown.push_back({a, b, c});
    }
  }
  return crown;
}

// The row whose root a crown sits on: of what lies beyond its ends, the side that is brighter by
// far; none where neither is, or where too few columns show either end.
Row rootedIn(const RowsBox& box, const Ends& ends) {
  if (std::min(ends.count[0], ends.count[1]) < kRootColumns) return Row::None;
  const double below = ends.sum[0] / ends.count[0], above = ends.sum[1] / ends.count[1];
  const double contrast = kRootContrast * (box.tooth - std::min(below, above));
  if (below - above > contrast) return Row::Lower;
  if (above - below > contrast) return Row::Upper;
  return Row::None;
}

// A crown whose dentine and root are too dim to count as tooth, as a cone-beam CT may show them,
// stands apart from its row, touching the other one at most. It is given to the row it sits on;
// where it sits on neither, it is left to no row.
void rootStrayCrowns(const RowsBox& box, const IndexRange& band, const BandShape& shape,
                     const std::vector<bool>& whole, const std::vector<bool>& tooth,
                     std::vector<Row>& rows) {
  std::vector<bool> seen(tooth.size());
  std::vector<std::vector<Voxel>> rooted;
  for (std::size_t start = 0; start < tooth.size(); ++start) {
    if (!tooth[start] || rows[start] != Row::None || seen[start]) continue;
    Ends ends;
    std::vector<Voxel> crown = strayCrown(box, band, shape, whole, tooth, rows, start, seen, ends);
    const Row row = rootedIn(box, ends);
    if (row == Row::None) continue;
    for (const auto& [i, j, k] : crown) rows[shape.at(i, j, k)] = row;
    rooted.push_back(std::move(crown));
  }
  // In every column the lower row's tooth lies below the upper row's. A piece that the peel parted
  // from a crown, rooted in the lower row but standing over the upper row's tooth in most of its
  // columns, is that crown's, and the same the other way.
  for (const std::vector<Voxel>& crown : rooted) {
    const Row row = rows[shape.at(crown.front()[0], crown.front()[1], crown.front()[2])];
    const Row other = row == Row::Lower ? Row::Upper : Row::Lower;
    const int beyond = row == Row::Lower ? -1 : 1;
    std::vector<std::array<int, 2>> columns;
    for (const auto& [i, j, k] : crown) columns.push_back({i, j});
    std::ranges::sort(columns);
    columns.erase(std::ranges::unique(columns).begin(), columns.end());
    int over = 0;
    for (const auto& [i, j] : columns) {
      for (int k = beyond < 0 ? 0 : shape.nz - 1; k >= 0 && k < shape.nz; k -= beyond) {
        const Row there = rows[shape.at(i, j, k)];
        if (there == row) break;
        if (there == other) {
          ++over;
          break;
        }
      }
    }
    if (2 * over <= static_cast<int>(columns.size())) continue;
    for (const auto& [i, j, k] : crown) rows[shape.at(i, j, k)] = other;
  }
}

// In every column the lower row's tooth lies below the upper row's. Where one row's crowns touch
// the other's, the grown-back row may cross into the other's shell and run on along it, beyond the
// other row's tooth in that column: so the lower row climbs an upper incisor's labial edge where
// its dentine is too dim to count as tooth and the upper row, growing down only, cannot reach its
// top. In a column's run of labelled tooth, the grown-back voxels that stand so beyond the other
// row's are given to it; where both rows' grown-back voxels so stand, the fewer yield.
void orderGrownBack(const BandShape& shape, const std::vector<bool>& tooth,
                    std::vector<Row>& rows) {
  // Layer by layer first, the lowest upper voxel and the highest lower one of each column: only
  // where the one lies below the other is a column out of order.
  const std::size_t columns = static_cast<std::size_t>(shape.nx) * shape.ny;
  std::vector<int> lowestUpperOf(columns, shape.nz), highestLowerOf(columns, -1);
  for (int k = 0; k < shape.nz; ++k) {
    for (std::size_t column = 0; column < columns; ++column) {
      const Row row = rows[k * columns + column];
      if (row == Row::Upper) lowestUpperOf[column] = std::min(lowestUpperOf[column], k);
      if (row == Row::Lower) highestLowerOf[column] = k;
    }
  }
  for (int j = 0; j < shape.ny; ++j) {
    for (int i = 0; i < shape.nx; ++i) {
      const std::size_t column = static_cast<std::size_t>(j) * shape.nx + i;
      if (highestLowerOf[column] < lowestUpperOf[column]) continue;
      for (int k = 0; k < shape.nz;) {
        if (rows[shape.at(i, j, k)] == Row::None) {
          ++k;
          continue;
        }
        const int from = k;
        while (k < shape.nz && rows[shape.at(i, j, k)] != Row::None) ++k;
        // Within [from, k): the lowest upper voxel and the highest lower one.
        int lowestUpper = k, highestLower = from - 1;
        for (int c = from; c < k; ++c) {
          const Row row = rows[shape.at(i, j, c)];
          if (row == Row::Upper) lowestUpper = std::min(lowestUpper, c);
          if (row == Row::Lower) highestLower = c;
        }
        if (highestLower < lowestUpper) continue;
        int climbed = 0, sunk = 0;
        for (int c = from; c < k; ++c) {
          const std::size_t at = shape.at(i, j, c);
          if (tooth[at]) continue;
          climbed += rows[at] == Row::Lower && c > lowestUpper;
          sunk += rows[at] == Row::Upper && c < highestLower;
        }
        if (climbed == 0 && sunk == 0) continue;
        const bool up = climbed > 0 && (sunk == 0 || climbed <= sunk);
        for (int c = from; c < k; ++c) {
          const std::size_t at = shape.at(i, j, c);
          if (tooth[at]) continue;
          if (up && rows[at] == Row::Lower && c > lowestUpper) rows[at] = Row::Upper;
          if (!up && rows[at] == Row::Upper && c < highestLower) rows[at] = Row::Lower;
        }
      }
    }
  }
}

// Every voxel that a row holds, layer by layer.
std::vector<Voxel> labelled(const BandShape& shape, const std::vector<Row>& rows) {
  std::vector<Voxel> found;
  for (int k = 0; k < shape.nz; ++k) {
    for (int j = 0; j < shape.ny; ++j) {
      for (int i = 0; i < shape.nx; ++i)
        if (rows[shape.at(i, j, k)] != Row::None) found.push_back({i, j, k});
    }
  }
  return found;
}

// The band's tooth, each voxel given to a row: the lower row's from the band's lowest layer, the
// upper one's from its highest, neither past the `middle` layer. Peeled by `peel` voxels first, so
// that where two crowns touch they part, and then grown back into the thin edges that the peel
// took, as the incisors' are.
std::vector<Row> rowsOf(const RowsBox& box, const IndexRange& band, int middle, int peel) {
  const BandShape shape(box, band);
  const std::vector<bool> whole = toothOf(box, band, shape);
  const std::vector<bool> apart = apartAtSeams(box, band, whole);
  const std::vector<bool> tooth = peeled(shape, apart, peel);
  std::vector<Row> rows(tooth.size(), Row::None);
  flood(shape, tooth, seedRows(shape, apart, tooth, middle, rows), rows);
  rootStrayCrowns(box, band, shape, whole, tooth, rows);
  // What the peel took grows back from the rows' labelled voxels, each row in its own direction,
  // and in no column stands beyond the other row's tooth.
  flood(shape, apart, labelled(shape, rows), rows);
  orderGrownBack(shape, tooth, rows);
  return rows;
}

// Where both rows' biting surfaces show in a column, one over the other, the middle of the run
// between them, in the band's layers; elsewhere NaN. How many columns hold tooth and how many
// show both rows.
struct Shown {
  int toothy = 0, between = 0;
};

Shown betweenRows(const RowsBox& box, const IndexRange& band, const std::vector<Row>& owner,
                  HeightField& field) {
  const Reach reach(box.grid);
  const std::size_t columns = field.heights.size();
  std::vector<Row> rows(band.to - band.from + 1);
  Shown shown;
  for (int j = 0; j < field.rows; ++j) {
    for (int i = 0; i < field.columns; ++i) {
      const Column column(box, box.x.from + i, box.y.from + j, band);
      if (!column.holdsTooth()) continue;
      ++shown.toothy;
      const std::size_t at = static_cast<std::size_t>(j) * field.columns + i;
      for (std::size_t k = 0; k < rows.size(); ++k) rows[k] = owner[k * columns + at];
      const auto run = column.between(reach, rows);
      if (!run) continue;
      field.heights[static_cast<std::size_t>(j) * field.columns + i] = (run->from + run->to) / 2.0;
      ++shown.between;
    }
  }
  return shown;
}

// In a column that shows one row's teeth alone, the surface keeps `margin` clear of them; of which
// row they are, the crowns they belong to tell. Turns the heights from the band's layers into the
// CT's z, and gives how many columns the surface cuts tooth in.
int keepClear(const RowsBox& box, const IndexRange& band, const std::vector<Row>& owner,
              const std::vector<bool>& between, double margin, HeightField& field) {
  const std::size_t columns = field.heights.size();
  int cut = 0;
  for (std::size_t column = 0; column < columns; ++column) {
    double lowerTop = -1e9, upperBottom = 1e9;
    for (int k = 0; k <= band.to - band.from; ++k) {
      const Row row = owner[k * columns + column];
      if (row == Row::Lower) lowerTop = k;
      if (row == Row::Upper) upperBottom = std::min<double>(upperBottom, k);
    }
    double& height = field.heights[column];
    if (!between[column]) {
      if (upperBottom >= 1e9) height = std::max(height, lowerTop + margin);
      if (lowerTop <= -1e9) height = std::min(height, upperBottom - margin);
    }
    // Where the rows' tooth meets in the column with no clear voxel between, the surface cuts it
    // wherever it passes: crowns merged into one another are no rows apart.
    cut += height > upperBottom - 1 || height < lowerTop + 1;
    height = box.grid.origin[2] + (band.from + height) * box.grid.spacing[2];
  }
  return cut;
}

}  // namespace

ToothRows toothRows(const RowsBox& box, const Layer& thinnest) {
  const VoxelGrid& grid = box.grid;
  const int reach = voxelsIn(kBand, grid.spacing[2]);
  const IndexRange band{std::max(0, thinnest.k - reach),
                        std::min(grid.size[2] - 1, thinnest.k + reach)};
  return {band, rowsOf(box, band, thinnest.k - band.from, voxelsIn(kPeel, grid.spacing[0]))};
}

std::optional<HeightField> partingSurface(const RowsBox& box, const Layer& thinnest,
                                          double mostShare) {
  const VoxelGrid& grid = box.grid;
  HeightField field;
  field.step = grid.spacing[0];
  field.columns = box.x.to - box.x.from + 1;
  field.rows = box.y.to - box.y.from + 1;
  field.x = grid.origin[0] + box.x.from * grid.spacing[0];
  field.y = grid.origin[1] + box.y.from * grid.spacing[1];
  field.heights.assign(static_cast<std::size_t>(field.columns) * field.rows, std::nan(""));
  // Only where both rows' biting surfaces show, one over the other, are there two rows; there the
  // surface passes between them, and elsewhere it follows them.
  const auto [band, owner] = toothRows(box, thinnest);
  const Shown shown = betweenRows(box, band, owner, field);
  if (shown.toothy == 0 || shown.between < kPartingShare * shown.toothy) return std::nullopt;
  std::vector<bool> between(field.heights.size());
  for (std::size_t i = 0; i < between.size(); ++i) between[i] = !std::isnan(field.heights[i]);
  fillGaps(field);
  for (double& height : field.heights) {
    if (std::isnan(height)) height = thinnest.k - band.from;
  }
  const int cut =
      keepClear(box, band, owner, between, voxelsIn(kFromTeeth, grid.spacing[2]), field);
  // As a flat split may, the surface cuts less than so much of the thinner row's tooth.
  if (cut > mostShare * thinnest.rows) return std::nullopt;
  return onSquareColumns(std::move(field), grid.spacing[0], grid.spacing[1]);
}
