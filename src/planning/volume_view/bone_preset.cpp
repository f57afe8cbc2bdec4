/*
 * Fills a volume property with the colour and opacity curves that make bone stand out in the 3-D
 * view. The grey range and the bone level place the curves, and the options choose between a plain
 * grey ramp and a set of coloured bands. Both share the shading and the linear interpolation set
 * at the end.
 */
#include "planning/volume_view/bone_preset.h"

#include <vtkColorTransferFunction.h>
#include <vtkNew.h>
#include <vtkPiecewiseFunction.h>
#include <vtkVolumeProperty.h>

#include <algorithm>

#include "kernel/base/interval.h"
#include "planning/case/case_options.h"

void applyBonePreset(vtkVolumeProperty& property, const CaseOptions& options,
                     const Interval& greyRange) {
  const double low = greyRange.start, high = greyRange.end;
  const double bone = options.m_nVolumeViewBoneLevel;
  const double opacity = std::clamp(options.m_nVolumeViewOpacity / 100.0, 0.0, 1.0);
  vtkNew<vtkColorTransferFunction> colors;
  vtkNew<vtkPiecewiseFunction> opacities;

  if (options.m_bVolumeViewMips) {
    // The ramp reaches 5 % of the grey range to either side of the bone level, and at least 1.
    // With a range of 0 to 3000 and bone at 1200 it runs from 1050 to 1350.
    const double halfWidth = std::max(0.05 * (high - low), 1.0);
    const double end = bone + halfWidth;
    // The ramp does not begin below the range, yet stays at least 1 wide when the bone level lies
    // under it.
    const double start = std::min(std::max(bone - halfWidth, low), end - 1);
    colors->AddRGBSegment(start, 0.3, 0.3, 0.3, end, 1, 1, 1);
    opacities->AddSegment(start, 0, end, opacity);
  } else {
    colors->AddRGBPoint(low, 0, 0, 0);
    colors->AddRGBPoint(0, 0.73, 0.25, 0.30, 0.49, 0.61);
    colors->AddRGBPoint(bone, 0.9, 0.82, 0.56);
    colors->AddRGBPoint(high, 1, 1, 1);
    opacities->AddPoint(low, 0);
    // These points are mixtures of the bone level and an end of the range, so the bands move with
    // the level. With low 0 and bone 1000 the opacity begins to rise at 700 and has its first peak
    // at 800.
    opacities->AddPoint(0.7 * bone + 0.3 * low, 0, 0.49, 0.61);
    opacities->AddPoint(0.8 * bone + 0.2 * low, opacity == 0 ? 0.5 : opacity);
    opacities->AddPoint(bone, 0.65);
    opacities->AddPoint(0.9 * bone + 0.1 * high, 0);
    opacities->AddPoint(0.6 * bone + 0.4 * high, 0);
    opacities->AddPoint(high, 0.95);
    property.SetAmbient(0.1);
    property.SetDiffuse(0.9);
    property.SetSpecular(0.2);
    property.SetSpecularPower(10);
    property.SetScalarOpacityUnitDistance(0.8919);
  }
  property.SetColor(colors);
  property.SetScalarOpacity(opacities);
  property.ShadeOn();
  property.SetInterpolationTypeToLinear();
}
