/*
 * Stores drawing calls in separate lists for a test to inspect afterwards. `begin` notes where a
 * primitive's vertices start, and `vertexCount` derives its length from the next start; the order
 * between colours and vertices is not kept.
 */
#pragma once

#include <array>
#include <vector>

#include "kernel/base/canvas.h"

namespace test {

/// Keeps what is drawn and the colours that are set.
class RecordingCanvas : public Canvas {
 public:
  struct Material {
    Side side;
    Colour colour;
  };
  std::vector<Primitive> primitives;
  std::vector<Point3d> vertices;
  std::vector<Colour> colours;
  std::vector<Material> materials;
  std::vector<std::size_t> starts;  ///< Where in `vertices` each primitive begins.
  std::vector<double> pointSizes;
  std::size_t normals = 0;
  /// What `modelToClip` answers.
  std::array<double, 16> matrix{};

  void begin(Primitive primitive) override {
    primitives.push_back(primitive);
    starts.push_back(vertices.size());
  }
  /// The number of vertices of primitive k.
  std::size_t vertexCount(std::size_t k) const {
    // k must be below `starts.size()`. With starts {0, 3} and 5 vertices, primitive 0 has 3 and
    // the last one, which runs to the end of the list, has 2.
    return (k + 1 < starts.size() ? starts[k + 1] : vertices.size()) - starts[k];
  }
  // Nothing to note, as a primitive's range ends where the next begins.
  void end() override {}
  void setColour(const Colour& colour) override { colours.push_back(colour); }
  void setMaterial(Side side, const Colour& colour) override {
    materials.push_back({side, colour});
  }
  void setLighting(bool) override {}
  void setDepthTest(bool) override {}
  void setPointSize(double size) override { pointSizes.push_back(size); }
  void setLineWidth(double) override {}
  void pushState() override {}
  void popState() override {}
  std::array<double, 16> modelToClip() const override { return matrix; }

 protected:
  void addVertex(const Point3d& position) override { vertices.push_back(position); }
  void setNormal(const Vec3d&) override { ++normals; }
};

}  // namespace test
