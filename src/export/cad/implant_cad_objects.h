#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "kernel/archive/brep.h"
#include "kernel/archive/model.h"

class CParametricGeometry;
class UserPrompts;
class oxaImplant;

/// The guide bodies that the CAD export reads once from the resources; each may be missing.
struct CadResourceBodies {
  std::unique_ptr<ON_Brep> straumannSpoon, astraSpoonNarrow, astraSpoonWide;
  /// The two-sleeve set of the Velsa kit: all its breps.
  std::unique_ptr<ONX_Model> twoSleeveSet;
};

/// Where an implant's abutment widget stands, in the case's coordinates.
struct AbutmentAxis {
  ON_3dPoint centre;
  ON_3dVector implantAxis;  ///< A unit vector.
};

/// What the implant bodies of one CAD export share.
struct ImplantCadContext {
  ONX_Model& model;
  const CadResourceBodies& bodies;
  /// The case's bite spline; null without one.
  const CParametricGeometry* biteSpline = nullptr;
  /// The template's printer offset in millimetres.
  double printerOffset = 0;
  bool faltrumEdition = false;
  /// Whether the implants' own body meshes go along, for investigation.
  bool withImplantBodies = false;
  /// Tells the user of a sleeve length that a kit changed; may be null.
  UserPrompts* prompts = nullptr;
  /// Names each object by the universal tooth number, not the FDI one.
  bool universalNotation = false;
  /// The abutment widget of an implant, if a view shows one.
  std::function<std::optional<AbutmentAxis>(const oxaImplant&)> abutmentAxis;
};

/// Adds an implant's planning objects to the model on their layers: bore, sleeve and implant as
/// closed cylinders, the sleeve bodies of the template, the guide parts of its kit (the turned ones
/// closed), its axis, abutment and apex lines. Each object is named by its kind and the implant's
/// tooth, as "Implant-36" or "GuideBody-36-2". A kit's required sleeve length is enforced first.
/// An implant without a placement adds nothing.
void addImplantCadObjects(ImplantCadContext& context, oxaImplant& implant);

/// The layers of the CAD export, in their order in the file.
namespace CadLayer {
enum Index : int {
  Radiological = 0,
  Reference = 1,
  Implants = 2,
  Sleeves = 3,
  Abutments = 4,
  Model = 5,
  Waxup = 6,
  Template = 7,
  BoneSurface = 8,
  Cutters = 9,
  Version = 10,
  Misc = 11,
  BiteSpline = 12,
  Nerve = 13,
};
}  // namespace CadLayer
