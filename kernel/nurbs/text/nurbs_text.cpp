// The text form of a NURBS:
//
//   #Colour [1,0,0]
//   Begin(Constraints)
//   1
//   weights fixAllWeights
//   reverse
//   p=1 n=1 ClampedEnd Uniform
//   p=0 n=0 ClampedEnd Uniform
//   P 0,0 = [ x, y, z ] w
//   P 1,0 = [ x, y, z ] w
//
// Only the two knot vectors and the points must be there. "reverse" belongs to the knots after it.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iomanip>
#include <optional>
#include <sstream>

#include "kernel/base/log.h"
#include "kernel/nurbs/constraints/constraint_kinds.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "kernel/nurbs/text/tokens.h"

namespace iTorv {
namespace {

constexpr int kDigits = 16;
/// Cases measure in millimetres, and no model reaches a thousand kilometres: a point beyond that,
/// or a weight that pulls as hard, comes from a damaged text, whose curves would take minutes to
/// tessellate.
constexpr double kLargestMagnitude = 1e9;

bool isWithinModels(const Vector& point, double weight) {
  const auto within = [](double x) { return std::abs(x) <= kLargestMagnitude; };
  return std::ranges::all_of(point, within) && within(weight) &&
         std::abs(weight) >= 1 / kLargestMagnitude;
}

void writeCtrlPts(const NurbsSurf& surface, std::ostream& out) {
  const auto formerFlags = out.setf(std::ios::fixed, std::ios::floatfield);
  const auto wide = std::setw(20);
  for (int j = 0; j < surface.getNumCtrlPtsV(); ++j) {
    for (int i = 0; i < surface.getNumCtrlPtsU(); ++i) {
      double weight = 1;
      const Vector point = surface.getCtrlPtAndWeight(i, j, weight);
      out << "P " << i << ',' << j << " = [ " << wide << point[0] << ", " << wide << point[1]
          << ", " << wide << point[2] << " ] " << wide << weight << '\n';
    }
  }
  out.flags(formerFlags);
}

void readColourLines(std::istream& in, NurbsSurf& surface) {
  std::string colourLine;
  std::string bkColourLine;
  while (peekChar(in) == '#') {
    const std::string line = readLine(in);
    std::istringstream words(line.substr(1));
    useClassicLocale(words);
    const std::string key = readWord(words);
    Vector value(3);
    if ((key != "Colour" && key != "bkColour") || !(words >> value)) continue;
    (key == "Colour" ? surface.colour : surface.bkColour) = value;
    (key == "Colour" ? colourLine : bkColourLine) = line;
  }
  surface.headerLines = {colourLine, bkColourLine};
  std::erase(surface.headerLines, "");
}

/// A count that is no number or negative fails the stream: no writer wrote it.
void readConstraints(std::istream& in, NurbsSurf& surface) {
  if (peekChar(in) != 'B') return;
  readLine(in);
  int stated = 0;
  if (!(in >> stated) || stated < 0) {
    logfile::diagnostics() << "a NURBS text counts " << stated << " constraints\n";
    in.setstate(std::ios::failbit);
    return;
  }
  for (int i = 0; i < stated && in; ++i) surface.addConstraint(readConstraint(in));
}

/// Whether "reverse" comes next; any other word in front of the knots fails the stream.
bool readReverseMark(std::istream& in) {
  if (peekChar(in) == 'p') return false;
  if (readWord(in) == "reverse") return true;
  in.setstate(std::ios::failbit);
  return false;
}

char nextChar(std::istream& in) {
  char c = 0;
  in >> c;
  return c;
}

void reportMissingPoint(std::istream& in, char found, const std::string& id) {
  auto message = logfile::diagnostics();
  message << "c!= 'P' '" << (found != 0 ? found : ' ') << "' id=" << id << '\n';
  for (int i = 0; i < 10; ++i) {
    nextChar(in);
    message << "c=\n";
  }
}

/// "[ x, y, z ]", each number followed by its comma or the bracket: where a comma was lost, two
/// numbers run together and would read as other values. Without the bracket, three numbers.
bool readPoint(std::istream& in, Vector& point) {
  const bool bracketed = peekChar(in) == '[';
  if (bracketed) nextChar(in);
  for (int k = 0; k < 3; ++k) {
    if (!(in >> point[k]) || (bracketed && nextChar(in) != (k < 2 ? ',' : ']'))) return false;
  }
  return true;
}

struct IndexedPoint {
  int i;
  int j;
  HomPoint point;
};

std::optional<IndexedPoint> readCtrlPt(std::istream& in, const std::string& id) {
  if (const char first = nextChar(in); first != 'P') {
    reportMissingPoint(in, first, id);
    return std::nullopt;
  }
  const auto expect = [&in](char mark) {
    if (nextChar(in) == mark) return true;
    logfile::diagnostics() << " c!= " << mark << '\n';
    return false;
  };
  const int i = readSignedInt(in);
  if (!expect(',')) return std::nullopt;
  const int j = readSignedInt(in);
  if (!expect('=')) return std::nullopt;

  Vector point(3);
  double weight = 0;
  // A number is whole only where a blank or the end follows it: "1.0p00" is a damaged weight.
  const auto wholeNumber = [&in] { return std::isspace(in.peek()) || in.peek() == EOF; };
  if (readPoint(in, point) && in >> weight && wholeNumber() && isWithinModels(point, weight)) {
    const HomPoint weighted = homogeneous(point.toVertex(), weight);
    if (weighted.isFinite()) return IndexedPoint{i, j, weighted};
  }
  logfile::diagnostics() << "i=" << i << " j=" << j << " pin=" << point << " w=" << weight << '\n';
  return std::nullopt;
}

// The net is allocated only when the text has held as many points as the knots claim.
std::optional<std::vector<HomPoint>> readNet(std::istream& in, int numU, int numV,
                                             const std::string& id) {
  std::vector<IndexedPoint> points;
  while (std::ssize(points) < 1LL * numU * numV) {
    const std::optional<IndexedPoint> point = readCtrlPt(in, id);
    if (!point) return std::nullopt;
    points.push_back(*point);
  }
  std::vector<HomPoint> net(points.size());
  for (const auto& [i, j, point] : points) {
    HomPoint& entry = net[wrapIndex(i, numU) + static_cast<std::size_t>(wrapIndex(j, numV)) * numU];
    // A point that is given twice leaves another unset.
    if (entry[3] != 0) {
      logfile::diagnostics() << " inp failed\n";
      return std::nullopt;
    }
    entry = point;
  }
  return net;
}

}  // namespace

// A curve that cannot be read leaves the stream failed, so that no reader goes on counting curves
// past the end of the text.
NurbsSurf::NurbsSurf(std::istream& in) : NurbsSurf() {
  if (!readText(in)) in.setstate(std::ios::failbit);
}

bool NurbsSurf::read(std::istream& in) {
  useClassicLocale(in);
  if (CGeoObject::read(in)) return readText(in);
  markUnhealthy();
  return false;
}

bool NurbsSurf::readText(std::istream& in) {
  useClassicLocale(in);
  markUnhealthy();
  m_poles.RemoveAll();
  fitOptions = {};
  while (peekChar(in) == '#') readLine(in);
  // Only 'G' is looked at: any other word, such as "reverse", is for a later reader.
  if (peekChar(in) == 'G' && peekTokenKind(in, false) == TokenKind::GeoObject &&
      !CGeoObject::read(in)) {
    return false;
  }
  readColourLines(in, *this);
  readConstraints(in, *this);

  setReversed(kDirU, readReverseMark(in));
  knots u(in);
  if (!u.healthy()) return false;
  setReversed(kDirV, readReverseMark(in));
  knots v(in);
  if (!v.healthy()) {
    logfile::diagnostics() << "unheahlthy vknots.\n";
    return false;
  }
  auto net = readNet(in, u.getNumCtrlPts(), v.getNumCtrlPts(), id());
  if (!net) {
    // The rest of the point is still to come: what follows cannot be read as what it was.
    in.setstate(std::ios::failbit);
    return false;
  }

  setNet(std::move(u), std::move(v), std::move(*net));
  addConstraint(std::make_unique<CFixWeightsConstraint>());
  peekChar(in);
  return true;
}

bool NurbsSurf::write(std::ostream& out) const {
  return healthy() && CGeoObject::write(out) && writeText(out);
}

bool NurbsSurf::writeText(std::ostream& out) const {
  if (!healthy()) return false;
  useClassicLocale(out);
  out.precision(kDigits);
  const ScopedVectorPrecision digits(kDigits);

  for (const std::string& line : headerLines) out << line << '\n';
  if (colour.size() == 3) out << "#Colour " << colour << '\n';
  if (bkColour.size() == 3) out << "#bkColour " << bkColour << '\n';
  if (!m_constraints.empty()) out << "Begin(Constraints)\n" << m_constraints.size() << '\n';
  for (const auto& constraint : m_constraints) constraint->writeText(out) << '\n';

  for (const int dir : {kDirU, kDirV}) {
    if (isReversed(dir) && (dir == kDirU || isSurface())) out << "reverse\n";
    knotsOf(dir).write(out);
    out << '\n';
  }
  writeCtrlPts(*this, out);
  return !out.fail();
}

}  // namespace iTorv
