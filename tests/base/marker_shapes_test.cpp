/*
 * Draws markers onto a canvas that records primitives, vertices and colours, and compares the
 * recording with what each shape number should produce. A marker takes its size and directions
 * from the canvas matrix unless the caller passes a frame, so the view is chosen to make lengths
 * easy to read. The last test takes another route: it sends sample values through a Python script
 * that defines both colour scales, and compares its printed colours with those computed here.
 */
#include "kernel/base/marker_shapes.h"

#include <gmock/gmock.h>

#include <sstream>

#include "kernel/base/colour_scale.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/python.h"
#include "tests/support/recording_canvas.h"

namespace {

using Primitive = Canvas::Primitive;

/// A view 300 wide, so that a marker's size is 1, looking down -z.
test::RecordingCanvas viewCanvas() {
  test::RecordingCanvas canvas;
  // The size is 2 / 300 divided by the zoom, so a zoom of 2 / 300 makes it 1 and the extents below
  // can be read as multiples of the marker size.
  canvas.matrix = {2.0 / 300, 0, 0, 0, 0, 2.0 / 300, 0, 0, 0, 0, -0.01, 0, 0, 0, 0, 1};
  return canvas;
}

struct ShapeCase {
  int shape;
  std::vector<Primitive> primitives;
  std::vector<std::size_t> vertexCounts;
  // Empty for a shape that sets no colour even when asked to.
  std::optional<Colour> colour;
  double extent;  ///< The largest distance of a vertex from the centre.
};

TEST(NetDrawables, DrawsTheNineMarkerShapes) {
  // The extents follow from the outlines: arms of length 1 reach 1, a corner at (1, 1) reaches the
  // root of 2, a triangle's corner at 1 and 0.5 from the centre reaches the root of 1.25, and the
  // largest of the three nested squares, with half sides of 2, reaches twice the root of 2. The
  // circle has a radius of 0.6, and its 11 vertices make ten segments.
  const std::vector<ShapeCase> cases = {
      {0, {Primitive::LineStrip, Primitive::LineStrip}, {2, 2}, Colour{1, 0, 0}, 1},
      {1,
       {Primitive::LineStrip, Primitive::LineStrip},
       {2, 2},
       Colour{0.1f, 0.1f, 0.9f},
       std::sqrt(2.0)},
      {2, {Primitive::LineLoop}, {4}, Colour{0.2f, 0.8f, 0}, std::sqrt(2.0)},
      {3, {Primitive::LineLoop}, {3}, Colour{0.8f, 0, 0.7f}, std::sqrt(1.25)},
      {4, {Primitive::LineLoop}, {3}, Colour{0.9f, 0.1f, 0.1f}, std::sqrt(1.25)},
      {5, {Primitive::Triangles}, {54}, Colour{0.6f, 0.6f, 0.6f}, 0.75},
      {6, {Primitive::Points}, {1}, std::nullopt, 0},
      {7,
       {Primitive::LineLoop, Primitive::LineLoop, Primitive::LineLoop},
       {4, 4, 4},
       Colour{1, 0.6f, 0.6f},
       2 * std::sqrt(2.0)},
      {8, {Primitive::LineStrip}, {11}, std::nullopt, 0.6},
  };
  const Point3d centre(10, 20, 30);
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.shape);
    test::RecordingCanvas canvas = viewCanvas();
    drawShape(canvas, centre, c.shape, true);
    EXPECT_EQ(canvas.primitives, c.primitives);
    for (std::size_t k = 0; k < c.vertexCounts.size(); ++k) {
      EXPECT_EQ(canvas.vertexCount(k), c.vertexCounts[k]);
    }
    if (c.colour) {
      // Exactly one colour may be set for the whole marker, also for shapes drawn as several
      // primitives.
      EXPECT_THAT(canvas.colours, ::testing::ElementsAre(*c.colour));
    } else {
      EXPECT_TRUE(canvas.colours.empty());
    }
    double extent = 0;
    for (const Point3d& vertex : canvas.vertices) {
      extent = std::max(extent, distanceBetween(vertex, centre));
    }
    EXPECT_NEAR(extent, c.extent, 1e-6);
  }
  // The circle closes on its first point, and the size follows the scale.
  test::RecordingCanvas circle = viewCanvas();
  drawShape(circle, centre, 8, false, nullptr, 2);
  EXPECT_EQ(circle.vertices.front(), circle.vertices.back());
  // The radius of 0.6 times the scale of 2 gives 1.2.
  EXPECT_NEAR(distanceBetween(circle.vertices.front(), centre), 1.2, 1e-9);
}

TEST(NetDrawables, ColoursOnlyWhenAskedExceptTheSphereAndSaysSoForAnUnknownShape) {
  test::RecordingCanvas plain = viewCanvas();
  drawShape(plain, {}, 2, false);
  EXPECT_TRUE(plain.colours.empty());
  test::RecordingCanvas sphere = viewCanvas();
  drawShape(sphere, {}, 5, false);
  EXPECT_EQ(sphere.colours.size(), 1u);

  const test::CapturedDiagnostics diagnostics;
  test::RecordingCanvas none = viewCanvas();
  drawShape(none, {}, 9, true);
  drawShape(none, {}, -1, true);
  // An unknown number, above or below the valid ones, draws nothing and writes one line.
  EXPECT_TRUE(none.primitives.empty());
  EXPECT_EQ(diagnostics.text(), "undefined shape=9\nundefined shape=-1\n");
}

TEST(NetDrawables, AGivenFrameSetsTheSizeAndTheDirections) {
  test::RecordingCanvas canvas = viewCanvas();
  CMarkerDrawingState frame(canvas);
  frame.size = 4;
  frame.right = {0, 1, 0};
  frame.up = {0, 0, 1};
  drawShape(canvas, {}, 0, false, &frame, 0.5);
  // Each arm is the frame's size times the scale, 4 * 0.5 = 2. The first line runs along right,
  // here y, and the second along up, here z, so the view's own directions play no part.
  EXPECT_THAT(canvas.vertices, ::testing::ElementsAre(Point3d(0, -2, 0), Point3d(0, 2, 0),
                                                      Point3d(0, 0, -2), Point3d(0, 0, 2)));
}

/// The scales against Python's own HLS conversion: each row is the value, the range and the
/// expected hue, lightness and saturation, or a fixed colour.
TEST(NetDrawables, ColourScalesAgreeWithPythonsHlsConversion) {
  // The last three fields matter to the five-step scale only; rows for the seven-step one fill
  // them with placeholders.
  struct Row {
    bool seven;
    double value, lo, hi;
    bool swapUpper;
    int hueLow, hueHigh;
  };
  // The rows reach values inside, below and above both kinds of range, and ranges of no width. For
  // 0.75 in -1 to 1 with the swap and the hues 0 to 360, the script is halfway through the last
  // interval: the hue -30 maps to -30 * -360 / 240 + 360 = 405, which wraps to 45, and the
  // lightness is 0.45.
  const std::vector<Row> rows = {
      {false, 0, -1, 1, false, 0, 360},     {false, 5, -1, 1, false, 0, 360},
      {false, -0.75, -1, 1, false, 0, 360}, {false, 0.75, -1, 1, true, 0, 360},
      {false, 0.3, 0, 4, false, 120, 0},    {false, 3.9, 0, 4, false, 0, 360},
      {false, -2, -1, 1, false, 0, 360},    {false, 1, 1, 1, false, 0, 360},
      {true, 1.5, 0, 6, false, 0, 0},       {true, 0.2, 0, 6, false, 0, 0},
      {true, 5.5, 0, 6, false, 0, 0},       {true, -0.1, -1, 1, false, 0, 0},
      {true, 0.9, -1, 1, false, 0, 0},      {true, 7, 0, 6, false, 0, 0},
      {true, -1, 0, 6, false, 0, 0},        {true, 3, 3, 3, false, 0, 0},
  };
  // The scales' definition, written out in Python with colorsys doing the conversion.
  const std::string script = R"(
import colorsys, math
def steps(lo, hi, n):
    if lo < 0 < hi:
        half = n // 2
        s = [lo * (half - j) / half for j in range(half)] + [0.0] + [hi * j / half for j in range(1, half + 1)]
    else:
        s = [lo + j * (hi - lo) / (n - 1) for j in range(n)]
    out = []
    for v in s:
        if v not in out: out.append(v)
    return out, lo < 0 < hi
def rgb(h, l, s):
    return colorsys.hls_to_rgb((h % 360) / 360.0, l, s)
def five(v, lo, hi, swap, hl, hh):
    s, sym = steps(lo, hi, 5)
    if len(s) < 2: return (1, 1, 1)
    v = min(max(v, lo), hi - (hi - lo) * 1e-10)
    k = max(i for i in range(len(s)) if s[i] <= v) if s[0] <= v else -1
    if k == -1: return (0, 0, 0) if sym else (0, 1, 0)
    if k == 4: return (1, 1, 1) if sym else (1, 0, 0)
    r = min(max((v - s[k]) / (s[k + 1] - s[k]), 0), 1)
    table = {0: (240, .25, .65), 1: (180, .65, .25), 2: (120, .25, .65), 3: (60, .65, .25)}
    if sym and swap: table[2] = (60, .65, .25); table[3] = (0, .25, .65)
    h0, a, b = table[k]
    h = int((h0 - 60 * r) * (hl - hh) / 240 + hh)
    if h > 360: h -= 360
    if h < 0: h += 360
    return rgb(h, (1 - r) * a + r * b, 1)
def seven(v, lo, hi):
    s, sym = steps(lo, hi, 7)
    if len(s) < 2: return (1, 1, 1)
    k = max(i for i in range(len(s)) if s[i] <= v) if s[0] <= v else -1
    if k == -1: return (0, 0, 0) if sym else (0, 1, 0)
    if k == 6: return (1, 1, 1) if sym else (1, 0, 0)
    r = min(max((v - s[k]) / (s[k + 1] - s[k]), 0), 1)
    table = [(0, 0, .5, .001), (240, .25, .65, 1), (180, .65, .25, 1), (120, .25, .65, 1), (60, .65, .25, 1), (0, .5, 1, .001)]
    h0, a, b, sat = table[k]
    return rgb(h0 - 60 * r, (1 - r) * a + r * b, sat)
import sys
for line in sys.stdin.read().split(';'):
    if not line.strip(): continue
    f = line.split()
    if f[0] == '7': c = seven(float(f[1]), float(f[2]), float(f[3]))
    else: c = five(float(f[1]), float(f[2]), float(f[3]), f[4] == '1', int(f[5]), int(f[6]))
    print('%.9f %.9f %.9f' % c)
)";
  std::ostringstream input;
  for (const Row& row : rows) {
    // The swapped row for 0.75 becomes "5 0.75 -1 1 1 0 360;". The flag must print as 1 or 0,
    // since the script compares it with '1', and rows end in a semicolon because the text goes
    // into a one-line Python string, which cannot hold a line break.
    input << (row.seven ? 7 : 5) << ' ' << row.value << ' ' << row.lo << ' ' << row.hi << ' '
          << row.swapUpper << ' ' << row.hueLow << ' ' << row.hueHigh << ';';
  }
  // The input is made the script's standard input before the script itself runs, so the script can
  // read it as if it were piped in.
  const std::string wrapped =
      "import io, sys\nsys.stdin = io.StringIO('" + input.str() + "')\n" + script;
  std::istringstream answers(test::runPython(".", wrapped));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    float r = 0, g = 0, b = 0;
    // The script prints one line per row in the order given, so walking the rows in the same order
    // pairs each answer with its question.
    answers >> r >> g >> b;
    const Colour colour = row.seven ? colorScaleSteps7(row.value, row.lo, row.hi)
                                    : colorScaleSteps(row.value, row.lo, row.hi, row.swapUpper, -1,
                                                      -1, row.hueLow, row.hueHigh);
    EXPECT_NEAR(colour.red, r, 1e-6);
    EXPECT_NEAR(colour.green, g, 1e-6);
    EXPECT_NEAR(colour.blue, b, 1e-6);
    EXPECT_EQ(colour.alpha, 1);
  }
}

}  // namespace
