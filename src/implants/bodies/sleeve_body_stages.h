#pragma once

// The stages of the sleeve bodies, and the pieces that more than one of them uses. All work in the
// implant's frame: z along its axis towards the sleeve, which reaches from z0 to z0 + L.

#include <memory>
#include <string>
#include <vector>

#include "implants/bodies/sleeve_bodies.h"

class CFlatMesh;
class CSleeveDefinition;

namespace iTorv {
class NurbsSurf;
}

/// The sleeve as the bodies see it: the kit's sizes, which may differ from the implant's.
struct SleeveDimensions {
  double R = 0;  ///< The sleeve's outer radius, which the support's wall goes round.
  double H = 0;  ///< The seat's radius, the printer offset included.
  double C = 0;  ///< The radius of the recess for a collar at the top.
  /// 3 a plain seat, 4 one that widens to C over the top millimetre, 5 a collar recess.
  int kind = 3;
  /// How far the collar recess of a kind-5 seat reaches below the sleeve's top. The support's
  /// ring and the bore both step from the seat to the collar there, so one value serves both.
  double collarDepth = 0.5;
  double L = 0;
  double z0 = 0;
  double T = 0;   ///< The sleeve's wall.
  double Tb = 0;  ///< The support's wall at the bottom and at the top.
  double Tt = 0;
  double t = 0;  ///< The printer offset.
  bool catchBelow = false;
};

SleeveDimensions computeSleeveDimensions(const SleeveBodySnapshot& implant,
                                         const SleeveBodyOptions& options);

/// How a sleeve caught from below is held: the ring's lip under its lower end, and the step by
/// which the drill channel below narrows to the sleeve's seat.
struct SleeveCatch {
  double ringLip = 0;   ///< How far the ring's lip reaches in under the seat.
  double ringDrop = 0;  ///< How far below the sleeve the lip's chamfer ends.
  double boreDrop = 0;  ///< How far below the sleeve the channel begins to narrow.
  double boreLip = 0;   ///< How far inside the seat it narrows.
};

SleeveCatch sleeveCatch(const SleeveBodySnapshot& implant);

/// What the support stage hands on to the bore stage.
struct SupportFacts {
  int lastProfileIndex = 3;
};

/// Appends the support to `support`. Fails only where a body cannot be made at all.
SleeveBodyResult buildSleeveSupport(const SleeveBodySnapshot& implant,
                                    const SleeveBodyOptions& options, const SleeveDimensions& sizes,
                                    CFlatMesh& support, SupportFacts& facts);

/// Appends the bore to `bore`.
SleeveBodyResult buildSleeveBore(const SleeveBodySnapshot& implant,
                                 const SleeveBodyOptions& options, const SleeveDimensions& sizes,
                                 const SupportFacts& facts, CFlatMesh& bore);

// From the implant's sleeve definition, with its own distance and length put in.

/// The support's outline; null without a definition.
std::unique_ptr<iTorv::NurbsSurf> buildSleeveSurface(const SleeveBodySnapshot& implant,
                                                     double topEx, double apexEx,
                                                     bool catchSleeveBelow);
/// Appends the cut body of the sleeve, with its glue channels and slots. False without a definition
/// or when it cannot be built; then `failure` says why, unless there was no definition.
bool buildSleeveHousingMesh(const SleeveBodySnapshot& implant, CFlatMesh& out, double offset,
                            bool catchSleeveBelow, const SleeveBodyOptions& options,
                            std::string* failure);
/// Adds the glue channels and the kits' slots to a cut body. False when a boolean failed.
bool addSleeveSupportCutouts(const SleeveBodySnapshot& implant, CFlatMesh& mesh,
                             const SleeveBodyOptions& options);
/// Unites the glue grooves and holes with a cut body, or takes them out of a solid support. False
/// when the boolean failed; the mesh is then as it was.
bool addSleeveGlueChannels(const SleeveBodySnapshot& implant, CFlatMesh& mesh,
                           const SleeveBodyOptions& options, bool unite);
/// Turns about the z axis; no change below 1e-10.
void rotateMeshAboutZ(double radians, CFlatMesh& mesh);

/// The window through the support for a sleeve open at one side: 1.8 `width` across, reaching
/// `depth` × 1.31 from the axis away from the arch's inside (towards it with `oppositeSide`), with
/// a rounded floor at the definition's "heightOfUCutout". In the implant's frame.
std::unique_ptr<CFlatMesh> buildUCutoutMesh(const SleeveBodySnapshot& implant, double width,
                                            double depth, bool oppositeSide, double turnDegrees);

/// The turned body of the (radius, height) list, with `count` flat faces at distance b from the
/// axis up to height c, the first turned by `angle` about z and the others evenly round. Null when
/// a face cannot be cut.
std::unique_ptr<CFlatMesh> buildFlattedBore(const std::vector<double>& list, double b, double c,
                                            int count, double angle, bool capped, bool closed);

/// The closed ellipse in the plane z = c with semi-axes a along x and a × b along y.
std::unique_ptr<iTorv::NurbsSurf> makeEllipseCurve(double a, double b, double c);

/// Whether the kit's sleeve is a key of the makers' lists, from which its definition should come.
bool isListedSleeveName(const std::string& name);
/// The reason when the kit needs a definition that it lacks or that cannot be read; else empty.
std::string missingDefinitionReason(const SleeveBodySnapshot& implant);

bool isKitWithNarrowSleeve(const SleeveBodySnapshot& implant);
bool isKitWithWideSleeve(const SleeveBodySnapshot& implant);
