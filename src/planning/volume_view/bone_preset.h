#pragma once

class vtkVolumeProperty;
struct CaseOptions;
struct Interval;

/// Colours and opacities of the volume rendering around the bone level: a grey ramp for the hard
/// surface, else translucent bone in its own colours.
void applyBonePreset(vtkVolumeProperty& property, const CaseOptions& options,
                     const Interval& greyRange);
