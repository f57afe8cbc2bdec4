#pragma once

#include <functional>
#include <vector>

#include "kernel/base/canvas.h"

/// Keeps what is drawn on it, to draw it again on another canvas. Its own matrix is the identity:
/// what asks for the view while recording, such as a marker, gets none.
class CanvasRecording : public Canvas {
 public:
  /// Draws everything recorded so far, in order.
  void replay(Canvas& target) const;
  bool empty() const { return m_calls.empty(); }
  void clear() { m_calls.clear(); }

  void begin(Primitive primitive) override;
  void end() override;
  void setColour(const Colour& colour) override;
  void setMaterial(Side side, const Colour& colour) override;
  void setLighting(bool on) override;
  void setDepthTest(bool on) override;
  void setPointSize(double size) override;
  void setLineWidth(double width) override;
  void pushState() override;
  void popState() override;
  std::array<double, 16> modelToClip() const override;

 protected:
  void addVertex(const Point3d& position) override;
  void setNormal(const Vec3d& direction) override;

 private:
  std::vector<std::function<void(Canvas&)>> m_calls;
};
