/*
 * Swaps the mesh of the current model scan for the bone surface or the designed volume, or cuts a
 * reduced copy out of the scan. Both exchanges end in replaceModelMesh and hand it a deep copy, so
 * that the model does not share a mesh with its source. Trimming leaves the model as it is and
 * adds a new surface beside it.
 */
#include "planning/objects/model_exchange.h"

#include <vtkPolyData.h>

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/import_placement.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "support/prompts/user_prompts.h"
#include "widgets/objects/mesh_display.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Message", text); }

}  // namespace

bool replaceModelMesh(CTarveluneDoc& doc, vtkPolyData* mesh, bool keepOld) {
  CaseObjects& objects = doc.objects();
  oxaPolyData* model = objects.getModel();
  if (!mesh || !model) return false;
  // Read before the swap: the model goes to the identity further down, and the kept copy still
  // needs the old placement.
  const ON_Xform placement = getObjectUserDataXform(model);
  if (keepOld && model->getMesh()) {
    // Converted without a placement, so the copy stays in the scan's own coordinates and takes the
    // placement as its transform. Baking it into the points too would apply it twice.
    const auto former = polyDataToFlatMesh(model->getMesh());
    if (oxaPolyData* kept = objects.insertSurfaceObject(former.get(), "original Model"))
      objects.setObjectTransform(kept, placement, ViewType::Unassigned, true);
  }
  model->setPolyData(mesh, {});
  // Had the scan been imported at the identity, the transform set below would equal the remembered
  // one and the new mesh would still count as unmatched.
  forgetImportPlacement(*model);
  buildPipeline(*model);
  objects.setObjectTransform(model, ON_Xform::Identity(), ViewType::Unassigned, true);
  doc.session().SetModifiedFlag(true);
  doc.ui().request(Refresh::RenderAll);
  return true;
}

bool exchangeModelAndBoneIso(CTarveluneDoc& doc) {
  vtkPolyData* bone = doc.volumeRendering().surface().getSurfacePolyData();
  if (!bone || bone->GetNumberOfPolys() == 0) {
    doc.prompts().infoSlot(tr("There is no iso-surface to exchange model with"), {}, true);
    return false;
  }
  // A copy, so that the model keeps its mesh when the bone surface is computed anew.
  const auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->DeepCopy(bone);
  return replaceModelMesh(doc, mesh, true);
}

bool exchangeModelAndDesign(CTarveluneDoc& doc) {
  oxaPolyData* design = nullptr;
  for (oxaPolyData* surface : doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
    // The name only has to contain this text. A second hit stops the exchange before anything is
    // touched.
    if (!getObjectUserDataNameW(surface).contains("DesignVolume-")) continue;
    if (design) {
      doc.prompts().infoSlot(tr("More than one DesignVolume- surface found. Can not continue"), {},
                             true);
      return false;
    }
    design = surface;
  }
  if (!design || !design->getMesh()) {
    doc.prompts().infoSlot(tr("There is no designed surface to exchange model with"), {}, true);
    return false;
  }
  if (!doc.objects().getModel()) {
    doc.prompts().infoSlot(tr("There is no model scan to exchange with the designed surface"), {},
                           true);
    return false;
  }
  const auto mesh = vtkSmartPointer<vtkPolyData>::New();
  mesh->DeepCopy(design->getMesh());
  replaceModelMesh(doc, mesh, true);
  return false;
}

bool trimModelWithReductionSurface(CTarveluneDoc& doc) {
  CaseObjects& objects = doc.objects();
  oxaPolyData* model = objects.getModel();
  // Looked up only when there is a model, so that the message below can tell which of the two is
  // missing.
  oxaPolyData* reduction = model ? objects.getReductionSurface(false) : nullptr;
  if (!model || !reduction) {
    doc.prompts().infoSlot(
        model ? tr("There is no reduction surface to trim the model with: insert one first "
                   "(\"insert reduction surface\").")
              : tr("There is no model scan to trim."),
        {}, true);
    return false;
  }
  // Both meshes are converted with their placements, which puts them into common case coordinates
  // for the boolean. The result is therefore inserted without a transform of its own.
  const auto scan = polyDataToFlatMesh(model->getMesh(), getObjectUserDataXform(model));
  const auto cut = polyDataToFlatMesh(reduction->getMesh(), getObjectUserDataXform(reduction));
  if (!scan || !cut) return true;
  std::string failure;
  const auto reduced =
      meshBoolean(scan.get(), cut.get(), kCommonPart, nullptr, 1.75, kKeepStrays, &failure);
  // A result without polygons is treated like a failed one: no surface is added. The boolean's own
  // message, if it gave one, goes to the debug prompt, and the user gets the general text.
  if (reduced && reduced->getNumberOfPolygons() > 0) {
    objects.insertSurfaceObject(reduced.get(), "reduced Model");
    return true;
  }
  if (!failure.empty()) doc.prompts().debugSlot(QString::fromStdString(failure));
  doc.prompts().infoSlot(tr("The model could not be trimmed: the reduction surface leaves none of "
                            "it."),
                         {}, true);
  return true;
}
