#pragma once

#include <optional>

#include "kernel/archive/xform.h"
#include "kernel/base/transformation.h"
#include "kernel/mesh/flat_mesh.h"

/// The model of a check pin that stands in an implant's sleeve, coaxial with the implant: a
/// cylinder closed at its top.
struct CheckPinModel {
  double radius = 0;
  double length = 0;
  double top = 0;  ///< The height of its top above the implant's origin, along the axis, mm.
};

/// The radius of the standard check pin for the implant's surgical kit; the sleeve's inner radius
/// for a kit without a pin of its own.
double standardCheckPinRadius(int kitEnum, double implantDiameter, double innerRadiusSleeve);

/// The radius of the sleeve pin that the study fits to the CT in an implant's sleeve; the sleeve's
/// inner radius for a kit without a pin of its own.
double sleevePinRadius(int kitEnum, double innerRadiusSleeve);

/// A check pin that the scan shows.
struct FoundCheckPin {
  /// The realised placement of the implant's frame: the planned one moved as the pin moved.
  ON_Xform realised;
  CFlatMesh pin;  ///< At its fitted place in the case.
};

/// Fits the pin, placed on the implant's planned placement and then moved by `preAlignment`, onto
/// the scan of the manufactured template (in case coordinates, its facet hash built). None when
/// the fit does not hold: the scan shows no pin there.
std::optional<FoundCheckPin> findCheckPin(const CFlatMesh& scan, const ON_Xform& planned,
                                          const CheckPinModel& model,
                                          const C3DTransformation& preAlignment = {});

/// The motion that carries the planned pin, whose top the placement puts on the implant's axis,
/// onto the pin that the scan shows there: the largest piece of scan within five radii of the
/// planned axis gives the realised axis and top. The identity when 30 facets or fewer lie there.
C3DTransformation computePinAxisCorrection(const CFlatMesh& scan, const ON_Xform& pinPlacement,
                                           double radius);

/// The 4 x 4 matrix of a motion, and back.
ON_Xform toXform(const C3DTransformation& motion);
C3DTransformation toTransformation(const ON_Xform& xform);
