// The planning as a layered 3dm file for CAD programs.

#include "export/cad/planning_cad.h"

#include <vtkPolyData.h>
#include <vtkTriangleFilter.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "casefile/document/reduction_guides.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/meshes/resource_models.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "catalogue/pol_meshes.h"
#include "export/cad/planning_frame.h"
#include "export/stl/component_stl.h"
#include "export/stl/template_files.h"
#include "implants/part_names.h"
#include "kernel/archive/archive_storage.h"
#include "kernel/archive/mesh.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/foreign/archive_curves.h"
#include "kernel/nurbs/foreign/ci_curve.h"
#include "kernel/nurbs/spline/nurbs_surf.h"

namespace {

constexpr const char* kLayerNames[] = {
    "radiological", "reference",   "implants", "sleeves", "abutments", "model",      "waxup",
    "template",     "bonesurface", "cutters",  "version", "misc",      "bitespline", "nerve"};

// The last brep of a resource model, printing `found` for each one; null without any.
std::unique_ptr<ON_Brep> lastBrepOf(const char* resource, const char* found) {
  ONX_Model source;
  if (!readDocumentFromResource(QString::fromLatin1(resource), source)) return nullptr;
  const ON_Brep* last = nullptr;
  for (const ONX_Model_Object& record : source.m_object_table) {
    if (const ON_Brep* brep = ON_Brep::Cast(record.m_object.get())) {
      logfile::diagnostics() << found << '\n';
      last = brep;
    }
  }
  return last ? std::make_unique<ON_Brep>(*last) : nullptr;
}

CadResourceBodies readResourceBodies() {
  CadResourceBodies bodies;
  auto twoSleeves = std::make_unique<ONX_Model>();
  if (readDocumentFromResource(QStringLiteral("TwoVelsaSleeve3dm"), *twoSleeves))
    bodies.twoSleeveSet = std::move(twoSleeves);
  bodies.straumannSpoon = lastBrepOf("StraumannSpoon3dm", "Spoon file contains an Brep!");
  bodies.astraSpoonNarrow = lastBrepOf("AstraSpoon3dm7", "Astra Spoon file contains an Brep!");
  bodies.astraSpoonWide =
      lastBrepOf("AstraSpoon3dm7wide", "Astra Spoon wide file contains an Brep!");
  return bodies;
}

bool isBrick(const QString& name) {
  return name == QLatin1String("Lego3002LJ") || name == QLatin1String("Lego3002UJ");
}

bool hasCells(vtkPolyData* mesh) { return mesh && mesh->GetNumberOfCells() > 0; }

void setObjectColour(ONX_Model_Object& record, const ON_Color& colour) {
  record.m_attributes.m_color = colour;
  record.m_attributes.m_plot_color = colour;
  record.m_attributes.m_color_source = ON::color_from_object;
  record.m_attributes.m_plot_color_source = ON::color_from_object;
}

// A tube as triangles on the nerve layer; null where it has none.
ONX_Model_Object* addNerveTube(ONX_Model& model, vtkPolyData* tube, const char16_t* name) {
  if (!hasCells(tube)) return nullptr;
  vtkNew<vtkTriangleFilter> triangles;
  triangles->SetInputData(tube);
  triangles->Update();
  std::unique_ptr<ON_Mesh> mesh = polyDataToOnMesh(triangles->GetOutput());
  return mesh ? &model.AddObject(std::move(mesh), CadLayer::Nerve, name) : nullptr;
}

// The canal's tube whole, and over a course that is a guess, where no search found the canal, the
// wider amber tube that the views show there: a lab must not take it for a canal that was found.
void addNerves(ONX_Model& model, const PlanningCadInput& input) {
  if (!input.lowerJaw) return;
  const auto& amber = oxaNerve::kUncertainColor;
  const ON_Color guessed(static_cast<int>(std::lround(amber[0] * 255)),
                         static_cast<int>(std::lround(amber[1] * 255)),
                         static_cast<int>(std::lround(amber[2] * 255)));
  for (const auto& [tube, left, uncertain] : input.nerveTubes) {
    if (!addNerveTube(model, tube, left ? u"Nerve-left" : u"Nerve-right")) continue;
    if (ONX_Model_Object* record = addNerveTube(
            model, uncertain, left ? u"Nerve-left-uncertain" : u"Nerve-right-uncertain"))
      setObjectColour(*record, guessed);
  }
}

void addBrickGroup(ONX_Model& model, oxaDocument& document, const PlanningCadInput& input) {
  auto brick = lastBrepOf("brick3002ScanSurface3dm", "Lego outer surface found");
  if (!brick) return;
  ON_Xform placement = ON_Xform::Identity();
  for (const oxaPolyData* object : document.getPolyDataList(Scope::CurrentVersion)) {
    if (isBrick(getObjectUserDataNameW(object)) && findOxaUserData(object))
      placement = getObjectUserDataXform(object);
  }
  brick->Transform(placement);
  model.AddObject(std::move(brick), CadLayer::Radiological, u"Brick");
  if (const auto scanSurface = loadPolMeshFromResource(QStringLiteral("brick3002ScanSurface"))) {
    if (auto mesh = flatMeshToOnMesh(scanSurface.get())) {
      mesh->Transform(placement);
      model.AddObject(std::move(mesh), CadLayer::Reference, u"BrickScanSurface");
    }
  }
  struct Axis {
    ON_3dPoint from, to;
    std::optional<ON_Color> colour;
    const char16_t* name;
  };
  const Axis axes[] = {{{0, 0, -20}, {0, 0, 20}, {}, u"BrickAxis-Z"},
                       {{-24, 0, 0}, {24, 0, 0}, {}, u"BrickAxis-X"},
                       {{0, 0, 0}, {28, 0, 0}, ON_Color(255, 0, 0), u"BrickDirection-X"},
                       {{0, 0, 0}, {0, 28, 0}, ON_Color(0, 255, 0), u"BrickDirection-Y"}};
  for (const Axis& axis : axes) {
    auto line = std::make_unique<ON_LineCurve>(axis.from, axis.to);
    line->Transform(placement);
    ONX_Model_Object& record = model.AddObject(std::move(line), CadLayer::Radiological, axis.name);
    if (axis.colour) setObjectColour(record, *axis.colour);
  }
  if (const auto* curve = dynamic_cast<const ciCurve*>(input.biteSpline.get())) {
    if (const auto nurbs = curve->toNurbs(3, 50)) {
      if (auto spline = nurbsCurveToOnCurve(nurbs.get(), true))
        model.AddObject(std::move(spline), CadLayer::BiteSpline, u"BiteSpline");
    }
  }
}

bool contains(const QString& name, const char* part) { return name.contains(QLatin1String(part)); }

bool isJawMarker(const QString& name) {
  return (contains(name, "ReferenceMarker") || contains(name, "SafetyPin")) &&
         (contains(name, "LowerJaw") || contains(name, "UpperJaw"));
}

// A case's mesh that goes into the file once its frame is known.
struct PlacedMesh {
  oxaPolyData* object = nullptr;
  ON_Xform placement;
  bool reductionGuide = false;
};

// The case's meshes. The jaw's printable template and the reduction guide, and the model scan they
// stand on, are handed on in `templates` and `modelScan`.
void addCaseMeshes(ONX_Model& model, oxaDocument& document, const PlanningCadInput& input,
                   std::vector<PlacedMesh>& templates, PlacedMesh& modelScan) {
  // The jaw's own reduction guide; the other jaw's goes in as it is, as the other jaw's template.
  const std::vector<oxaPolyData*> guides = findReductionGuides(document, !input.lowerJaw);
  for (oxaPolyData* object : document.getPolyDataList(Scope::CurrentVersion)) {
    const QString name = getObjectUserDataNameW(object);
    const bool placed = object->getMesh() && findOxaUserData(object);
    // A brick is the frame, and the brick group above stands for it.
    if (isBrick(name) || isJawMarker(name)) continue;
    if (!input.includeTemplates && (contains(name, "Template") || contains(name, "Stent")))
      continue;
    if (!placed) continue;
    // The jaw's printable template and the guide printed beside it, as their own files hold them.
    const bool reductionGuide = std::ranges::find(guides, object) != guides.end();
    if ((reductionGuide || name == QLatin1String(input.lowerJaw ? "StentLJ" : "StentUJ")) &&
        object->getMesh()->GetNumberOfCells() > 0) {
      templates.push_back({object, getObjectUserDataXform(object), reductionGuide});
      continue;
    }
    std::unique_ptr<ON_Mesh> mesh = polyDataToOnMesh(object->getMesh());
    if (!mesh) {
      logfile::diagnostics() << "could not get a mesh for polyData name'" << name.toStdString()
                             << "'\n";
      continue;
    }
    const ON_Xform placement = getObjectUserDataXform(object);
    mesh->Transform(placement);
    int layer = CadLayer::Radiological;
    // The other jaw's template is a template too; the radiological guide is radiological.
    if (name.startsWith(QLatin1String("Stent"))) {
      layer = CadLayer::Template;
    } else if (name == QLatin1String("WaxupLJ") || name == QLatin1String("WaxupUJ")) {
      layer = CadLayer::Waxup;
    } else if (name == QLatin1String("CommonLJ") || name == QLatin1String("CommonUJ")) {
      layer = CadLayer::Model;
      if (name == QLatin1String(kModelScanNames.forJaw(!input.lowerJaw)))
        modelScan = {object, placement};
    }
    // As the STL's components are named: a scan body by its implant's tooth.
    model.AddObject(std::move(mesh), layer,
                    caseSurfaceComponentName(exportNameOf(document, *object)).toStdU16String());
  }
}

// A template, and the reduction guide, go into the file as the template export writes them: moved
// there in one step from their place, and closed solids in the file's float coordinates, which far
// from the origin lie some nanometres apart and would fold their finest facets.
void addTemplates(ONX_Model& model, oxaDocument& document, const std::vector<PlacedMesh>& templates,
                  const PlacedMesh& modelScan, const ON_Xform& frame, PlanningCadInput& input) {
  input.templateFault.clear();
  if (templates.empty()) return;
  const std::unique_ptr<CFlatMesh> scan =
      modelScan.object
          ? polyDataToFlatMesh(modelScan.object->getMesh(), frame * modelScan.placement)
          : nullptr;
  // Printed with its reduction guide, the template may be in pieces that its pins hold.
  const bool split = std::ranges::any_of(templates, &PlacedMesh::reductionGuide);
  for (const PlacedMesh& placed : templates) {
    const ON_Xform transform = frame * placed.placement;
    const std::unique_ptr<CFlatMesh> solid =
        placed.reductionGuide
            ? solidGuideForFile(placed.object->getMesh(), transform, scan.get(),
                                &input.templateFault)
            : solidTemplateForFile(placed.object->getMesh(), transform, scan.get(),
                                   &input.templateFault, templateSourceOf(placed.object), split);
    if (!solid) return;
    std::unique_ptr<ON_Mesh> mesh = polyDataToOnMesh(meshToPolyData(solid.get()));
    if (!mesh) continue;
    // The guide printed beside the template is radiological, as the case's other guides are.
    model.AddObject(
        std::move(mesh), placed.reductionGuide ? CadLayer::Radiological : CadLayer::Template,
        caseSurfaceComponentName(exportNameOf(document, *placed.object)).toStdU16String());
  }
}

}  // namespace

ONX_Model buildPlanningCadModel(oxaDocument& document, PlanningCadInput& input) {
  ONX_Model model;
  for (const char* name : kLayerNames) {
    model.AddLayer(QCoreApplication::translate("DO_NOT_TRANSLATE_export3dm_layer_name", name)
                       .toStdU16String());
  }
  const CadResourceBodies bodies = readResourceBodies();

  ImplantCadContext context{.model = model,
                            .bodies = bodies,
                            .biteSpline = input.biteSpline.get(),
                            .printerOffset = input.printerOffset,
                            .faltrumEdition = input.faltrumEdition,
                            .withImplantBodies = input.withImplantBodies,
                            .prompts = input.prompts,
                            .universalNotation = input.universalNotation,
                            .abutmentAxis = input.abutmentAxis};
  for (oxaImplant* implant : input.implants) {
    if (implant) addImplantCadObjects(context, *implant);
  }

  addNerves(model, input);
  if (hasCells(input.boneSurface)) {
    if (auto mesh = polyDataToOnMesh(input.boneSurface))
      model.AddObject(std::move(mesh), CadLayer::Radiological, u"BoneSurface");
  }
  addBrickGroup(model, document, input);

  std::vector<PlacedMesh> templates;
  PlacedMesh modelScan;
  addCaseMeshes(model, document, input, templates, modelScan);
  const ON_Xform frame = planningFileFrame(document, !input.lowerJaw, input.faltrumEdition,
                                           input.keepDicomCoordinates);
  if (!frame.IsIdentity()) {
    for (ONX_Model_Object& record : model.m_object_table) {
      if (auto* geometry = dynamic_cast<ON_Geometry*>(record.m_object.get()))
        geometry->Transform(frame);
    }
  }
  addTemplates(model, document, templates, modelScan, frame, input);
  return model;
}

bool exportPlanningCad(oxaDocument& document, const QString& fileName, PlanningCadInput& input,
                       QString* error) {
  ONX_Model model = buildPlanningCadModel(document, input);
  if (!input.templateFault.isEmpty()) {
    if (error) *error = input.templateFault;
    return false;
  }
  return writePlanningCadModel(model, fileName, error);
}

bool writePlanningCadModel(ONX_Model& model, const QString& fileName, QString* error) {
  ON_ErrorLog log;
  if (model.Write(fileName.toStdU16String(), {}, &log)) return true;
  if (error) *error = QString::fromStdString(log.text());
  return false;
}
