/*
 * Builds a scattered-data field that is zero on oriented points and takes opposite signs on their
 * two sides, so that its zero level set can stand for the surface through them.
 */
#include "kernel/nurbs/fitting/implicit_rbf.h"

#include <algorithm>

#include "kernel/mesh/tools/sampling.h"

std::unique_ptr<iPolScatteredDataRBF> buildImplicitRBF(CDataPointSubset points, int target,
                                                       int kernelType, double offset) {
  auto field = std::make_unique<iPolScatteredDataRBF>();
  field->setKernelType(kernelType);
  // Points without a three-component normal go before the thinning, so that `target` is spent only
  // on usable points and both offsets below have a direction.
  std::erase_if(points.indices,
                [&](int index) { return (*points.list)[index].Normal.size() != 3; });
  sampleEquispaced(points, target, 0.1);
  const auto value = [](double level) { return Vector(level, 0, 0); };
  for (CDataPoint& point : points.points()) {
    field->addPoint(point.Point, value(0));
    field->addPoint(point.Point + offset * point.Normal, value(1));
    field->addPoint(point.Point - offset * point.Normal, value(-1));
    if (point.Tangent.size() == 3)
      field->addPoint(point.Point + 5 * offset * point.Tangent, value(0));
    point.uvMode = CDataPoint::kUvFree;
  }
  // A field that cannot be solved is zero everywhere, whose level set is no surface at all.
  if (!field->compute()) return nullptr;
  return field;
}
