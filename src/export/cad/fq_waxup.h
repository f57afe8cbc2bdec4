#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "kernel/base/vertex.h"

class CFlatMesh;
class CParametricGeometry;
class ONX_Model;

/// One wax-up tooth as the partner's wax-up tooth file identifies it.
struct WaxupToothParams {
  /// 1 to 4, by the tooth's side of the bite spline's middle and its jaw.
  int quadrant = 0;
  /// From 1 next to the midline; 0 until the teeth of its quadrant are numbered.
  int position = 0;
  /// Whether the crown stands above its open margin, as in the lower jaw.
  bool lowerJaw = false;
  /// Of the spline point nearest to the centroid.
  double splineParameter = 0;
  Point3f centroid;
  Point3f boundaryCentre;
  Vec3f splineTangent;

  /// "quadrant position parameter" and two line feeds, the numbers as a stream writes them: what
  /// the wax-up tooth loader reads back.
  std::string text() const;
};

/// The tooth's record, its position left at 0. `spline` runs towards +x.
WaxupToothParams makeWaxupToothParams(const CFlatMesh& tooth, const CParametricGeometry& spline);

/// Numbers each quadrant's teeth along the spline, from the midline: quadrants 1 and 4 lie before
/// the spline's middle, so their last tooth is 1.
void numberWaxupTeeth(std::vector<WaxupToothParams>& teeth);

struct FqWaxupModel {
  std::unique_ptr<ONX_Model> model;
  /// In the order of the model's meshes.
  std::vector<WaxupToothParams> teeth;
  /// Why nothing was built; empty otherwise.
  QString failure;
};

/// The file's model: the bite spline "BiteSplineCurve", running towards +x, and one unnamed mesh
/// per connected piece of the wax-up with its record as the user string "ToothParams", all on
/// layer 0 and moved so that the spline's middle lies at the origin. The wax-up, in the case's
/// coordinates, may be null for the spline alone.
FqWaxupModel buildFqWaxupModel(const CParametricGeometry& biteSpline, const CFlatMesh* waxup);
