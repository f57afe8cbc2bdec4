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

  void begin(Primitive primitive) override { primitives.push_back(primitive); }
  void end() override {}
  void setColour(const Colour& colour) override { colours.push_back(colour); }
  void setMaterial(Side side, const Colour& colour) override {
    materials.push_back({side, colour});
  }
  void setLighting(bool) override {}
  void setDepthTest(bool) override {}
  void setPointSize(double) override {}
  void setLineWidth(double) override {}
  void pushState() override {}
  void popState() override {}
  std::array<double, 16> modelToClip() const override { return {}; }

 protected:
  void addVertex(const Point3d& position) override { vertices.push_back(position); }
  void setNormal(const Vec3d&) override {}
};

}  // namespace test
