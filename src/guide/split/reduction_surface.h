#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "kernel/archive/xform.h"
#include "kernel/base/vertex.h"

class CFlatMesh;

/// An implant that the reduction surface passes over: its placement and the arch's directions at
/// it, all in case coordinates.
struct ReductionImplant {
  ON_Xform placement;
  Vec3d buccal;
  Vec3d mesial;
};

/// What the reduction surface is built from. Lengths in micrometres where the case stores them so,
/// else in millimetres.
struct ReductionSurfaceRequest {
  std::vector<ReductionImplant> implants;
  /// Above each implant's origin along its axis.
  int elevationMicrons = 1000;
  /// The width by which the surface goes on beyond its buccal and lingual borders.
  int extensionMicrons = 12000;
  /// Pairs (tangential offset, height) that prolong the surface beyond the first and the last
  /// implant along the arch, each further out than the one before.
  std::vector<std::pair<double, double>> prolongation;
  bool lowerJaw = true;
  /// Samples of the bite curve from its start to its end; empty without one, and the implants keep
  /// their order.
  std::vector<Point3d> archSamples;
  /// The case's vertical, along which the prolongation rises and which the surface faces.
  Vec3d vertical{0, 0, 1};
};

/// The surface above the implants that the template is split along, facing upwards in the lower
/// jaw and downwards in the upper. Each implant gives two bucco-lingual segments, 1 mm mesially and
/// distally of its axis, from 2.25 mm buccally to 1.575 mm lingually of it. Null without implants,
/// or where the surface through them would swing.
std::unique_ptr<CFlatMesh> buildReductionSurface(const ReductionSurfaceRequest& request);

/// The numbers of the text taken in pairs, as far as there are whole pairs of numbers.
std::vector<std::pair<double, double>> parseProlongation(const QString& text);

/// Why `request`, whose offsets the user gave as `prolongation`, builds no surface, and the change
/// of it that does build one: the widest extension that can be continued beside the implants along
/// this arch, else no offsets; else what to check.
QString noReductionSurfaceAdvice(const ReductionSurfaceRequest& request,
                                 const QString& prolongation);
