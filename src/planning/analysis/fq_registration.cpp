/*
 * Turns the bite spline and the current wax-up into a 3dm model, logs its teeth and saves it where
 * the user says. Each stage needs the one before, so a missing spline, a failed build or a
 * dismissed file dialog ends the run before anything is written.
 */
#include "planning/analysis/fq_registration.h"

#include <QCoreApplication>

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "export/cad/fq_waxup.h"
#include "kernel/archive/model.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/objects/case_objects.h"
#include "planning/tarvelune_doc.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("FqWaxup", text); }

}  // namespace

void FqRegistration::registerFqModel() {
  UserPrompts& prompts = m_doc.prompts();
  const std::shared_ptr<const CParametricGeometry> spline =
      m_doc.anatomy().getBiteSplineCurve(false);
  if (!spline) {
    prompts.infoSlot(tr("The teeth are placed along the bite spline: draw it first."));
    return;
  }
  // Stays null without a wax-up and is passed on as such; the built model alone decides whether
  // the run goes on.
  std::unique_ptr<CFlatMesh> waxup;
  if (const oxaPolyData* object = m_doc.objects().getWaxup())
    waxup = polyDataToFlatMesh(object->getMesh(), getObjectUserDataXform(object));
  FqWaxupModel built;
  {
    const CWaitCursor wait;
    built = buildFqWaxupModel(*spline, waxup.get());
  }
  if (!built.model) {
    prompts.infoSlot(built.failure);
    return;
  }
  for (const WaxupToothParams& tooth : built.teeth) logfile::diagnostics() << tooth.text();
  const QString path =
      prompts.chooseFile({.kind = FileRequest::SaveFile, .title = tr("3dm file for waxup")});
  if (path.isEmpty()) return;
  ON_ErrorLog log;
  if (!built.model->Write(path.toStdU16String(), {}, &log))
    prompts.infoSlot(tr("Model Save failed") + "\n" + QString::fromStdString(log.text()));
}
