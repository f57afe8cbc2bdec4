/*
 * Carries the main window's entries for the template and for exchanging the surfaces of a case.
 * The three exchange entries take the same path: `mayExchange` checks that the version may be
 * changed, `askExportOrigin` asks where the file comes from, and `exchangeObjectData` imports the
 * mesh and puts it into the object. An answer of 1 stores the mesh as it is read, while other
 * numbers have it moved first. The remaining entries pass the call on to the planning code.
 */
#include <vtkPolyData.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QCoreApplication>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "dialogs/input_dialogs.h"
#include "mainwindow/main_window.h"
#include "mainwindow/window_shell.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_copy.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/model_exchange.h"
#include "planning/refresh_queue.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"
#include "widgets/guide/stent_display.h"
#include "widgets/objects/mesh_display.h"

namespace {

constexpr int kExchangePolygons = 150'000;

// 1: the file comes from an export of this case and lies as the object is shown. None on cancel.
std::optional<int> askExportOrigin() {
  // Preset to 1, so confirming the dialog unchanged means an export of this case. The callers
  // treat every other number alike.
  int answer = 1;
  if (!InputDialogs::getNumber(QStringLiteral("re-import from export?"), answer)) return {};
  return answer;
}

vtkSmartPointer<vtkPolyData> transformed(vtkPolyData* mesh, const ON_Xform& placement) {
  auto transform = vtkSmartPointer<vtkTransform>::New();
  double rows[16];
  // VTK reads the sixteen numbers row by row: row 1, column 3, the shift along y, lands in
  // `rows[7]`.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) rows[4 * r + c] = placement.m_xform[r][c];
  transform->SetMatrix(rows);
  auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  filter->SetInputData(mesh);
  filter->SetTransform(transform);
  filter->Update();
  // The smart pointer takes a reference of its own, which keeps the mesh alive when the filter is
  // released on return.
  vtkSmartPointer<vtkPolyData> result = filter->GetOutput();
  return result;
}

// An exchanged surface is no longer the one that the version's plans and template were made from.
bool mayExchange(CTarveluneDoc& doc) {
  const QString title = QCoreApplication::translate("Message", "exchange data");
  if (doc.storage().refuseIfDamaged(title)) return false;
  const CaseSession& session = doc.session();
  // Past this point the exchange is refused; the message only depends on whether the version is
  // locked or the case is merely open for viewing.
  if (session.isEditable()) return true;
  doc.prompts().infoSlot(
      session.isVersionLocked()
          ? QCoreApplication::translate(
                "Message",
                "This version of the case is locked, and its surfaces are not exchanged: create a "
                "new version (the lock button at the top, or \"Save as new version\") and "
                "exchange them there.")
          : QCoreApplication::translate(
                "Message",
                "The case is open for viewing only, and its surfaces are not exchanged."),
      title, true);
  return false;
}

}  // namespace

void MainWindow::StentInsertReductionSurface() {
  m_doc.templateWorkflow().insertReductionSurface();
}

void MainWindow::BRGExchangeModelAndDesign() { exchangeModelAndDesign(m_doc); }

void MainWindow::BRGExchangeModelAndBoneIso() { exchangeModelAndBoneIso(m_doc); }

void MainWindow::BRGTrimModelWithReductionSurface() { trimModelWithReductionSurface(m_doc); }

void MainWindow::BRGUpdateImplantPositionsFromOtherVersion() {
  updateImplantPositionsFromOtherVersion(m_doc);
}

void MainWindow::exchangeModelData() {
  if (!mayExchange(m_doc)) return;
  // A cancelled question ends the exchange before any file is asked for.
  if (const auto answer = askExportOrigin())
    exchangeObjectData(m_doc.objects().getModel(), *answer != 1);
}

void MainWindow::ExchangeWaxupData() {
  if (!mayExchange(m_doc)) return;
  if (const auto answer = askExportOrigin())
    exchangeObjectData(m_doc.objects().getWaxup(), *answer != 1);
}

void MainWindow::Stent1() {
  if (!mayExchange(m_doc)) return;
  const auto answer = askExportOrigin();
  if (!answer) return;
  CaseObjects& objects = m_doc.objects();
  oxaPolyData* surface = objects.getStentSurface();
  if (*answer == 1 && surface) {
    if (const oxaPolyData* model = objects.getModel())
      setObjectUserDataXform(surface, getObjectUserDataXform(model));
  }
  // `surface` may be null here; `exchangeObjectData` then tells the user and stops.
  exchangeObjectData(surface, *answer != 1);
}

void MainWindow::ComputeStentTerminated() {
  // The preview actors go before the 3D view is asked to render, so the new picture no longer
  // holds them.
  m_doc.templateWorkflow().display().removePreviewActors();
  m_shell->ComputeStentTerminated();
  m_doc.ui().request(Refresh::Render3D);
}

void MainWindow::exchangeObjectData(oxaPolyData* object, bool move) {
  if (!object) {
    m_doc.prompts().infoSlot(QStringLiteral("need existing data to exchange it."));
    return;
  }
  const vtkSmartPointer<vtkPolyData> mesh =
      m_doc.importers().importMeshDialog(QStringLiteral("Alternative Model"), kExchangePolygons);
  if (!mesh) return;
  CaseObjects& objects = m_doc.objects();
  ON_Xform placement = getObjectUserDataXform(object);
  // The model's placement, where there is a model, takes precedence over the object's own, so the
  // exchanged surface ends up lying with the model.
  if (const oxaPolyData* model = objects.getModel()) placement = getObjectUserDataXform(model);
  m_doc.session().SetModifiedFlag(true);
  if (move) {
    // The object is shown through `placement`, so a mesh that already lies in the right place
    // needs the inverse first. With a placement that shifts x by 4, a point at x = 10 is stored at
    // 6 and shown at 10 again.
    ON_Xform toObject = placement;
    // A placement that cannot be inverted leaves the object with its old mesh.
    if (!toObject.Invert()) return;
    object->setPolyData(transformed(mesh, toObject));
  } else {
    // Stored unchanged, the mesh is taken to be in the object's own coordinates, and `placement`
    // comes on top when it is shown.
    object->setPolyData(mesh);
  }
  buildPipeline(*object);
  objects.setObjectTransformByUuid(object->ModelObjectId(), placement, ViewType::Unassigned);
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::RenderAll);
}
