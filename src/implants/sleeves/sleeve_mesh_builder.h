#pragma once

#include <QJsonObject>
#include <memory>
#include <string>

#include "kernel/mesh/flat_mesh.h"

/// What a sleeve body is turned from: the numbers of a sleeve definition's "Sleeve" object, see
/// `CSleeveDefinition`. Lengths in millimetres, z along the sleeve's axis.
struct SleeveMeshParameters {
  double holeR = 0;
  double bodyR = 0;
  double L = 0;
  double H = 0;
  double tailleStart = 0;
  double tailleH = 0;
  double tailleR = 0;
  double rimHeight = 0;
  double rimR = 0;
  double bottomRFase = 0;
  /// The cut body that the template loses, rather than the sleeve itself.
  bool cutMode = false;
  int numRimFacets = 0;
  double xOnRimFacets = 0;
  double rimRotOffset = 0;  ///< Radians.
  double offset = 0;        ///< The clearance of the cut body.
  double keyGuideLength = 0;
  double keyGuideHeight = 0;
  double keyGuideWidth = 0;
  bool printSleeveHousing = true;
  double xOnBodyFacets = 0;
  double heightOfStartOfSlope = 0;
  bool catchSleeveBelow = false;
  double stepBoreOnBodyRadius = 0;
  double stepBoreOnBodyHeight = 0;
  double xOnRimCircularCutout = 0;
  double keyRotationZ = 0;  ///< Degrees.
  bool rimOnTop = false;
  int keyGuideCount = 0;
  double extraLengthForFixationPin = 0;
};

/// The closed mesh of the sleeve or of its cut body, about the z axis. Null, with the reason, for
/// sizes that give no body (no hole, no length, no wall) and when one of its booleans fails: a cut
/// body without its facets or key guides would look right and hold the sleeve wrong.
std::unique_ptr<CFlatMesh> buildSleeveMeshFromParameters(const SleeveMeshParameters& parameters,
                                                         std::string* failure = nullptr);

/// Reads the parameters of the object that holds "Sleeve" and builds with them.
std::unique_ptr<CFlatMesh> sleeveMeshFromJson(const QJsonObject& root, bool cutMode, double offset,
                                              std::string* failure = nullptr);
/// The same from a JSON text, which must hold a "Sleeve" object.
std::unique_ptr<CFlatMesh> sleeveMeshFromText(const std::string& json, bool cutMode, double offset,
                                              std::string* failure = nullptr);
inline std::unique_ptr<CFlatMesh> buildSleeveBodyFromText(const std::string& json,
                                                          std::string* failure = nullptr) {
  return sleeveMeshFromText(json, false, 0, failure);
}
inline std::unique_ptr<CFlatMesh> buildSleeveCutFromText(const std::string& json, double offset,
                                                         std::string* failure = nullptr) {
  return sleeveMeshFromText(json, true, offset, failure);
}

/// Deletes every polygon that borders on no other polygon but one. False for null.
bool removeSingleNeighbourPolygons(CFlatMesh* mesh);
