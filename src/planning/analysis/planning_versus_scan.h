#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "kernel/archive/xform.h"

class CTarveluneDoc;
class oxaDocument;

/// The study of a post-operative case against its planning, read beside it from the case store:
/// the planning's bone, inserted as this case's wax-up and registered onto its CT, carries the
/// planning into this case.
class PlanningVersusScan {
 public:
  explicit PlanningVersusScan(CTarveluneDoc& doc) : m_doc(doc) {}

  /// Starts the fit of the wax-up, the planning's bone, to this case's CT.
  void fitPlanningBone();
  /// Starts the fit of the active implant to this case's CT.
  void fitPlanningImplant();
  /// Tells the deviation of each implant of this case from the planning's implant of its tooth,
  /// and shows each at its planned place as "2/4-CheckImplant".
  void analyzePlanningVersusScan();
  /// Writes the difference of this case's CT and the planning's, both in this case's frame.
  void prePostImageFusion();

 private:
  struct Planning {
    std::unique_ptr<oxaDocument> model;
    int caseNumber = 0;
    ON_Xform toThisCase;  ///< The wax-up's placement.
  };
  /// Asks for the planning's case number and version and reads it. None, the user told why, when
  /// it cannot be read.
  std::optional<Planning> openPlanning(bool withVolume);

  CTarveluneDoc& m_doc;
};
