/*
 * Turns a grid of samples into a triangle surface with marching cubes. The table of the 256 cube
 * cases is derived at run time: the outline of the surface is traced over the cube's faces and
 * each closed loop is cut into a fan. A sweep then goes up the grid, placing vertices on the
 * crossed edges of a layer before the cubes below it look them up, so that neighbouring cubes
 * share them. Normals are summed from the finished triangles at the end.
 */
#include "kernel/mesh/tools/marching_cubes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "kernel/mesh/geometry/triangle.h"

namespace {

constexpr std::size_t kTriangleLimit = std::size_t{1} << 24;

// Corner c of a cube lies at (c & 1, c >> 1 & 1, c >> 2). An edge is named 3 * lower corner + axis.
using CubeTriangles = std::vector<std::array<int, 3>>;
// The highest name is 3 * 7 + 2 = 23. Half of the names stand for no edge, since a lower corner
// has a zero bit on the edge's axis.
constexpr int kEdgeNames = 24;

// Counter-clockwise seen from outside the cube.
constexpr int kFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                              {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

// The two corners differ in one bit, 1, 2 or 4, which halves to the axis 0, 1 or 2. Corners 1 and
// 3 give 3 * 1 + 1 = 4, the edge along y from corner 1.
int sideOfFace(const int (&face)[4], int side) {
  const int a = face[side % 4];
  const int b = face[(side + 1) % 4];
  return 3 * std::min(a, b) + (a ^ b) / 2;
}

// Meant for two different edges: an edge paired with itself is counted once in a face and gives
// false.
bool shareFace(int edgeA, int edgeB) {
  return std::ranges::any_of(kFaces, [&](const auto& face) {
    int found = 0;
    for (int side = 0; side < 4; ++side) {
      found += sideOfFace(face, side) == edgeA || sideOfFace(face, side) == edgeB;
    }
    return found == 2;
  });
}

// For each crossed edge, the next one along the surface's outline on the cube. Each run of inside
// corners of a face is cut off by itself, a rule on which the two cubes at that face agree.
std::array<int, kEdgeNames> traceOutline(int insideCorners) {
  std::array<int, kEdgeNames> next;
  next.fill(-1);
  for (const auto& face : kFaces) {
    const auto isInside = [&](int k) { return (insideCorners >> face[k % 4] & 1) != 0; };
    for (int entry = 0; entry < 4; ++entry) {
      // Starts a run where the face's outline steps from an outside corner to an inside one. With
      // corner 0 alone inside, three faces have such a step and yield 0 to 1, 1 to 2 and 2 to 0, a
      // single triangle.
      if (isInside(entry) || !isInside(entry + 1)) continue;
      // May run past 3, as both the corner test and sideOfFace wrap around. It stops at the latest
      // at the outside corner where the run was entered.
      int exit = entry + 1;
      while (isInside(exit + 1)) ++exit;
      next[sideOfFace(face, entry)] = sideOfFace(face, exit);
    }
  }
  return next;
}

// The apex is chosen so that no diagonal lies in a face, where the neighbouring cube might use it
// too.
void appendFan(std::vector<int> loop, CubeTriangles& triangles) {
  for (std::size_t turn = 0; turn < loop.size(); ++turn) {
    const auto facesApex = [&](int edge) { return shareFace(loop[0], edge); };
    // The first and last neighbours of the apex are left out, because the lines to them belong to
    // the outline and lie in a face anyway. A loop of three leaves nothing to test and is taken as
    // it is.
    if (std::none_of(loop.begin() + 2, loop.end() - 1, facesApex)) break;
    std::ranges::rotate(loop, loop.begin() + 1);
  }
  for (std::size_t k = 2; k < loop.size(); ++k)
    triangles.push_back({loop[0], loop[k - 1], loop[k]});
}

const std::array<CubeTriangles, 256>& triangleTable() {
  // Built on the first call and shared from then on; the language makes this initialisation safe
  // for concurrent first callers.
  static const auto table = [] {
    std::array<CubeTriangles, 256> cases;
    for (int insideCorners = 0; insideCorners < 256; ++insideCorners) {
      auto next = traceOutline(insideCorners);
      for (int first = 0; first < kEdgeNames; ++first) {
        std::vector<int> loop;
        // Erases the links while following them, so the walk ends on coming back to its start and
        // no loop is collected twice. A case can hold several separate loops.
        for (int edge = first; next[edge] >= 0; edge = std::exchange(next[edge], -1)) {
          loop.push_back(edge);
        }
        if (!loop.empty()) appendFan(std::move(loop), cases[insideCorners]);
      }
    }
    return cases;
  }();
  return table;
}

// Works through the grid a layer at a time, remembering the vertices of two layers of edges.
class LayerSweep {
 public:
  LayerSweep(std::span<const float> field, float isoLevel, const std::array<int, 3>& cells)
      : m_field(field),
        m_isoLevel(isoLevel),
        m_cells(cells),
        m_strides{1, cells[0] + std::size_t{1}, (cells[0] + std::size_t{1}) * (cells[1] + 1)} {
    // One slot for each of the three edges that start at a sample and go up an axis. Slots of
    // uncrossed edges are not reset and may hold an index from an earlier layer, but the cube
    // table names crossed edges only.
    for (auto& layer : m_vertexOfEdge) layer.resize(3 * m_strides[2]);
  }

  // Call with z rising by one: layers share storage by the parity of z, so layer 2 overwrites
  // layer 0.
  void addVertices(int z, const Vec3f& cellLengths, std::vector<Point3f>& vertices) {
    for (std::size_t inLayer = 0; inLayer < m_strides[2]; ++inLayer) {
      const std::array<int, 3> at{static_cast<int>(inLayer % m_strides[1]),
                                  static_cast<int>(inLayer / m_strides[1]), z};
      const std::size_t sample = inLayer + z * m_strides[2];
      for (int axis = 0; axis < 3; ++axis) {
        const std::size_t neighbour = sample + m_strides[axis];
        // The border test comes first, since past the last sample of an axis the neighbour would
        // be a sample of another row or outside the field.
        if (at[axis] == m_cells[axis] || isInside(sample) == isInside(neighbour)) continue;
        // Linear interpolation: samples 1 and 3 at level 1.5 put the vertex at a quarter of the
        // edge. NaN or infinite samples can make this no finite number, and the vertex then goes
        // to the middle.
        const float t = (m_isoLevel - m_field[sample]) / (m_field[neighbour] - m_field[sample]);
        m_vertexOfEdge[z & 1][3 * inLayer + axis] = static_cast<int>(vertices.size());
        auto& vertex = vertices.emplace_back();
        for (int k = 0; k < 3; ++k) {
          const float along = k != axis ? 0 : std::isfinite(t) ? t : 0.5f;
          vertex[k] = (static_cast<float>(at[k]) + along) * cellLengths[k];
        }
      }
    }
  }

  // Needs the vertices of the layers z and z + 1.
  void addTriangles(int y, int z, std::vector<std::array<int, 3>>& triangles) const {
    const auto& table = triangleTable();
    for (int x = 0; x < m_cells[0]; ++x) {
      const auto inLayer = [&](int corner) {
        return x + (corner & 1) + (y + (corner >> 1 & 1)) * m_strides[1];
      };
      int insideCorners = 0;
      for (int corner = 0; corner < 8; ++corner) {
        insideCorners |= isInside(inLayer(corner) + (z + (corner >> 2)) * m_strides[2]) << corner;
      }
      // Copied on purpose, because the edge names are replaced by vertex indices in place and the
      // table has to stay as it is.
      for (auto triangle : table[insideCorners]) {
        for (int& edge : triangle) {
          const int corner = edge / 3;
          edge = m_vertexOfEdge[(z + (corner >> 2)) & 1][3 * inLayer(corner) + edge % 3];
        }
        triangles.push_back(triangle);
      }
    }
  }

 private:
  // A sample equal to the level is outside, and so is NaN, for which the comparison fails.
  bool isInside(std::size_t sample) const { return m_field[sample] < m_isoLevel; }

  std::span<const float> m_field;
  float m_isoLevel;
  std::array<int, 3> m_cells;
  // How far apart neighbours along x, y and z are in the field; the last is also the number of
  // samples in a layer.
  std::array<std::size_t, 3> m_strides;
  std::array<std::vector<int>, 2> m_vertexOfEdge;
};

}  // namespace

bool IsoSurfaceMesher::build(std::span<const float> field, float isoLevel,
                             const std::array<int, 3>& cells, const Vec3f& cellLengths,
                             const std::atomic<bool>* stop) {
  clear();
  // Counted in double, where the product of large cell counts cannot overflow as it would in int.
  const double samples = (cells[0] + 1.0) * (cells[1] + 1.0) * (cells[2] + 1.0);
  if (std::ranges::min(cells) < 1 || static_cast<double>(field.size()) < samples) return false;

  LayerSweep sweep(field, isoLevel, cells);
  sweep.addVertices(0, cellLengths, m_vertices);
  for (int z = 0; z < cells[2]; ++z) {
    // The cubes between z and z + 1 need both layers; the lower one is left from the previous
    // round.
    sweep.addVertices(z + 1, cellLengths, m_vertices);
    for (int y = 0; y < cells[1]; ++y) {
      sweep.addTriangles(y, z, m_triangles);
      // Checked once per row of cubes, so the list can pass the limit by part of a row before
      // everything is discarded.
      if ((stop && *stop) || m_triangles.size() > kTriangleLimit) {
        clear();
        return false;
      }
    }
  }
  computeNormals();
  m_valid = true;
  return true;
}

void IsoSurfaceMesher::clear() { *this = {}; }

void IsoSurfaceMesher::computeNormals() {
  m_normals.assign(m_vertices.size(), {});
  for (const auto& [a, b, c] : m_triangles) {
    // The last two corners are swapped to reverse the outward winding, which makes the vector
    // point to the lower values inside.
    const Vec3f inward = triangleNormal(m_vertices[a], m_vertices[c], m_vertices[b]);
    for (const int vertex : {a, b, c}) m_normals[vertex] += inward;
  }
  for (Vec3f& normal : m_normals) normal.normalize();
}
