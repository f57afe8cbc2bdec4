/*
 * Gathers the research studies as public members built on one document, so a caller reaches them
 * through a single object.
 */
#pragma once

#include <memory>

#include "planning/analysis/fq_registration.h"
#include "planning/analysis/geometry_generators.h"
#include "planning/analysis/implant_position_study.h"
#include "planning/analysis/planning_versus_scan.h"
#include "planning/analysis/post_scan_analysis.h"
#include "planning/analysis/soft_tissue_study.h"
#include "planning/analysis/study_fits.h"
#include "planning/analysis/velk_study.h"

class CTarveluneDoc;

/// The research studies that the study menu starts, each on the current case.
class Studies {
 public:
  // The document has to outlive this object: members such as postScan, softTissue and fits keep a
  // reference to it.
  explicit Studies(CTarveluneDoc& doc)
      : postScan(doc),
        planningVersusScan(doc),
        implantPosition(doc),
        softTissue(doc),
        fits(doc),
        velk(doc),
        fq(doc),
        generators(doc) {}

  // The members are constructed in the order of these declarations, whatever the order of the
  // initializer list.
  PostScanAnalysis postScan;
  PlanningVersusScan planningVersusScan;
  ImplantPositionStudy implantPosition;
  SoftTissueStudy softTissue;
  StudyFits fits;
  VelkStudy velk;
  FqRegistration fq;
  GeometryGenerators generators;
};
