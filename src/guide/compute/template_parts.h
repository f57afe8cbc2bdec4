#pragma once

// The parts of a template: which one is kept, and how the user is told of its sleeve supports and
// of what was left out.

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "guide/compute/place_naming.h"

class CFlatMesh;

/// How the user is told where an implant stands: "tooth 12" (FDI number), or where `count`
/// implants of the design stand at that tooth, the `order`th of them: "implant 2 of 2 at tooth 12".
QString implantAtTooth(int tooth, int order = 1, int count = 1);
/// How the user is told of the support of the implant there, as `implantAtTooth` names it.
QString sleeveSupportName(const QString& implant);
/// The warning for a support that the scan took away from the template, whole or for the most part.
QString supportWithinScanWarning(const QString& implant);
/// The warning for a support of which the template keeps only a sliver: `seat` is the share of
/// the wall that its sleeve sits in.
QString supportOnASliverWarning(const QString& implant, double seat);
/// The warning for a sleeve that reaches `depth` millimetres into the model scan.
QString sleeveInScanWarning(const QString& implant, double depth);

/// A sleeve support as it went into the template: its implant, by its place in the design, the
/// implant's tooth and the support's solid; where other implants stand at that tooth, where this
/// one stands as `implantAtTooth` names it.
struct SupportSolid {
  int implant = 0;
  int toothNumber = 0;
  const CFlatMesh* solid = nullptr;
  QString at = {};
};
/// A wire's solid as it went into the template, named as the naming's pieces name it.
struct WireSolid {
  QString name;
  const CFlatMesh* solid = nullptr;
};
/// Keeps the template's part of the most volume and warns of each other part left out, named by
/// the implant's support or the element that it holds; the rest, loose bits, by their volume and
/// the place of the largest. A support goes with the parts that carry its surface: it is left out
/// when the parts left out carry more of it than the part kept. `isReached`, where given, tells
/// whether an element of the design reaches the support of an implant: one left out that nothing
/// reaches is told so. One that a piece of one of `wires` reaches, which the scan cut off from the
/// wire's rest in the part kept, is told of with that piece, and `onCutOffWires` gets what to
/// change for it by its implant, as a clause. Returns the implants of the supports left out.
std::set<int> keepLargestPart(std::unique_ptr<CFlatMesh>& guide,
                              const std::vector<SupportSolid>& supports, const CFlatMesh& scan,
                              const PlaceNaming& naming, std::vector<QString>& warnings,
                              const std::function<bool(int implant)>& isReached = {},
                              const std::vector<WireSolid>& wires = {},
                              std::map<int, QString>* onCutOffWires = nullptr);
