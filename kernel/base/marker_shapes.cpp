/*
 * Draws marker symbols as short runs of canvas vertices. `drawShape` checks the number, takes size
 * and screen directions from the given frame or from the canvas, sets a colour if one applies, and
 * then picks the outline. Most outlines are built from the scaled screen vectors `r` and `u` and
 * so face the viewer; the axis squares, circle and sphere are laid out along the model's axes
 * instead.
 */
#include "kernel/base/marker_shapes.h"

#include <cmath>
#include <numbers>

#include "kernel/base/log.h"

namespace {

void strip(Canvas& canvas, Canvas::Primitive primitive, std::initializer_list<Point3d> points) {
  canvas.begin(primitive);
  for (const Point3d& point : points) canvas.vertex(point);
  canvas.end();
}

struct ShapeColour {
  int shape;
  Colour colour;
};

// Shapes 6 and 8 have no entry, so the search in `drawShape` leaves the present colour alone for
// them.
constexpr ShapeColour kShapeColours[] = {
    {0, {1, 0, 0}},          {1, {0.1f, 0.1f, 0.9f}}, {2, {0.2f, 0.8f, 0}}, {3, {0.8f, 0, 0.7f}},
    {4, {0.9f, 0.1f, 0.1f}}, {5, {0.6f, 0.6f, 0.6f}}, {7, {1, 0.6f, 0.6f}}};

/// Three squares of half side `s`, one in each plane through the centre.
void drawAxisSquares(Canvas& canvas, const Point3d& c, double s) {
  const auto at = [&](double x, double y, double z) { return c + Vec3d(x, y, z) * s; };
  strip(canvas, Canvas::Primitive::LineLoop,
        {at(-1, -1, 0), at(1, -1, 0), at(1, 1, 0), at(-1, 1, 0)});
  strip(canvas, Canvas::Primitive::LineLoop,
        {at(0, -1, -1), at(0, 1, -1), at(0, 1, 1), at(0, -1, 1)});
  strip(canvas, Canvas::Primitive::LineLoop,
        {at(-1, 0, -1), at(1, 0, -1), at(1, 0, 1), at(-1, 0, 1)});
}

void drawCircle(Canvas& canvas, const Point3d& c, double radius) {
  canvas.begin(Canvas::Primitive::LineStrip);
  for (int i = 0; i <= 10; ++i) {
    // Eleven points make ten chords of 36 degrees; `i % 10` gives the last the very coordinates of
    // the first, so the strip closes without a rounding gap.
    const double t = i % 10 * 2 * std::numbers::pi / 10;
    canvas.vertex(c + Vec3d(radius * std::cos(t), radius * std::sin(t), 0));
  }
  canvas.end();
}

}  // namespace

void drawSphere(Canvas& canvas, const Point3d& centre, double radius, int slices, int stacks) {
  const auto direction = [&](int slice, int stack) {
    const double theta = std::numbers::pi * stack / stacks;
    // The remainder brings the last slice back to angle 0 exactly, so no seam opens where the
    // sphere closes.
    const double phi = 2 * std::numbers::pi * (slice % slices) / slices;
    return Vec3d(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
  };
  canvas.begin(Canvas::Primitive::Triangles);
  for (int stack = 0; stack < stacks; ++stack) {
    for (int slice = 0; slice < slices; ++slice) {
      const Vec3d corners[4] = {direction(slice, stack), direction(slice + 1, stack),
                                direction(slice + 1, stack + 1), direction(slice, stack + 1)};
      // Each quad is split along its diagonal from corner 0 to 2. At the poles two corners
      // coincide and one of the triangles has no area. With 3 slices and 3 stacks this sends 9 × 6
      // = 54 vertices.
      for (const int k : {0, 1, 2, 0, 2, 3}) {
        // The corner is a unit direction from the centre, so it serves as the normal for any
        // radius.
        canvas.normal(corners[k]);
        canvas.vertex(centre + corners[k] * radius);
      }
    }
  }
  canvas.end();
}

void drawShape(Canvas& canvas, const Point3d& c, int shape, bool setColour,
               const CMarkerDrawingState* frame, double scale) {
  if (shape < 0 || shape > 8) {
    logfile::diagnostics() << "undefined shape=" << shape << '\n';
    return;
  }
  // Without a frame each call inverts the view matrix anew; a caller with many markers in one view
  // can share a single frame.
  const CMarkerDrawingState own = frame ? *frame : CMarkerDrawingState(canvas);
  const double s = own.size * scale;
  const Vec3d r = own.right * s;
  const Vec3d u = own.up * s;
  for (const ShapeColour& entry : kShapeColours) {
    if (entry.shape == shape && (setColour || shape == 5)) canvas.setColour(entry.colour);
  }
  switch (shape) {
    case 0:
      strip(canvas, Canvas::Primitive::LineStrip, {c - r, c + r});
      strip(canvas, Canvas::Primitive::LineStrip, {c - u, c + u});
      break;
    case 1:
      strip(canvas, Canvas::Primitive::LineStrip, {c - r - u, c + r + u});
      strip(canvas, Canvas::Primitive::LineStrip, {c - r + u, c + r - u});
      break;
    case 2:
      strip(canvas, Canvas::Primitive::LineLoop, {c + r + u, c - r + u, c - r - u, c + r - u});
      break;
    case 3:
      // With `s` = 3.4 the base lies 1.7 above the centre, 6.8 wide, and the tip 2 below it.
      strip(canvas, Canvas::Primitive::LineLoop, {c + r + u * 0.5, c - r + u * 0.5, c - u / 1.7});
      break;
    case 4:
      strip(canvas, Canvas::Primitive::LineLoop, {c + r - u * 0.5, c - r - u * 0.5, c + u / 1.7});
      break;
    case 5:
      drawSphere(canvas, c, 0.75 * s, 3, 3);
      break;
    case 6: {
      // The braces end the guard's life with this case, right after the point is drawn.
      const CanvasStateGuard guard(canvas);
      canvas.setPointSize(3);
      strip(canvas, Canvas::Primitive::Points, {c});
      break;
    }
    case 7:
      drawAxisSquares(canvas, c, 2 * s);
      break;
    default:
      drawCircle(canvas, c, 0.6 * s);  // 1/500 of the view's width
  }
}
