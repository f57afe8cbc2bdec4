#pragma once

#include <string>

#include "kernel/archive/color.h"
#include "kernel/archive/xform.h"

class oxaImplant;
struct DrillingPlanRecord;

/// What the program itself knows of the makers' kits, for one implant. Go through the implant where
/// it has an operation of the same name: that asks the catalogue first.
class CImplantKitRules {
 public:
  explicit CImplantKitRules(oxaImplant& implant) : m_implant(implant) {}
  CImplantKitRules(const CImplantKitRules&) = delete;

  bool isKitApplicable(int kit) const;
  /// Stores the kit and gives the implant its sleeve. A kit that does not suit the implant may give
  /// way to the catalogue's default. False for a black-listed one, which leaves no kit.
  bool setSurgicalKit(int kit);
  /// Takes the catalogue's default kit if the current one cannot be chosen and that one can.
  void fallBackToDefaultKit();
  /// After a change of size, for the few kits whose sleeve follows the size.
  void applyKitSleeveDefaults();

  /// False where the printed hole itself guides the drill.
  bool needsSleeve() const;
  /// False where the template gets nothing at all for the implant.
  bool hasGuideSleeve() const;
  /// The key of the sleeve's definition, or the path of its model among the resources.
  std::string getSleeveName() const;
  /// From the sleeve model's coordinates into the case's.
  ON_Xform getSleeveTransform() const;
  /// False, leaving `color` alone, unless the kit is colour-coded.
  bool getKitColor(ON_Color& color) const;

  double computeSleeveDistanceStep(int direction, double& sleeveLength) const;
  double computeSleeveLengthStep(int direction, double& distance) const;
  bool canStepSleeveInnerRadius(int direction) const;
  bool canStepSleeveOuterRadius(int direction) const;
  bool stepSleeveInnerRadius(int steps);

  bool canStepImplantLength(double& length, int direction) const;
  bool stepImplantLength(int direction, bool force);
  /// Moves the sleeve instead in the Faltrum edition.
  bool stepImplantDiameter(int direction, bool force);

  /// From the top of the sleeve to the next drill stop.
  double getDrillStopOffset() const;
  double getDrillLength() const;
  DrillingPlanRecord& fillDrillingPlan(DrillingPlanRecord& record) const;

 private:
  void applyKitRow(int previousKit);
  void leavePilotKit();

  oxaImplant& m_implant;
  // An assignment may assign other kits in turn; these two break the circles that it can get into.
  bool m_fallingBack = false;
  bool m_leavingPilotKit = false;
};
