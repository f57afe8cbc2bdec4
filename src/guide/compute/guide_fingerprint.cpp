/*
 * Condenses a planning snapshot into a few hashes and the implants' placements, turns that into
 * one line of text and back, and tells in sentences how a later snapshot differs from it. The
 * design, the scan and each implant's sleeve values are hashed, so a difference there can only be
 * told as a whole, while placements are kept in full so that a move or turn can be measured. The
 * comparison takes the fingerprint of the later snapshot with the same code, pairs the implants of
 * both, and then compares the hashes. What is fed to a hash, its order and the rounding steps
 * therefore belong to the kept text: a change of them makes templates computed earlier appear
 * changed.
 */
#include "guide/compute/guide_fingerprint.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "kernel/mesh/flat_mesh.h"

namespace {

constexpr double kLengthStep = 0.01;  // mm
constexpr double kDirectionStep = 1e-4;
// Below these an implant counts as where it was: a case read back is not moved by them.
constexpr double kMovedBeyond = 0.005;  // mm
constexpr double kTurnedBeyond = 0.01;  // degrees

/// FNV-1a over what is fed, in the order fed.
class Hash {
 public:
  // The cast keeps a char above 127 from being widened as a negative number, which would set the
  // upper bits of the state as well and make the hash depend on whether char is signed.
  void bytes(std::string_view data) {
    for (const char c : data) byte(static_cast<unsigned char>(c));
  }
  // Feeds eight bytes, the lowest first, by shifts and not from memory, so the machine's byte
  // order has no effect. A negative value goes in as its two's complement: -1 is eight bytes of
  // 0xff.
  void integer(std::int64_t value) {
    for (int shift = 0; shift < 64; shift += 8)
      byte((static_cast<std::uint64_t>(value) >> shift) & 0xff);
  }
  // Counts whole steps, so that noise below a step mostly vanishes: at a step of 0.01, 12.344
  // gives 1234 and 12.346 gives 1235.
  void number(double value, double step) { integer(std::llround(value / step)); }
  void length(double value) { number(value, kLengthStep); }
  // The size goes first so that neighbouring texts cannot trade characters: "ab", "c" and "a",
  // "bc" give different input.
  void text(std::string_view value) {
    integer(static_cast<std::int64_t>(value.size()));
    bytes(value);
  }
  void vector(const Vec3d& value, double step) {
    for (int axis = 0; axis < 3; ++axis) number(value[axis], step);
  }
  std::uint64_t value() const { return m_value; }

 private:
  void byte(std::uint64_t value) {
    m_value ^= value;
    m_value *= 1099511628211ull;
  }
  // The start must not be zero: zero bytes fed first would then leave the state at zero and go
  // uncounted.
  std::uint64_t m_value = 14695981039346656037ull;
};

// The placement is left out on purpose of the comparison: it is measured apart, so an implant that
// only moved is not told as changed in kind or size too.
std::uint64_t bodyOf(const GuideImplantSnapshot& implant) {
  Hash hash;
  const SleeveBodySnapshot& body = implant.sleeve;
  hash.integer(body.kit);
  for (const std::string* text : {&body.company, &body.series, &body.orderCode, &body.surfaceType,
                                  &body.sleeveName, &body.definition, &body.listedSleeveOrderCode})
    hash.text(*text);
  for (const double value :
       {body.diameter, body.length, body.collarHeight, body.sleeve.length, body.sleeve.distance,
        body.sleeve.innerRadius, body.sleeve.thickness, body.osstemGuideOffset,
        implant.sleeveInnerRadius, implant.sleeveOuterRadius})
    hash.length(value);
  for (const bool flag : {body.isPifFixationPin, body.needsSleeve, body.hasGuideSleeve,
                          body.isLargeSeries, body.useGlueHole, implant.trimWithModel})
    hash.integer(flag);
  hash.integer(body.guideDrillLength);
  hash.integer(body.faltrumSleeveCode);
  // Whether there is a value is fed before the value, so that an absent one differs from one of
  // zeros.
  hash.integer(body.across.has_value());
  if (body.across) hash.vector(*body.across, kDirectionStep);
  hash.vector(body.tangent, kDirectionStep);

  const SleeveBodyOptions& options = implant.options;
  // The rotations are rounded by the length step too, to 0.01 of their own unit.
  for (const double value :
       {options.botThickness, options.topThickness, options.ovality, options.sleeveRotation,
        options.mesialPlaneRotation, options.distalPlaneRotation, options.glueDiameter})
    hash.length(value);
  hash.integer(options.flags);
  hash.integer(options.glueVertical);
  hash.integer(options.glueHorizontal);
  hash.integer(options.glueCount);
  return hash.value();
}

// A missing mesh gives -1, an empty one 0. Vertices count in their order, and of the polygons only
// their number.
void addMesh(Hash& hash, const CFlatMesh* mesh) {
  hash.integer(mesh ? mesh->getNumberOfVertices() : -1);
  if (!mesh) return;
  hash.integer(mesh->getNumberOfPolygons());
  for (int vertex = 0; vertex < mesh->getNumberOfVertices(); ++vertex) {
    const Point3f& point = mesh->getVertex(vertex);
    for (int axis = 0; axis < 3; ++axis) hash.length(point[axis]);
  }
}

std::uint64_t designOf(const GuideSnapshot& snapshot) {
  Hash hash;
  for (const GuideElementSnapshot& element : snapshot.elements) {
    hash.integer(element.kind);
    hash.text(element.name);
    const GuideElementParameters& values = element.parameters;
    for (const double value :
         {values.footRadius, values.footDistance, values.tubeRadius, values.height})
      hash.length(value);
    // The count marks where an element's points end, so that a point passing from one element to
    // the next changes the hash.
    hash.integer(static_cast<std::int64_t>(element.points.size()));
    for (const GuidePoint& point : element.points) {
      hash.vector(point.position, kLengthStep);
      hash.integer(point.free);
      hash.integer(point.normal.has_value());
      if (point.normal) hash.vector(*point.normal, kDirectionStep);
    }
  }
  hash.integer(snapshot.workingDirection.has_value());
  if (snapshot.workingDirection) hash.vector(*snapshot.workingDirection, kDirectionStep);
  hash.text(snapshot.label.toStdString());
  addMesh(hash, snapshot.reductionSurface.get());
  hash.integer(snapshot.reductionOffset);
  return hash.value();
}

// The placement is 4 x 4 row by row, with the shift in the last column of the first three rows.
Vec3d originOf(const GuideXform& rows) { return {rows[3], rows[7], rows[11]}; }

/// Of the turn from `from` to `to`, in degrees.
double turnBetween(const GuideXform& from, const GuideXform& to) {
  // The trace of to * from^T, of the 3 x 3 parts.
  double trace = 0;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column)
      trace += to[4 * row + column] * from[4 * row + column];
  }
  // A turn by an angle a has the trace 1 + 2 cos a: a trace of 1 gives a cosine of 0, thus 90
  // degrees. Without the clamp, rounding just past -1 would make acos give NaN, which exceeds no
  // threshold, and a half turn would go unnamed.
  const double cosine = std::clamp((trace - 1) / 2, -1.0, 1.0);
  return std::acos(cosine) * 180 / std::numbers::pi;
}

/// Whether the design is the one computed once the points that implants carry, those picked on
/// their sleeve supports, are placed as their implants were then: moving an implant moves them,
/// and the implant's move is named already.
bool onlyFollowedImplants(const GuideFingerprint& computed, const GuideSnapshot& snapshot,
                          const std::vector<std::optional<std::size_t>>& before) {
  // Expects `before` to be filled for the snapshot's implants, by their index. With no carried
  // points there is nothing to put back, and the difference of the hashes stands.
  if (snapshot.carried.empty()) return false;
  GuideSnapshot then = snapshot;
  placePointsOnImplants(then, [&](const ON_UUID& id) -> std::optional<GuideXform> {
    for (std::size_t index = 0; index < snapshot.implants.size(); ++index) {
      if (snapshot.implants[index].id == id && before[index])
        return computed.implants[*before[index]].placement;
    }
    return std::nullopt;
  });
  // Any other change of the design is still in the copy and keeps the hashes apart.
  return designOf(then) == computed.design;
}

QString tr(const char* text) { return QCoreApplication::translate("TemplateExport", text); }

QString hex(std::uint64_t value) { return QString::number(value, 16); }

}  // namespace

GuideFingerprint fingerprintOf(const GuideSnapshot& snapshot) {
  GuideFingerprint fingerprint;
  for (const GuideImplantSnapshot& implant : snapshot.implants) {
    fingerprint.implants.push_back({implant.toothNumber, implant.placement, bodyOf(implant)});
  }
  fingerprint.design = designOf(snapshot);
  Hash scan;
  addMesh(scan, snapshot.scan.get());
  fingerprint.scan = scan.value();
  return fingerprint;
}

QString fingerprintText(const GuideFingerprint& fingerprint) {
  QStringList parts{QStringLiteral("1"), hex(fingerprint.design), hex(fingerprint.scan)};
  for (const GuideFingerprint::Implant& implant : fingerprint.implants) {
    QStringList values{QString::number(implant.toothNumber), hex(implant.body)};
    // 17 significant digits bring a double back exactly.
    for (const double value : implant.placement) values << QString::number(value, 'g', 17);
    parts << values.join(',');
  }
  return parts.join(' ');
}

std::optional<GuideFingerprint> readFingerprint(const QString& text) {
  const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
  // Three parts are a fingerprint without implants: the leading mark, the design and the scan.
  if (parts.size() < 3 || parts[0] != QLatin1String("1")) return std::nullopt;
  GuideFingerprint fingerprint;
  bool ok = true;
  const auto readHex = [&ok](const QString& value) {
    bool read = false;
    const std::uint64_t number = value.toULongLong(&read, 16);
    ok = ok && read;
    return number;
  };
  fingerprint.design = readHex(parts[1]);
  fingerprint.scan = readHex(parts[2]);
  for (qsizetype at = 3; at < parts.size() && ok; ++at) {
    const QStringList values = parts[at].split(',');
    // The tooth, the body and the 16 numbers of the placement.
    if (values.size() != 18) return std::nullopt;
    GuideFingerprint::Implant implant;
    // This overwrites `ok` instead of adding to it, which loses no earlier failure only because
    // the loops go on while `ok` is true.
    implant.toothNumber = values[0].toInt(&ok);
    implant.body = readHex(values[1]);
    for (int index = 0; index < 16 && ok; ++index)
      implant.placement[index] = values[2 + index].toDouble(&ok);
    fingerprint.implants.push_back(implant);
  }
  if (!ok) return std::nullopt;
  return fingerprint;
}

QStringList describeChanges(const GuideFingerprint& computed, const GuideSnapshot& snapshot) {
  const GuideFingerprint now = fingerprintOf(snapshot);
  QStringList changes;
  // For each implant of now, the one it was when the template was computed.
  std::vector<std::optional<std::size_t>> before(now.implants.size());
  for (std::size_t then = 0; then < computed.implants.size(); ++then) {
    const GuideFingerprint::Implant& was = computed.implants[then];
    const QString tooth = QString::number(was.toothNumber);
    // Implants are told apart by their teeth, and two at one tooth by their order.
    std::size_t index = 0;
    // With two implants at tooth 36 then and one now, the first takes it, and the second runs to
    // the end and is told as removed.
    while (index < now.implants.size() &&
           (before[index] || now.implants[index].toothNumber != was.toothNumber)) {
      ++index;
    }
    if (index == now.implants.size()) {
      changes << tr("The implant at %1 was removed.").arg(tooth);
      continue;
    }
    before[index] = then;
    const GuideFingerprint::Implant& is = now.implants[index];
    const double moved = distanceBetween(originOf(was.placement), originOf(is.placement));
    // Beyond 0.005 mm two decimals show at least 0.01, so a move is not told as 0.00.
    if (moved > kMovedBeyond) {
      changes
          << tr("The implant at %1 was moved by %2 mm.").arg(tooth, QString::number(moved, 'f', 2));
    }
    const double turned = turnBetween(was.placement, is.placement);
    if (turned > kTurnedBeyond) {
      // A turn that counts is never told as none.
      const int decimals = turned < 0.1 ? 2 : 1;
      // A turn of 0.04 is written with two decimals, as one would show 0.0.
      changes << tr("The implant at %1 was turned by %2°.")
                     .arg(tooth, QString::number(turned, 'f', decimals));
    }
    if (is.body != was.body) {
      changes
          << tr("The implant at %1 or its sleeve was changed (kind, size, sleeve or its support).")
                 .arg(tooth);
    }
  }
  // What no earlier implant has claimed is new, so this has to follow the pairing.
  for (std::size_t index = 0; index < now.implants.size(); ++index) {
    if (!before[index]) {
      changes << tr("An implant was added at %1.").arg(now.implants[index].toothNumber);
    }
  }
  // The second test copies the snapshot and hashes its design again, so it runs only where the
  // hashes differ; it needs the finished pairing.
  if (now.design != computed.design && !onlyFollowedImplants(computed, snapshot, before)) {
    changes << tr(
        "The template's design elements, working direction, label or reduction surface "
        "were changed.");
  }
  if (now.scan != computed.scan) changes << tr("The model scan was moved or replaced.");
  return changes;
}
