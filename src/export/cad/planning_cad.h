#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "export/cad/implant_cad_objects.h"

class oxaDocument;
class vtkPolyData;

/// What the CAD export takes of a case beyond its model, gathered by the document.
struct PlanningCadInput {
  /// Of the active version, by tooth number.
  std::vector<oxaImplant*> implants;
  /// Names each implant's objects by the universal tooth number, not the FDI one.
  bool universalNotation = false;
  /// Template meshes are written only with this.
  bool includeTemplates = false;
  /// Leaves everything in the case's coordinates.
  bool keepDicomCoordinates = false;
  /// The nerve canals' tubes, written only for the lower jaw.
  bool lowerJaw = false;
  struct NerveTube {
    vtkPolyData* tube = nullptr;
    bool left = false;
    /// The wider tube over the stretches whose course is a guess (`oxaNerve::uncertainTube`),
    /// written beside the canal's as an amber object of its own; null or empty without them.
    vtkPolyData* uncertain = nullptr;
  };
  std::vector<NerveTube> nerveTubes;
  /// The bone surface shown in the 3-D view, in the case's coordinates; may be null.
  vtkPolyData* boneSurface = nullptr;
  /// The FQ edition takes its reference object for the jaw's brick (`planningFileFrame`).
  bool faltrumEdition = false;
  std::shared_ptr<const CParametricGeometry> biteSpline;
  /// The template's printer offset in millimetres.
  double printerOffset = 0;
  bool withImplantBodies = false;
  UserPrompts* prompts = nullptr;
  std::function<std::optional<AbutmentAxis>(const oxaImplant&)> abutmentAxis;
  /// Set by the build: why a template or the reduction guide is no closed solid in the file's
  /// coordinates, when it is not; nothing is written then.
  QString templateFault;
};

/// Builds the planning of the active version as a layered 3dm model: implants with their sleeves
/// and guide parts, nerves, bone surface, reference brick and bite spline, and the case's meshes,
/// each object named by its kind (and an implant's by its tooth too, as "Implant-36"),
/// all in the frame of the planning's files (`planningFileFrame`: the jaw's brick's, else its
/// model scan's, else the other jaw's, else a wax-up's, else the case's). Only a kit's required
/// sleeve length is changed in the case. A template and the reduction guide go in as the template
/// export writes them, closed solids in the file's coordinates, or the build says why not in
/// `PlanningCadInput::templateFault`.
ONX_Model buildPlanningCadModel(oxaDocument& model, PlanningCadInput& input);

/// The model written to `fileName` as a version 4 3dm file. False, with the reason in `error`, if
/// it could not be written.
bool writePlanningCadModel(ONX_Model& model, const QString& fileName, QString* error = nullptr);

/// `buildPlanningCadModel`, written to `fileName` as a version 4 3dm file, which is replaced
/// whole or left as it was. False, with the reason in `error`, if it could not be written or a
/// template is no closed solid in the file's coordinates.
bool exportPlanningCad(oxaDocument& model, const QString& fileName, PlanningCadInput& input,
                       QString* error = nullptr);
