#pragma once

#include <vtkSmartPointer.h>

#include <vector>

#include "kernel/base/box.h"

class CTarveluneDoc;
class vtkExtractVOI;

// The parts of the volume that belong to the current jaw. `distance` is how far they reach beyond
// the bite plane, into the other jaw.

/// Keeps the side into which its normal points.
struct ClippingPlane {
  Point3d origin;
  Vec3d normal;
};

/// Around the jaw's model scan if `useModel` and there is one, else from the bite plane.
std::vector<ClippingPlane> jawClippingPlanes(const CTarveluneDoc& doc, double distance,
                                             bool useModel);

/// `volume` cut in height, and `behind` the back end of the spline. Unchanged without a spline.
Box3d jawBox(const CTarveluneDoc& doc, Box3d volume, double distance, double behind);

/// The jaw's part of the first volume, thinned out as far as it takes to come near the limit. Null
/// when the whole volume fits, and without one.
vtkSmartPointer<vtkExtractVOI> makeVolumeCutOutForExport(const CTarveluneDoc& doc,
                                                         double mebibytes);
