#include "guide/label/imprinted_label.h"

#include <QByteArray>

#include "guide/label/text_mesh.h"
#include "kernel/base/log.h"
#include "kernel/base/stopwatch.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/nurbs/construction/interpolation.h"
#include "kernel/surfnet/mesh_ribbon.h"

using iTorv::NurbsSurf;

namespace {

constexpr double kTextSize = 4;
constexpr double kBandHalfWidth = 1.6;
constexpr int kLinePoints = 6;

void dumpIfAsked(const CFlatMesh& mesh, const char* name) {
  if (qEnvironmentVariableIsSet("LOG_STENT_TEXT")) mesh.writePolFile(logfile::debugPath(name));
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

// Stretches the letters over the whole band; they keep their depth along its normal.
void wrapOntoBand(CFlatMesh& letters, const NurbsSurf& band) {
  const Box3f box = letters.getBoundingBox();
  const Interval u = band.getRange(kDirU), v = band.getRange(kDirV);
  const double width = std::max(1e-9f, box.max.x() - box.min.x());
  const double height = std::max(1e-9f, box.max.y() - box.min.y());
  for (int vertex = 0; vertex < letters.getNumberOfVertices(); ++vertex) {
    const Point3f p = letters.getVertex(vertex);
    const double s = u.start + (p.x() - box.min.x()) / width * (u.end - u.start);
    const double t = v.start + (p.y() - box.min.y()) / height * (v.end - v.start);
    Vector point, normal;
    band.getPointAndNormal(s, t, point, normal);
    letters.setVertex(vertex, Point3f((point + p.z() * normal.normalized()).toVertex()));
  }
}

}  // namespace

LabelEngraving imprintLabel(const CFlatMesh& templateMesh, const std::u16string& text,
                            const NurbsSurf& archCurve, double offset, double depth,
                            bool lowerJaw) {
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
  wrapOntoBand(*letters, *band);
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
