/*
 * Turns text into a mesh with thickness by reading glyph outlines through FreeType. textToMesh
 * opens a primary and a fallback face, then has FreeType walk the outline of one glyph after
 * another, and the callbacks pass the segments to a CTextOutlineBuilder. The builder flattens
 * curves into rings, sorts these into outer rings and holes, and fills them into the mesh it
 * shares with textToMesh, while its pen position carries on from glyph to glyph. Only when the
 * flat letters are complete and their vertices welded does extrudeFlatMesh give them walls and a
 * bottom.
 */
#include "guide/label/text_mesh.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <QFile>

#include <cmath>

#include "controls/fonts.h"
#include "kernel/base/log.h"
#include "kernel/boolean/planar_polygon.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/construction/curve_list.h"
#include "kernel/nurbs/spline/polylines.h"

namespace {

using Contour = MK::List<Point3f>;
using Vec2d = CVector<double, 2>;

// Ties FreeType's lifetime to a scope. The library has to outlive the faces opened from it, so an
// object of this class must be declared before them. Copying is barred because two owners would
// release the same handle.
class FreeTypeLibrary {
 public:
  FreeTypeLibrary() { m_ok = FT_Init_FreeType(&m_library) == 0; }
  ~FreeTypeLibrary() {
    if (m_ok) FT_Done_FreeType(m_library);
  }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
  FT_Library get() const { return m_ok ? m_library : nullptr; }

 private:
  FT_Library m_library = nullptr;
  bool m_ok = false;
};

// A face with the bytes it is read from, which FreeType does not copy.
class FontFace {
 public:
  // Leaves the face null when the library, the bytes or the opening fails; callers find out
  // through get().
  FontFace(FT_Library library, const QString& resourceName) : m_bytes(loadFontBytes(resourceName)) {
    if (!library || m_bytes.isEmpty()) return;
    const auto* data = reinterpret_cast<const FT_Byte*>(m_bytes.constData());
    // A collection holds several faces; the one whose name ends as the resource's does serves.
    FT_Face probe = nullptr;
    // Index -1 opens no usable face; it only reports how many the data holds.
    if (FT_New_Memory_Face(library, data, m_bytes.size(), -1, &probe) != 0) return;
    const FT_Long faces = probe->num_faces;
    FT_Done_Face(probe);
    const QString wanted = resourceName.contains("CJKsc") ? "CJK SC" : QString();
    for (FT_Long index = 0; index < faces; ++index) {
      FT_Face face = nullptr;
      if (FT_New_Memory_Face(library, data, m_bytes.size(), index, &face) != 0) continue;
      // The first face that opens is kept as a stopgap, and a later one replaces it only if its
      // family name matches. With no wanted name, the first one ends the search.
      if (m_face == nullptr || (!wanted.isEmpty() && QString(face->family_name).endsWith(wanted))) {
        if (m_face) FT_Done_Face(m_face);
        m_face = face;
        if (wanted.isEmpty() || QString(face->family_name).endsWith(wanted)) break;
      } else {
        FT_Done_Face(face);
      }
    }
    if (m_face) FT_Select_Charmap(m_face, FT_ENCODING_UNICODE);
  }
  ~FontFace() {
    // This runs before m_bytes is destroyed, so the face never outlives the data that it reads.
    if (m_face) FT_Done_Face(m_face);
  }
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  FT_Face get() const { return m_face; }

 private:
  QByteArray m_bytes;
  FT_Face m_face = nullptr;
};

// Shoelace sum, positive for a counter-clockwise ring. The unit square (0,0), (1,0), (1,1), (0,1)
// adds 0 + 1 + 1 + 0 = 2 and gives 1; run backwards it gives -1.
double signedArea(const Contour& contour) {
  double sum = 0;
  for (int k = 0; k < contour.count(); ++k) {
    const Point3f& a = contour[k];
    const Point3f& b = contour[(k + 1) % contour.count()];
    sum += double(a.x()) * b.y() - double(b.x()) * a.y();
  }
  return sum / 2;
}

// Even-odd test: counts the edges crossed by a ray towards +x. Comparing with > at both ends
// counts a corner shared by two edges only once, and skips horizontal edges, which would divide by
// zero.
bool isInside(const Point3f& point, const Contour& contour) {
  bool inside = false;
  for (int k = 0, j = contour.count() - 1; k < contour.count(); j = k++) {
    const Point3f& a = contour[k];
    const Point3f& b = contour[j];
    if ((a.y() > point.y()) != (b.y() > point.y()) &&
        point.x() < (b.x() - a.x()) * (point.y() - a.y()) / (b.y() - a.y()) + a.x()) {
      inside = !inside;
    }
  }
  return inside;
}

// Collects the outline of one glyph after another, in millimetres, and fills each glyph into the
// mesh.
class CTextOutlineBuilder {
 public:
  CTextOutlineBuilder(int unitsPerEm, double height, CFlatMesh& mesh)
      : m_height(height), m_scale(height / unitsPerEm), m_mesh(mesh) {}

  // The outer rings of this glyph run counter-clockwise when FreeType says the outline is in the
  // PostScript orientation, clockwise in the TrueType one.
  void beginGlyph(FT_Outline& outline) {
    m_outerClockwise = FT_Outline_Get_Orientation(&outline) == FT_ORIENTATION_TRUETYPE;
  }

  // FreeType does not announce the end of a contour, so the start of the next one finishes it;
  // endGlyph does so for the last.
  void moveTo(const FT_Vector& p) {
    finishContour();
    m_current = pen(p);
  }
  void lineTo(const FT_Vector& p) {
    const Vec2d end = pen(p);
    // Straight strokes are split as well, into pieces no longer than a quarter of the height,
    // because wrapOntoBand bends letters by moving vertices alone. At height 4 a stroke of 2.5
    // becomes 3 pieces.
    const int pieces = std::max(1, int(std::ceil(distance(m_current, end) / (m_height / 4))));
    for (int k = 0; k < pieces; ++k) append(lerp(m_current, end, double(k) / pieces));
    m_current = end;
  }
  void conicTo(const FT_Vector& q, const FT_Vector& p) {
    const Vec2d a = m_current, b = pen(q), c = pen(p);
    // A quadratic curve strays from its chord by at most |a - 2b + c| / 4.
    const int pieces = piecesFor((a - 2 * b + c).length() / 4);
    for (int k = 0; k < pieces; ++k) {
      const double t = double(k) / pieces, s = 1 - t;
      append(s * s * a + 2 * s * t * b + t * t * c);
    }
    m_current = c;
  }
  void cubicTo(const FT_Vector& q, const FT_Vector& r, const FT_Vector& p) {
    const Vec2d a = m_current, b = pen(q), c = pen(r), d = pen(p);
    // An upper bound for a cubic: the second derivative is at most 6 times the larger difference,
    // and the deviation at most an eighth of that, hence 0.75.
    const int pieces =
        piecesFor(0.75 * std::max((a - 2 * b + c).length(), (b - 2 * c + d).length()));
    for (int k = 0; k < pieces; ++k) {
      const double t = double(k) / pieces, s = 1 - t;
      append(s * s * s * a + 3 * s * s * t * b + 3 * s * t * t * c + t * t * t * d);
    }
    m_current = d;
  }

  // Must follow the whole outline of the glyph. A blank has no rings and merely moves the pen. The
  // advance is in the primary face's font units.
  void endGlyph(double advance) {
    finishContour();
    triangulateContours();
    m_outer.clear();
    m_holes.clear();
    m_penX += advance;
  }

 private:
  Vec2d pen(const FT_Vector& p) const { return {m_scale * (p.x + m_penX), m_scale * p.y}; }
  static Vec2d lerp(const Vec2d& a, const Vec2d& b, double t) { return a + t * (b - a); }
  static double distance(const Vec2d& a, const Vec2d& b) { return (b - a).length(); }

  // Chords that stray at most a 400th of the height from the curve.
  int piecesFor(double bulge) const {
    // Splitting into n pieces divides the deviation by n squared, hence the root. At height 4 the
    // tolerance is 0.01, so a bulge of 0.15 gives sqrt(15) = 3.87, thus 4 pieces.
    return std::clamp(int(std::ceil(std::sqrt(bulge / (m_height / 400)))), 1, 2000);
  }
  // Each piece leaves out its end, so a closed outline repeats no point.
  void append(const Vec2d& p) { m_contour.push_back(Point3f(p.x(), p.y(), 0)); }

  // Drops contours with fewer than three points or no area. The others are sorted by their sense
  // of turning: in a TrueType outline an area of -2 is an outer ring and +0.5 a hole; in a
  // PostScript one the signs swap.
  void finishContour() {
    if (m_contour.count() >= 3) {
      const double area = signedArea(m_contour);
      if (area != 0) ((area < 0) == m_outerClockwise ? m_outer : m_holes).push_back(m_contour);
    }
    m_contour.clear();
  }

  // Gives each outer ring the holes that lie in it, so a glyph of several separate parts is filled
  // part by part. A ring that cannot be filled is logged and the rest go on.
  void triangulateContours() {
    for (const Contour& outer : m_outer) {
      MK::List<Contour> holes;
      for (const Contour& hole : m_holes) {
        const auto outside = std::ranges::count_if(
            hole, [&](const Point3f& point) { return !isInside(point, outer); });
        // Up to two points may test as outside, as points on the ring itself can, without the hole
        // being lost.
        if (outside <= 2) holes.push_back(hole);
      }
      if (!triangulatePlanarPolygon({0, 0, 1}, outer, holes, m_mesh)) {
        logfile::diagnostics() << "textToMesh: a glyph's outline could not be filled\n";
      }
    }
  }

  double m_height;
  double m_scale;
  CFlatMesh& m_mesh;
  // In font units, unlike m_current and the contours, which are already scaled.
  double m_penX = 0;
  bool m_outerClockwise = false;
  Vec2d m_current;
  Contour m_contour;
  MK::List<Contour> m_outer;
  MK::List<Contour> m_holes;
};

// The callbacks get the builder back from the `user` pointer given to FT_Outline_Decompose. They
// return 0 because another value would stop the walk.
int moveToCallback(const FT_Vector* to, void* user) {
  static_cast<CTextOutlineBuilder*>(user)->moveTo(*to);
  return 0;
}
int lineToCallback(const FT_Vector* to, void* user) {
  static_cast<CTextOutlineBuilder*>(user)->lineTo(*to);
  return 0;
}
int conicToCallback(const FT_Vector* control, const FT_Vector* to, void* user) {
  static_cast<CTextOutlineBuilder*>(user)->conicTo(*control, *to);
  return 0;
}
int cubicToCallback(const FT_Vector* first, const FT_Vector* second, const FT_Vector* to,
                    void* user) {
  static_cast<CTextOutlineBuilder*>(user)->cubicTo(*first, *second, *to);
  return 0;
}

}  // namespace

QByteArray loadFontBytes(const QString& resourceName) {
  for (const QString& path : {":" + resourceName, getFontFile(resourceName)}) {
    // An empty name gives ":" and a missing installed font may give an empty path; neither is
    // worth opening. A file that is unreadable or empty lets the next path have its turn.
    if (path.isEmpty() || path == ":") continue;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      const QByteArray bytes = file.readAll();
      if (!bytes.isEmpty()) return bytes;
    }
  }
  return {};
}

std::unique_ptr<CFlatMesh> textToMesh(const std::u16string& text, double height, double top,
                                      std::optional<double> depth, std::string* failure) {
  // Declared before the faces so that it is destroyed after them.
  const FreeTypeLibrary library;
  const FontFace primary(library.get(), kLabelFont), fallback(library.get(), kLabelFallbackFont);
  if (!primary.get() || !fallback.get()) {
    if (failure) *failure = "The font of the label cannot be loaded.";
    return nullptr;
  }
  auto mesh = std::make_unique<CFlatMesh>();
  CTextOutlineBuilder builder(primary.get()->units_per_EM, height, *mesh);
  FT_Outline_Funcs walk{moveToCallback, lineToCallback, conicToCallback, cubicToCallback, 0, 0};
  for (const char16_t unit : text) {
    FT_Face face = primary.get();
    FT_UInt glyph = FT_Get_Char_Index(face, unit);
    // Index 0 is FreeType's sign for a character that the face lacks.
    if (glyph == 0) {
      face = fallback.get();
      glyph = FT_Get_Char_Index(face, unit);
    }
    // Without scaling the outline comes in font units, so no character size has to be set. A glyph
    // that fails to load is left out and takes up no width.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) continue;
    // The fallback's units are scaled to the primary's em.
    const double toPrimary = double(primary.get()->units_per_EM) / face->units_per_EM;
    FT_Outline& outline = face->glyph->outline;
    if (toPrimary != 1) {
      // FreeType matrices are 16.16 fixed point: an em of 2000 against a primary one of 1000 gives
      // 0.5, stored as 32768.
      FT_Matrix scale{FT_Fixed(toPrimary * 65536), 0, 0, FT_Fixed(toPrimary * 65536)};
      FT_Outline_Transform(&outline, &scale);
    }
    builder.beginGlyph(outline);
    FT_Outline_Decompose(&outline, &walk, &builder);
    // Transforming the outline leaves the glyph's metrics alone, so the advance is scaled
    // separately.
    builder.endGlyph(toPrimary * face->glyph->metrics.horiAdvance);
  }
  // Must come before the extrusion, which puts a wall on each boundary edge: triangles that met
  // only in doubled vertices would count as having a border between them.
  mesh->mergeDuplicateVertices(1e-8);
  extrudeFlatMesh({0, 0, 1}, -depth.value_or(top), top, *mesh, 0.2);
  if (logfile::isLogging()) mesh->writePolFile(logfile::debugPath("gmesh.pol"));
  return mesh;
}

void writeTestGrid() {
  OwnedNurbsList lines;
  for (int i = 0; i <= 100; ++i) {
    lines.push_back(makeNurbsLine(Vector{double(i), 0, 0}, Vector{double(i), 100, 0}));
    lines.push_back(makeNurbsLine(Vector{0, double(i), 0}, Vector{100, double(i), 0}));
  }
  // Borrowed pointers, valid as long as `lines` holds the curves.
  std::vector<const iTorv::NurbsSurf*> curves;
  for (const auto& line : lines) curves.push_back(line.get());
  logfile::dumpCurves("grid.out", curves);
}

// The polygons should face along `direction` and `top` lie above `bottom` for the solid to face
// outwards. An empty mesh stays empty.
void extrudeFlatMesh(const Vec3d& direction, double bottom, double top, CFlatMesh& mesh,
                     double step) {
  const Vec3f d(direction);
  // Copied before the walls are added, since these change the mesh's edges and its border.
  const Mesh::EdgeList sides = [&] {
    Mesh::EdgeList boundary;
    for (const int index : mesh.boundaryEdges()) boundary.push_back(mesh.polygonEdges()[index]);
    return boundary;
  }();
  // Counted now so that the bottom copies only the original polygons and not the walls.
  const int polygons = mesh.getNumberOfPolygons();
  for (int vertex = 0; vertex < mesh.getNumberOfVertices(); ++vertex)
    mesh.setVertex(vertex, mesh.getVertex(vertex) + float(top) * d);
  const double thickness = top - bottom;
  // At least two levels, so that rows - 1 is never zero and a thin solid still gets a wall.
  const int rows = std::max(2, int(std::ceil(std::abs(thickness) / std::max(step, 1e-6))));
  for (const Mesh::CPolygonEdge& side : sides) {
    const Point3f p0 = mesh.getVertex(side.from), p1 = mesh.getVertex(side.to);
    for (int j = 1; j < rows; ++j) {
      const Vec3f upper = float(thickness * (j - 1) / (rows - 1)) * d;
      const Vec3f lower = float(thickness * j / (rows - 1)) * d;
      // The vertices already lie at the top, so offsets are taken downwards from there. The quad
      // runs its upper edge from p1 to p0, against the polygon above, which keeps the two
      // consistently oriented.
      mesh.addQuad(p1 - upper, p0 - upper, p0 - lower, p1 - lower);
    }
  }
  std::vector<int> corners;
  for (int polygon = 0; polygon < polygons; ++polygon) {
    corners.clear();
    const auto vertices = mesh.getPolygonVertices(polygon);
    // Reversed corners make the bottom face the opposite way from the top.
    for (auto at = vertices.rbegin(); at != vertices.rend(); ++at) corners.push_back(*at);
    for (int& corner : corners)
      corner = mesh.addVertex(mesh.getVertex(corner) - float(thickness) * d);
    mesh.addPolygon(corners);
  }
  // Joins top, walls and bottom, whose vertices so far merely coincide, into one closed surface.
  mesh.mergeDuplicateVertices(1e-8);
}
