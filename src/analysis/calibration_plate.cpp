/*
 * Builds a plate of seats whose bores differ in width by small steps, to test how a sleeve fits.
 * The seats' widths and placements are laid out first, then a bore and a support are made for each
 * and moved into place. Supports and bars are united into one body, the bores into another mesh,
 * and a single cut takes the second from the first. The cut comes last because the bars run
 * through the seats and would otherwise block the bores. The first step that fails ends the build
 * with its reason in the result.
 */
#include "analysis/calibration_plate.h"

#include <QCoreApplication>
#include <algorithm>
#include <numbers>
#include <random>

#include "implants/sleeves/sleeve_definition.h"
#include "kernel/base/log.h"
#include "kernel/base/rotation.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/boolean/mesh_measures.h"
#include "kernel/boolean/unite_meshes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/tools/transform_mesh.h"
#include "kernel/nurbs/shapes/tube.h"
#include "kernel/nurbs/shapes/turned_surfaces.h"
#include "kernel/nurbs/spline/polylines.h"
#include "kernel/nurbs/tessellation/tessellation.h"

namespace {

constexpr double kDegree = std::numbers::pi / 180;
constexpr double kMaxTilt = 15;
constexpr double kTurnCentreHeight = 5;
// mm³: what a cut leaves below this is no part of the plate.
constexpr double kCrumb = 1;

QString tr(const char* text) { return QCoreApplication::translate("CalibrationPlate", text); }

// In [0, 1], the same on every platform for a given generator.
double unitDraw(std::mt19937& generator) {
  // The standard fixes the numbers that mt19937 yields but not how its distributions turn them
  // into reals, so the division is done here. The largest draw gives exactly 1.
  return static_cast<double>(generator()) / std::mt19937::max();
}

// Null stands for failure throughout: a missing surface or an empty tessellation gives null, so
// callers can pass on what they got and test once at the end.
std::unique_ptr<CFlatMesh> tessellated(const iTorv::NurbsSurf* surface) {
  if (!surface) return nullptr;
  auto mesh = std::make_unique<CFlatMesh>();
  if (meshFromNurbsSurfPerSpan(surface, *mesh, 7, 4) == 0) return nullptr;
  mesh->triangulate();
  mesh->mergeDuplicateVertices(1e-8);
  // A negative volume means that the polygons face inwards; turning them gives the unions and the
  // cut a consistent outside.
  if (meshVolume(*mesh) < 0) mesh->flipAllPolygons();
  return mesh;
}

// Turns the definition's outline about the z axis, using the values the definition holds at the
// time, so any changes to it must come first.
std::unique_ptr<CFlatMesh> revolvedSupport(const CSleeveDefinition& definition) {
  const std::unique_ptr<iTorv::NurbsSurf> outline = definition.getSurface();
  if (!outline) return nullptr;
  const std::unique_ptr<iTorv::NurbsSurf> turned =
      iTorv::revolve(*outline, Vector(0.0, 0.0, 0.0), Vector(0.0, 0.0, 1.0));
  return tessellated(turned.get());
}

std::unique_ptr<CFlatMesh> bar(const Point3d& from, const Point3d& to, double radius) {
  const std::unique_ptr<iTorv::NurbsSurf> line = makeNurbsLineFromVertices(from, to);
  const std::unique_ptr<iTorv::NurbsSurf> tube = tubeSurface(line.get(), radius, true, false);
  return tessellated(tube.get());
}

void writeStage(const CFlatMesh& mesh, const std::string& name) {
  if (logfile::isLogging()) mesh.writePolFile(logfile::debugPath(name));
}

}  // namespace

std::vector<CalibrationPiece> calibrationPieces(double pitch, std::uint32_t seed) {
  std::vector<CalibrationPiece> pieces;
  // Column 0 gets -0.10 and column 9 gets -0.01.
  for (int c = 0; c < 10; ++c) pieces.push_back({0.01 * (c - 10), 0, c, {}});
  pieces.push_back({0, 1, 9, {}});
  // For example, k = 13 gives 0.13 mm in row 3, column 3. The width for k = 0 equals that of the
  // lone seat in row 1, so it occurs twice on the plate.
  for (int k = 0; k < 20; ++k) pieces.push_back({0.01 * k, 2 + k / 10, k % 10, {}});
  std::mt19937 generator(seed);
  for (CalibrationPiece& piece : pieces) {
    // Each seat takes two draws, tilt before spin. Another order, or an extra draw, would change
    // the seats that a given seed produces.
    const double tilt = kMaxTilt * unitDraw(generator) * kDegree;
    const double spin = 360 * unitDraw(generator) * kDegree;
    // Tilted first, then turned about its axis.
    const Matrix3 rotation =
        RotationMatrix(Vector(0.0, 0.0, 1.0), spin) * RotationMatrix(Vector(1.0, 0.0, 0.0), tilt);
    // Rows run towards negative y: the seat in row 3, column 3 has the offset (3 * pitch, -3 *
    // pitch, 0). The bars rely on the same layout.
    piece.placement =
        C3DTransformation(rotation, Vector(piece.column * pitch, -piece.row * pitch, 0.0),
                          Vector(0.0, 0.0, kTurnCentreHeight));
  }
  return pieces;
}

std::unique_ptr<CFlatMesh> cutCalibrationBores(const CFlatMesh& body, const CFlatMesh& bores,
                                               QString& failure) {
  std::string reason;
  std::unique_ptr<CFlatMesh> cut =
      meshBoolean(&body, &bores, kDifference, nullptr, 1.75, kKeepStrays, &reason);
  if (!cut) {
    failure =
        tr("The bores could not be cut out of the plate: %1").arg(QString::fromStdString(reason));
    return nullptr;
  }
  // Where a bore passes close by a seat's wall it may cut off a crumb, which would print loose.
  std::vector<std::unique_ptr<CFlatMesh>> parts = cut->splitIntoComponents();
  // If the split yields nothing, the whole cut stands as the only part and still has to pass the
  // volume test.
  if (parts.empty()) parts.push_back(std::move(cut));
  // The sign of a volume depends on which way the polygons face, so its size is compared: a part
  // of 0.4 mm³ goes, one of 1 mm³ stays.
  std::erase_if(parts, [](const auto& part) { return std::abs(meshVolume(*part)) < kCrumb; });
  if (parts.empty()) {
    failure = tr("The bores leave nothing of the plate.");
    return nullptr;
  }
  // Counted after the crumbs are gone, so a plate with one loose crumb still passes, while two
  // larger parts do not.
  if (parts.size() > 1) {
    failure = tr("The bores cut the plate into %1 pieces: the bars do not hold every seat.")
                  .arg(parts.size());
    return nullptr;
  }
  return std::move(parts.front());
}

CalibrationPlate buildCalibrationPlate(const std::string& definitionJson, std::uint32_t seed) {
  CalibrationPlate result;
  CSleeveDefinition definition(definitionJson);
  if (const std::string problem = definition.problem(); !problem.empty()) {
    result.failure = QString::fromStdString(problem);
    return result;
  }
  const QString name = definition.sleeve().value("name").toString();
  const QString resource = definition.sleeve().value("resourcePath").toString();
  result.label = "zarn " + (name.isEmpty() && !resource.isEmpty() ? resource : name);
  const double bodyR = definition.number("bodyR"), rimR = definition.number("rimR");
  // Leaves 3.5 mm between the widest radii of neighbouring seats when upright. With bodyR 2.5 and
  // rimR 3 the pitch is 2 * (3 + 1.75) = 9.5.
  result.pitch = 2 * (std::max(bodyR, rimR) + 1.75);
  // These must be set before the loop below, as both the bores and the supports are built from
  // this definition.
  definition.setDouble("H", 0.0);
  definition.setDouble("topEx", 1.5);
  definition.setDouble("apexEx", 0.75);
  const double length = definition.number("L", 4.0);
  const double d = result.pitch;
  result.pieces = calibrationPieces(d, seed);

  std::vector<std::unique_ptr<CFlatMesh>> bores, bodies;
  for (const CalibrationPiece& piece : result.pieces) {
    std::string failure;
    std::unique_ptr<CFlatMesh> bore = definition.buildBodyMesh(piece.boreOffset, &failure);
    // The support does not depend on the bore offset, but it is built anew for each seat because
    // transformMesh changes the mesh in place.
    std::unique_ptr<CFlatMesh> body = revolvedSupport(definition);
    if (!bore || !body) {
      result.failure = tr("The seat with a bore %1 mm wider cannot be built: %2")
                           .arg(piece.boreOffset, 0, 'f', 2)
                           .arg(QString::fromStdString(
                               bore ? "the support's outline cannot be turned" : failure));
      return result;
    }
    // Bore and support take the same placement, so they stay aligned however the seat is tilted.
    transformMesh(*bore, piece.placement);
    transformMesh(*body, piece.placement);
    // The size is read before the bore is added, so the files count from 000 to 030.
    writeStage(*bore,
               QString::asprintf("rot-M-%03d.pol", static_cast<int>(bores.size())).toStdString());
    bores.push_back(std::move(bore));
    bodies.push_back(std::move(body));
  }
  const double z = -length / 2;
  // The bars follow the seats' grid from the first column to the last, also along row 1, where
  // only column 9 has a seat. The seats lie below z = 0, so a length of 4 puts the bars at z = -2.
  for (int r = 0; r < 4; ++r) bodies.push_back(bar({0, -r * d, z}, {9 * d, -r * d, z}, 2.0));
  // Slightly thicker than the bars along the rows. With equal radii, crossing bars would touch
  // tangentially at their tops and bottoms.
  for (int c = 0; c < 10; ++c) bodies.push_back(bar({c * d, 0, z}, {c * d, -3 * d, z}, 2.12));
  // The seats were checked as they were built, so only a bar can be null here; it must be caught
  // before the union takes the pointers.
  if (std::ranges::any_of(bodies, [](const auto& mesh) { return !mesh; })) {
    result.failure = tr("A bar of the plate cannot be built.");
    return result;
  }

  // The list only borrows the meshes; bores and bodies go on owning them and must outlive the
  // unions' work.
  const auto pointers = [](const std::vector<std::unique_ptr<CFlatMesh>>& meshes) {
    std::vector<const CFlatMesh*> list;
    for (const auto& mesh : meshes) list.push_back(mesh.get());
    return list;
  };
  const MeshUnion allBores = uniteMeshes(pointers(bores));
  const MeshUnion body = uniteMeshes(pointers(bodies));
  // Pairs of pointers avoid copying the unions. If both failed, the bores' reason is the one
  // reported.
  for (const auto& [union_, what] : {std::pair(&allBores, "bores"), std::pair(&body, "bodies")}) {
    if (!union_->mesh) {
      result.failure = tr("The %1 of the plate could not be joined: %2")
                           .arg(tr(what), QString::fromStdString(union_->failure));
      return result;
    }
  }
  writeStage(*allBores.mesh, "rot-M-allBores.pol");
  writeStage(*body.mesh, "rot-M-body.pol");
  // A failed cut leaves the plate null and writes its reason straight into the result, which still
  // carries the pieces, pitch and label.
  result.plate = cutCalibrationBores(*body.mesh, *allBores.mesh, result.failure);
  return result;
}
