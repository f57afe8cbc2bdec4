#pragma once

class vtkActor;
class vtkAlgorithmOutput;
class vtkProp;
class vtkRenderer;

/// Puts the prop into the renderer, or takes it out.
void showProp(vtkRenderer& renderer, vtkProp& prop, bool shown);
void removeFromRenderers(vtkProp& prop);

/// Gives the actor a mapper of its own, which ignores scalars.
void connectActor(vtkActor& actor, vtkAlgorithmOutput* source);
/// A flat colour, for what lies on a slice. Neither VTK's pickers nor the camera heed the actor.
void makeOverlay(vtkActor& actor);
