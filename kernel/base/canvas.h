#pragma once

#include <array>

#include "kernel/base/vertex.h"

/// Channels in [0, 1].
struct Colour {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 1;

  bool operator==(const Colour&) const = default;
};

/// What the kernel draws its geometry on, primitive by primitive. Colour, normal and the other
/// settings hold until they are set again.
class Canvas {
 public:
  enum class Primitive { Points, Lines, LineStrip, LineLoop, Triangles, Quads, Polygon };
  enum class Side { Front, Back, Both };

  virtual ~Canvas() = default;

  /// The vertices up to `end` form primitives of this kind. Batches do not nest.
  virtual void begin(Primitive primitive) = 0;
  virtual void end() = 0;
  void vertex(const Point3d& position) { addVertex(position); }
  void vertex(const Point3f& position) { addVertex(Point3d(position)); }
  void normal(const Vec3d& direction) { setNormal(direction); }
  void normal(const Vec3f& direction) { setNormal(Vec3d(direction)); }

  /// The colour of what is drawn without lighting.
  virtual void setColour(const Colour& colour) = 0;
  /// The diffuse colour of what is drawn with lighting.
  virtual void setMaterial(Side side, const Colour& colour) = 0;
  virtual void setLighting(bool on) = 0;
  virtual void setDepthTest(bool on) = 0;
  /// In pixels.
  virtual void setPointSize(double size) = 0;
  virtual void setLineWidth(double width) = 0;

  /// Saves and restores all settings; `CanvasStateGuard` pairs the two.
  virtual void pushState() = 0;
  virtual void popState() = 0;

  /// The row-major matrix from model to clip coordinates, in which the view spans -1 to 1.
  /// Markers take their size and orientation from it.
  virtual std::array<double, 16> modelToClip() const = 0;

 protected:
  virtual void addVertex(const Point3d& position) = 0;
  virtual void setNormal(const Vec3d& direction) = 0;
};

/// Restores the canvas's settings when it goes.
class CanvasStateGuard {
 public:
  explicit CanvasStateGuard(Canvas& canvas) : m_canvas(canvas) { m_canvas.pushState(); }
  ~CanvasStateGuard() { m_canvas.popState(); }
  CanvasStateGuard(const CanvasStateGuard&) = delete;
  CanvasStateGuard& operator=(const CanvasStateGuard&) = delete;

 private:
  Canvas& m_canvas;
};
