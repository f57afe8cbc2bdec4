// The face block:
//
//   Face=
//   SenseData=forward
//   MeshType=17
//   MeshDistance=10
//   MeshArcTol=0.005
//   <the base surface>
//   <the number of loops>, and for each the number of its edges, and for each edge its uv curve
//   and its curve in space, or a curve of no length in place of one
//   ListOfCONS <the number of free curves>, and their uv curves
//
// Every curve and surface is a NURBS in its text form.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <istream>
#include <limits>
#include <optional>
#include <ostream>
#include <tuple>

#include "kernel/base/log.h"
#include "kernel/nurbs/faces/face.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/nurbs/text/tokens.h"

namespace {

/// A straight curve of no length, for an edge that has no curve in space.
iTorv::NurbsSurf placeholderCurve() { return iTorv::NurbsSurf(knots(1, 1, 0, 1)); }

double ctrlPolygonLength(const iTorv::NurbsSurf& curve) {
  double length = 0;
  for (int i = 1; i < curve.getNumCtrlPtsU(); ++i)
    length += distanceBetween(curve.getCtrlPt(i - 1).toVertex(), curve.getCtrlPt(i).toVertex());
  return length;
}

bool isSoundSurface(const iTorv::NurbsSurf* surface) {
  return surface && surface->isSurface() && surface->healthy() && !surface->ctrlNet().empty();
}

/// The value of "name=value" when the name is `name`.
std::optional<std::string> settingValue(const std::string& line, std::string_view name) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos || line.substr(0, equals) != name) return std::nullopt;
  return line.substr(equals + 1);
}

/// The leading number, as the C library reads it but without the locale; none without digits.
template <class T>
std::optional<T> leadingNumber(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return std::nullopt;
  const char* first = text.data() + start;
  if (*first == '+') ++first;
  T value{};
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

/// The value of the setting `name` where its line comes next. A line of another setting in its
/// place fails the stream; a line of anything else is left for the next reader.
std::optional<std::string> readSetting(std::istream& in, std::string_view name) {
  if (peekChar(in) != 'M') return std::nullopt;
  auto value = settingValue(readLine(in), name);
  if (!value) in.setstate(std::ios::failbit);
  return value;
}

void readSettings(CFace& face, std::istream& in) {
  if (peekChar(in) != 'S') return;
  const std::string word = readWord(in);
  if (settingValue(word, "SenseData") == "reverse") {
    logfile::diagnostics() << "reversing a face from .out\n";
    face.flipSense();
  }
  // Each line counts only in its own place.
  if (const auto value = readSetting(in, "MeshType")) {
    if (const auto type = leadingNumber<int>(*value)) face.meshType = *type;
  }
  if (const auto value = readSetting(in, "MeshDistance")) {
    if (const auto distance = leadingNumber<double>(*value)) face.meshDistance = *distance;
  }
  if (const auto value = readSetting(in, "MeshArcTol")) {
    if (const auto tolerance = leadingNumber<double>(*value)) face.meshArcTol = *tolerance;
  }
}

/// The fewest bytes that the text of one curve takes: two knot vectors and a point.
constexpr std::streamoff kFewestCurveBytes = 24;

/// What is left of the stream, or the most that can be where it cannot tell.
std::streamoff bytesLeft(std::istream& in) {
  const std::istream::pos_type here = in.tellg();
  if (here == std::istream::pos_type(-1)) return std::numeric_limits<std::streamoff>::max();
  in.seekg(0, std::ios::end);
  const std::istream::pos_type end = in.tellg();
  in.seekg(here);
  return end == std::istream::pos_type(-1) ? std::numeric_limits<std::streamoff>::max()
                                           : std::streamoff(end - here);
}

/// A count that the block must hold, of things that take at least `bytesEach`: a text that ends,
/// holds no digits there, or is too short for them is damaged.
int readCount(std::istream& in, std::streamoff bytesEach) {
  const int first = peekChar(in);
  if (first != '+' && first != '-' && !std::isdigit(first)) {
    in.setstate(std::ios::failbit);
    return 0;
  }
  const int count = readSignedInt(in);
  if (count < 0 || (in && count > bytesLeft(in) / bytesEach)) {
    logfile::diagnostics() << "a face text counts " << count << " where its bytes hold fewer\n";
    in.setstate(std::ios::failbit);
    return 0;
  }
  return count;
}

/// Whether the uv curve runs beyond the surface's domain, by more than half a percent of its
/// extent, in a direction that does not wrap round: there the surface is evaluated at its border,
/// so the edge would lie elsewhere than its text says. Each span is sampled, as a curve may keep
/// within the domain where its control points do not.
bool leavesDomain(const iTorv::NurbsSurf& uvCurve, const iTorv::NurbsSurf& surface) {
  const Interval along = uvCurve.getRange(kDirU);
  const int samples = 8 * std::max(uvCurve.getNumCtrlPtsU(), 1);
  for (int k = 0; k <= samples; ++k) {
    const Vector uv = uvCurve.evalPoint(along.start + along.length() * k / samples);
    for (const int dir : {kDirU, kDirV}) {
      if (surface.knotsOf(dir).isCyclic()) continue;
      const Interval domain = surface.getRange(dir);
      const double slack = 0.005 * domain.length();
      if (!(uv[dir] >= domain.start - slack && uv[dir] <= domain.end + slack)) return true;
    }
  }
  return false;
}

/// An edge whose uv curve is unusable fails the face: the face would lose the hole or the outline
/// that the edge belongs to, or have it run along the domain's border.
std::unique_ptr<CParCurve> readEdge(std::istream& in, const iTorv::NurbsSurf& surface) {
  auto uvCurve = std::make_unique<iTorv::NurbsSurf>(in);
  auto curve3d = std::make_unique<iTorv::NurbsSurf>(in);
  if (!in || !uvCurve->isComplete()) {
    in.setstate(std::ios::failbit);
    return nullptr;
  }
  if (leavesDomain(*uvCurve, surface)) {
    logfile::diagnostics() << "a face text's uv curve leaves the surface's domain\n";
    in.setstate(std::ios::failbit);
    return nullptr;
  }
  if (!curve3d->isComplete() || ctrlPolygonLength(*curve3d) < 1e-8) curve3d.reset();
  return std::make_unique<CParCurve>(std::move(uvCurve), std::move(curve3d), &surface);
}

/// The curves of a loop, each with the points of its domain where it starts and a quarter of the
/// way along, which tell a closed curve turned from the same one.
using LoopCurves = std::vector<std::tuple<const CParCurve*, Vector, Vector>>;

LoopCurves curvesOf(const CLoop& loop) {
  LoopCurves curves;
  for (const auto& curve : loop.curves) {
    const Interval along = curve->getRange(kDirU);
    curves.emplace_back(curve.get(), curve->getStartUV(),
                        curve->getUV(along.start + along.length() / 4));
  }
  return curves;
}

/// Whether `a` holds the curves of `b` in their order and their direction, perhaps from another
/// one on.
bool isRotationOf(LoopCurves a, const LoopCurves& b) {
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  const auto first = std::ranges::find(a, std::get<0>(b.front()),
                                       [](const auto& curve) { return std::get<0>(curve); });
  if (first == a.end()) return false;
  std::ranges::rotate(a, first);
  return a == b;
}

}  // namespace

bool CFace::writeText(std::ostream& out) const {
  useClassicLocale(out);
  out << "Face=\nSenseData=" << (senseReversed ? "reverse" : "forward") << "\nMeshType=" << meshType
      << "\nMeshDistance=" << meshDistance << "\nMeshArcTol=" << meshArcTol << '\n';
  const iTorv::NurbsSurf* surface = getNurbsSurface();
  const auto isNurbs = [](const auto& curve) { return asNurbsSurf(curve->getUVCurve()); };
  bool nurbsCurves = std::ranges::all_of(m_freeCurves, isNurbs);
  for (const auto& loop : m_loops)
    nurbsCurves = nurbsCurves && std::ranges::all_of(loop->curves, isNurbs);
  if (!surface || !nurbsCurves) return false;
  surface->write(out);
  out << '\n' << m_loops.count() << '\n';
  const iTorv::NurbsSurf placeholder = placeholderCurve();
  for (const auto& loop : m_loops) {
    out << loop->curves.count() << '\n';
    for (const auto& curve : loop->curves) {
      asNurbsSurf(curve->getUVCurve())->write(out);
      out << '\n';
      const iTorv::NurbsSurf* curve3d =
          curve->edge() ? asNurbsSurf(curve->edge()->curve3d.get()) : nullptr;
      (curve3d ? *curve3d : placeholder).write(out);
      out << '\n';
    }
  }
  out << "ListOfCONS " << m_freeCurves.count() << '\n';
  for (const auto& curve : m_freeCurves) {
    asNurbsSurf(curve->getUVCurve())->write(out);
    out << '\n';
  }
  return static_cast<bool>(out);
}

std::ostream& writeFace(std::ostream& out, const CFace& face) {
  if (face.writeText(out)) return out;
  logfile::diagnostics() << (face.getNurbsSurface()
                                 ? "face write failed\n"
                                 : "face write failed, because of abstract base surface \n");
  return out;
}

bool readFace(CFace& face, std::istream& in) {
  useClassicLocale(in);
  std::string word;
  if (classifyNextToken(in, word, true) != TokenKind::Face)
    logfile::diagnostics() << "must have FACE= here!\n";
  readSettings(face, in);
  face.setBaseSurface(std::make_unique<iTorv::NurbsSurf>(in));
  if (in && isSoundSurface(face.getNurbsSurface())) {
    const int loopCount = readCount(in, 2 * kFewestCurveBytes);
    for (int l = 0; l < loopCount && in; ++l) {
      auto loop = std::make_unique<CLoop>();
      const int edgeCount = readCount(in, 2 * kFewestCurveBytes);
      for (int e = 0; e < edgeCount && in; ++e) {
        if (auto edge = readEdge(in, *face.getNurbsSurface())) loop->append(std::move(edge));
      }
      if (!in) break;
      const LoopCurves asRead = curvesOf(*loop);
      // A loop without edges is no loop that a writer wrote: its count was damaged.
      const bool added = l == 0 ? face.setOuterLoop(std::move(loop), 0.05)
                                : face.addInnerLoop(std::move(loop), 0.05);
      // A writer writes its loops closed, in order and turned their way: one that had to be
      // bridged, ordered or turned on reading was damaged. Where it starts is the order's choice.
      const CLoop* kept = l == 0 ? face.loops().front().get() : face.loops().back().get();
      if (!added || !isRotationOf(curvesOf(*kept), asRead)) {
        logfile::diagnostics() << "a face text's loop " << l << " is not closed as written\n";
        in.setstate(std::ios::failbit);
      }
    }
    // A writer writes the list of free curves after the loops, empty or not: without it, the
    // free curves were lost.
    if (in && classifyNextToken(in, word, false) != TokenKind::ListOfCons) {
      logfile::diagnostics() << "a face text without its free curves\n";
      in.setstate(std::ios::failbit);
    }
    const int freeCount = in ? readCount(in, kFewestCurveBytes) : 0;
    for (int k = 0; k < freeCount && in; ++k) {
      auto curve = std::make_unique<iTorv::NurbsSurf>(in);
      if (!in || !curve->isComplete() || leavesDomain(*curve, *face.getNurbsSurface())) {
        logfile::diagnostics() << "a face text's free curve " << k << " cannot be read\n";
        in.setstate(std::ios::failbit);
      } else {
        face.addCurveOnSurface(std::move(curve));
      }
    }
  }
  if (!in || !isSoundSurface(face.getNurbsSurface())) {
    logfile::diagnostics() << "skipping a bad nurbs surface in face read \n";
    return false;
  }
  face.updateBoundingBox();
  return true;
}
