#include "guide/label/imprinted_label.h"

#include "guide/label/text_mesh.h"
#include "kernel/base/log.h"
#include "kernel/base/stopwatch.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/surfnet/mesh_ribbon.h"

using iTorv::NurbsSurf;

namespace {

constexpr double kTextSize = 4;
constexpr double kBandHalfWidth = 1.6;
constexpr int kLinePoints = 6;

constexpr double kBodyTextSize = 4;
constexpr double kBodyTextDepth = 0.15;
constexpr int kBodySubdivisions = 3;

void dumpIfAsked(const CFlatMesh& mesh, const char* name) {
  if (logfile::isDebugSwitchOn("LOG_STENT_TEXT")) mesh.writePolFile(logfile::debugPath(name));
}

// The line that the text follows: beside the middle of the arch, on the side away from the
// template's inside on the lower jaw.
std::unique_ptr<NurbsSurf> textLine(const NurbsSurf& arch, double offset, bool lowerJaw) {
  const Interval range = arch.getRange(kDirU);
  const double u0 = range.start + 0.15 * (range.end - range.start);
  const double u1 = range.start + 0.85 * (range.end - range.start);
  const Vector startTangent = arch.getStartTangent().normalized();
  const Vector endTangent = arch.getEndTangent().normalized();
  const Vector chord = arch.pointAt(u1) - arch.pointAt(u0);
  Vector normal = cross(startTangent, endTangent);
  if (normal.norm() < 1e-6) normal = cross(chord, arch.pointAt(0.5 * (u0 + u1)) - arch.pointAt(u0));
  Vector side = cross(normal.normalized(), chord).normalized();
  if (side.norm() == 0) return nullptr;
  if (dot(side, startTangent - endTangent) < 0) side *= -1;
  if (!lowerJaw) side *= -1;

  CDataPointList points;
  for (int i = 0; i < kLinePoints; ++i) {
    const double u = u0 + (u1 - u0) * i / (kLinePoints - 1);
    points.append(CDataPoint(arch.pointAt(u) + offset * side, Vector{0, 0}));
  }
  return interpolPoints(CDataPointSubset(points), kChordLengthParams, 3, false, false);
}

// Whether the letters, laid along the band with their tops towards its v direction, would stand
// on their heads: the band's normal is the template's outward one, so their tops point along
// normal x tangent, seen at the middle of the band.
bool headsPointAgainst(const NurbsSurf& band, const Vec3d& up) {
  const Interval u = band.getRange(kDirU), v = band.getRange(kDirV);
  const DerivTable derivatives =
      band.evalDerivatives(1, 0.5 * (u.start + u.end), 0.5 * (v.start + v.end));
  const Vector along = derivatives[1][0], across = derivatives[0][1];
  const Vector tops = cross(cross(along, across), along).normalized();
  // On a face that looks along `up` either way reads; the arch's own then holds.
  return dot(tops, Vector{up.x(), up.y(), up.z()}.normalized()) < -0.05;
}

// Stretches the letters over the whole band; they keep their depth along its normal. Turned, they
// run against u with their tops against v: a half turn within the band, so still not mirrored.
void wrapOntoBand(CFlatMesh& letters, const NurbsSurf& band, bool turned) {
  const Box3f box = letters.getBoundingBox();
  const Interval u = band.getRange(kDirU), v = band.getRange(kDirV);
  const double width = std::max(1e-9f, box.max.x() - box.min.x());
  const double height = std::max(1e-9f, box.max.y() - box.min.y());
  for (int vertex = 0; vertex < letters.getNumberOfVertices(); ++vertex) {
    const Point3f p = letters.getVertex(vertex);
    double along = (p.x() - box.min.x()) / width, across = (p.y() - box.min.y()) / height;
    if (turned) along = 1 - along, across = 1 - across;
    const double s = u.start + along * (u.end - u.start);
    const double t = v.start + across * (v.end - v.start);
    Vector point, normal;
    band.getPointAndNormal(s, t, point, normal);
    letters.setVertex(vertex, Point3f((point + p.z() * normal.normalized()).toVertex()));
  }
}

}  // namespace

LabelEngraving imprintLabel(const CFlatMesh& templateMesh, const std::u16string& text,
                            const NurbsSurf& archCurve, double offset, double depth, bool lowerJaw,
                            const std::optional<Vec3d>& up) {
  LabelEngraving result;
  const auto line = textLine(archCurve, offset, lowerJaw);
  if (!line) {
    result.failure = "The arch gives no line for the label.";
    return result;
  }
  auto letters = textToMesh(text, kTextSize, depth, std::nullopt, &result.failure);
  if (!letters) return result;
  if (letters->getNumberOfPolygons() == 0) {
    result.failure = "The label has no letters.";
    return result;
  }
  const auto band = iTorv::projectOntoMesh(*line, templateMesh, kBandHalfWidth, kBandHalfWidth, 2);
  if (!band) {
    result.failure = "The label finds no place on the template beside the arch.";
    return result;
  }
  wrapOntoBand(*letters, *band, up && headsPointAgainst(*band, *up));
  dumpIfAsked(templateMesh, "Text-A.pol");
  dumpIfAsked(*letters, "Text-B.pol");

  std::string failure;
  {
    const iTorv::CBenchmark watch("nurbslib boolean");
    result.mesh = meshBoolean(&templateMesh, letters.get(), kDifference, nullptr, 1.75, kKeepStrays,
                              &failure);
  }
  if (!result.mesh || !result.mesh->isClosed()) {
    result.mesh.reset();
    result.failure = "The label could not be engraved: " + failure;
    return result;
  }
  dumpIfAsked(*result.mesh, "withText.pol");
  return result;
}

LabelEngraving buildImprintedBody(const CFlatMesh& body, const std::u16string& text) {
  LabelEngraving result;
  auto letters = textToMesh(text, kBodyTextSize, kBodyTextDepth, kBodyTextDepth, &result.failure);
  if (!letters) return result;
  if (letters->getNumberOfPolygons() == 0) {
    result.failure = "The text has no letters.";
    return result;
  }
  CFlatMesh fine = body;
  for (int pass = 0; pass < kBodySubdivisions; ++pass) fine.subdivide(true);
  const auto line = makeNurbsLine(Vector{-39.40122604370117, 10, 7.598698616027832},
                                  Vector{10.1499605178833, 10, 7.632098197937012});
  // Without a strip the letters stay flat where they were made.
  if (const auto band = iTorv::projectOntoMesh(*line, fine, kBandHalfWidth, kBandHalfWidth, 2)) {
    wrapOntoBand(*letters, *band, false);
  }
  std::string failure;
  result.mesh =
      meshBoolean(&fine, letters.get(), kDifference, nullptr, 1.75, kKeepStrays, &failure);
  if (!result.mesh || !result.mesh->isClosed()) {
    result.mesh.reset();
    result.failure = "The text could not be engraved: " + failure;
  }
  return result;
}
