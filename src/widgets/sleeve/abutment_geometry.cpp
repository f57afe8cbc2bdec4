/*
 * Works out where an implant's abutment, sleeve, safety cylinder and axis markers stand. Sizes are
 * first read from the implant into a plain struct; the other functions combine them with a frame
 * into bodies, each with a start, a unit direction, a height and a radius, and the last step hands
 * such a body to a mesh source. The builders do not touch the implant, so the same sizes serve for
 * any frame. Where there is a catalogue axis, it goes before that of the second segment.
 */
#include "widgets/sleeve/abutment_geometry.h"

#include <vtkPolyData.h>

#include <numbers>

#include "implants/implant.h"
#include "kernel/base/rotation.h"
#include "widgets/sleeve/sleeve_source.h"

namespace {

/// The surgical kit whose "TRI" "M-Line" sleeves sit higher on the implant.
constexpr int kRaisedSleeveKit = 43;
constexpr double kRaisedSleeveLift = 0.5;
constexpr double kPifPinSafetyDepth = 20.5;
constexpr double kSafetyCylinderAbove = 15;
constexpr double kAxisMarkerAbove = 2.5;
constexpr double kAxisMarkerLength = 40;
constexpr double kAxisMarkerRadius = 1;
constexpr double kImplantAxisMarkerRadius = 0.6 * kAxisMarkerRadius;
constexpr double kGuideAxisMarkerLength = 20;

}  // namespace

AbutmentSizes readAbutmentSizes(const oxaImplant& implant) {
  AbutmentSizes sizes;
  // A pin, or an implant in one piece or with an abutment of the catalogue, has no parametric one.
  // The catalogue's abutment and its add-on are surfaces of their own, which the implant's drags
  // carry along.
  const bool pin = implant.isFixationPinOrMini();
  sizes.segments = !pin && !implant.isOnePieceImplant() && implant.getAbutmentType() == 0 &&
                   implant.getOrderCodeAbutment().empty();
  // A pin gets a sleeve whatever needsSleeve() says.
  sizes.sleeve = pin || implant.needsSleeve();
  sizes.length1 = implant.getLength1Abutment();
  sizes.length2 = implant.getLength2Abutment();
  sizes.diameter = implant.getDiamAbutment();
  sizes.angle = implant.getAngleAbutment();

  const bool raised = implant.getCompany() == "TRI" && implant.getSurfaceType() == "M-Line" &&
                      implant.getSurgicalKitEnum() == kRaisedSleeveKit;
  // The lift is added to the implant's own distance: 9 becomes 9.5.
  sizes.sleeveDistance = implant.getDistSleeve() + (raised ? kRaisedSleeveLift : 0);
  sizes.sleeveLength = implant.getLengthSleeve();
  sizes.sleeveInnerRadius = implant.getInnerRadiusSleeve();
  sizes.sleeveThickness = implant.getThicknessSleeve();

  sizes.safetyThickness = implant.getThickSafetyCylinder();
  // The margin around the implant is kept beyond its length too: a length of 10 and a thickness of
  // 1.5 give 11.5.
  sizes.safetyDepth =
      implant.isPifFixationPin() ? kPifPinSafetyDepth : implant.getLength() + sizes.safetyThickness;
  sizes.implantDiameter = implant.getDiameter();
  // The highest z of the mesh in its own coordinates. Without a mesh, or with one that has no
  // points and so no bounds to go by, the top stays at 0, the shoulder.
  if (vtkPolyData* mesh = implant.mesh.getMesh(); mesh && mesh->GetNumberOfPoints() > 0) {
    sizes.implantTop = mesh->GetBounds()[5];
  }
  sizes.guideNumber = implant.getGuideNumber();
  if (const auto axis = implant.getAbutmentAxisPoints();
      axis && !pin && !implant.isOnePieceImplant()) {
    const auto [base, out] = *axis;
    // Two points that coincide give no direction to normalize, so the axis stays unset and its
    // users fall back on the segments or the implant axis.
    if (base.DistanceTo(out) > 1e-6) {
      sizes.catalogueAxis = {Point3d(base.x, base.y, base.z), Point3d(out.x, out.y, out.z)};
    }
  }
  return sizes;
}

AxisBody firstAbutmentSegment(const ImplantFrame& frame, const AbutmentSizes& sizes) {
  return {frame.base, frame.axis.normalized(), sizes.length1, sizes.diameter / 2};
}

AxisBody secondAbutmentSegment(const ImplantFrame& frame, const AbutmentSizes& sizes) {
  const Vec3d axis = frame.axis.normalized();
  const RotationMatrix tilt(Vector(frame.across), sizes.angle * std::numbers::pi / 180);
  // Without an angle the axis is taken as it is, which spares it the rounding of a rotation.
  const Vec3d direction = sizes.angle == 0 ? axis : Vec3d(tilt * axis).normalized();
  // Starts where the first segment ends, so a change of the first length moves this one along. The
  // tilt turns the direction only, not the start.
  return {frame.base + sizes.length1 * axis, direction, sizes.length2, sizes.diameter / 2};
}

Vec3d prostheticAxis(const AbutmentSizes& sizes) {
  if (sizes.catalogueAxis)
    return ((*sizes.catalogueAxis)[1] - (*sizes.catalogueAxis)[0]).normalized();
  // The default frame is the implant's own coordinate system, so the result still has to be turned
  // by the implant's placement to hold in the case.
  if (sizes.segments) return secondAbutmentSegment(ImplantFrame(), sizes).direction;
  return ImplantFrame().axis;
}

AxisBody guideSleeve(const ImplantFrame& frame, const AbutmentSizes& sizes) {
  const Vec3d axis = frame.axis.normalized();
  return {frame.base + sizes.sleeveDistance * axis, axis, sizes.sleeveLength,
          sizes.sleeveInnerRadius};
}

AxisBody safetyCylinder(const ImplantFrame& frame, const AbutmentSizes& sizes) {
  const Vec3d axis = frame.axis.normalized();
  // Built from the top down, hence the reversed axis. A safety depth of 11.5 gives a height of
  // 26.5, which ends 11.5 below the shoulder; a thickness of 1.5 around a diameter of 4 gives a
  // radius of 3.5.
  return {frame.base + kSafetyCylinderAbove * axis, -axis, sizes.safetyDepth + kSafetyCylinderAbove,
          sizes.safetyThickness + sizes.implantDiameter / 2};
}

void placeCylinder(oxaCylinderSource& source, const AxisBody& body) {
  source.SetCenter(body.start.data());
  source.SetDirection(body.direction.data());
  source.SetHeight(body.height);
  source.SetRadius(body.radius);
  source.SetResolution(kAbutmentBodyResolution);
}

void placeSleeve(oxaSleeveSource& source, const AxisBody& body, double thickness) {
  source.SetCenter(body.start.data());
  source.SetDirection(body.direction.data());
  source.SetHeight(body.height);
  source.SetRadius(body.radius);
  // The body's radius is the bore, and the wall is added outwards: 2.5 with a thickness of 0.5
  // gives 3.
  source.SetRadiusOuter(body.radius + thickness);
  source.SetResolution(kAbutmentBodyResolution);
}

AxisBody implantAxisMarker(const ImplantFrame& frame, const AbutmentSizes& sizes, bool faltrum) {
  const Vec3d axis = frame.axis.normalized();
  if (faltrum) {
    // The guide's number serves as the distance from the shoulder in millimetres: guide 12 starts
    // the marker at 12 and ends it at 32.
    return {frame.base + sizes.guideNumber * axis, axis, kGuideAxisMarkerLength, kAxisMarkerRadius};
  }
  // A mesh that ends 0.5 above the shoulder gives a marker from 3 to 43.
  return {frame.base + (sizes.implantTop + kAxisMarkerAbove) * axis, axis, kAxisMarkerLength,
          kImplantAxisMarkerRadius};
}

AxisBody abutmentAxisMarker(const ImplantFrame& frame, const AbutmentSizes& sizes) {
  if (sizes.catalogueAxis) {
    const Vec3d axis = frame.axis.normalized();
    // The part along the axis is taken out, so the frame's directions stand at right angles even
    // if `across` is a little off. It must not run along the axis, as nothing would be left to
    // normalize.
    const Vec3d across = (frame.across - dot(frame.across, axis) * axis).normalized();
    const auto inFrame = [&](const Point3d& own) {
      // In the default frame the three directions are x, y and z, so (1, 2, 3) stays (1, 2, 3).
      return frame.base + own.x() * across + own.y() * cross(axis, across) + own.z() * axis;
    };
    const Point3d start = inFrame((*sizes.catalogueAxis)[0]);
    // Both ends go through the frame and are then subtracted, so the base cancels out and only the
    // turn is left.
    const Vec3d direction = (inFrame((*sizes.catalogueAxis)[1]) - start).normalized();
    return {start, direction, kAxisMarkerLength, kAxisMarkerRadius};
  }
  const AxisBody second = secondAbutmentSegment(frame, sizes);
  return {second.start, second.direction, kAxisMarkerLength, kAxisMarkerRadius};
}
