/*
 * Gathers what the case holds of a partner order for its window, and exchanges the meshes of two
 * partner objects. partnerDataTabs reads the order rebuilt from the case and the attributes of the
 * current version's objects; showPrentixDataDialog hands the result to a window that the importers
 * object keeps a guarded pointer to. The exchange is separate: showFixImportAssignmentDialog warns
 * and lets the user pick, then swapPartnerMeshes changes the case.
 */
#include "planning/import/partner_data_view.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/imports/partner_data_dialog.h"
#include "imports/partner/case_info.h"
#include "imports/partner/partner_case.h"
#include "imports/partner/prentix_data.h"
#include "planning/case/case_session.h"
#include "planning/import/importers.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/text_cipher.h"
#include "widgets/objects/mesh_display.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Prentix", text); }

QByteArray bytes(const std::string& text) { return QByteArray::fromStdString(text); }

/// The scans of the order that need no tab of their own.
bool isPlainScan(const QString& name) {
  return name == "AntagonistScan" || name == "PreparationScan" || name == "PartPreparationScan";
}

// The section is parsed and wrapped in an object under its own key, so a tab shows {"OrderInfo":
// {...}}, indented by two spaces. A section without text gives empty bytes.
QByteArray underKey(const oxaPrentixData& order, const char* key) {
  const std::string text = order.sectionToText(key);
  return text.empty() ? QByteArray() : bytes(OrderedJson{{key, OrderedJson::parse(text)}}.dump(2));
}

}  // namespace

PartnerDataTabs partnerDataTabs(CTarveluneDoc& doc) {
  oxaDocument& model = doc.session().model();
  PartnerDataTabs tabs;
  const oxaPrentixData* order = rebuildPrentixData(model);
  if (order) {
    std::string constructionId;
    const std::string info = readPrentixCaseInfo(*order, constructionId, true);
    // "{}" counts as no information, which lets the stored copy below step in.
    if (info != "{}") tabs.caseInfo = bytes(info);
  }
  if (tabs.caseInfo.isEmpty()) {
    std::string stored = model.caseAttributeText("Prentix_caseInfo_crypt").toStdString();
    if (TextScrambler::decipherInPlace(stored)) tabs.caseInfo = bytes(stored);
  }
  for (int index : model.getCurrentLayerObjects()) {
    const ON_Object* object = model.m_object_table[index].m_object.get();
    QString info;
    // An object without this attribute gets no tab. Only mesh objects are given a name, so another
    // kind that has the attribute is listed under an empty one.
    if (!getStringAttribute(object, info, "Prentix_object_info")) continue;
    QString name;
    if (oxaPolyData::Cast(object)) name = QString::fromStdString(getObjectUserDataName(object));
    if (isPlainScan(name)) continue;
    tabs.objects.emplace_back(name, info.toUtf8());
  }
  if (order) {
    tabs.orderInfo = underKey(*order, "OrderInfo");
    tabs.modelElements = underKey(*order, "ModelElements");
    tabs.orderFile = bytes(order->orderFileToText());
    tabs.all = bytes(order->toText());
  }
  return tabs;
}

bool showPrentixDataDialog(CTarveluneDoc& doc) {
  if (!hasPrentixData(doc.session().model())) return false;
  // The pointer turns null by itself once the window is destroyed. While it exists, the same
  // window is shown again with the tabs from its creation; they are not gathered anew.
  QPointer<QDialog>& open = doc.importers().partnerDataDialog();
  if (!open) open = createPartnerDataDialog(partnerDataTabs(doc), doc.window().widget());
  open->show();
  open->raise();
  return true;
}

void swapPartnerMeshes(CTarveluneDoc& doc, oxaPolyData& first, oxaPolyData& second) {
  // Holds the first mesh while `first` takes over the second's, or the second assignment would
  // find it replaced.
  const vtkSmartPointer<vtkPolyData> mesh = first.getMesh();
  first.setPolyData(second.getMesh(), {});
  second.setPolyData(mesh, {});
  // The display pipeline is built for the new mesh, then each object's own stored transform is set
  // again, so the placement stays with the object and not with the mesh.
  for (oxaPolyData* object : {&first, &second}) {
    buildPipeline(*object);
    doc.objects().setObjectTransform(object, getObjectUserDataXform(object), ViewType::Unassigned,
                                     true);
  }
  doc.session().SetModifiedFlag(true);
  doc.ui().request(Refresh::BottomToolbar | Refresh::RenderAll);
}

void showFixImportAssignmentDialog(CTarveluneDoc& doc, oxaPolyData& active, const QPoint& at) {
  const auto answer = doc.prompts().ask(
      tr("This functions allows to re-assign object geometry to an object element in case the "
         ".oxc/xml import files contained an assignment error. Re-assignment will change the "
         "position of the object. Please be sure you have been trained accordingly before doing "
         "re-assignment."),
      tr("Fix import assignment errors"), QMessageBox::Ok | QMessageBox::Abort);
  if (answer != QMessageBox::Ok || !oxaDocument::isPrentixObject(&active)) return;
  std::vector<QString> names;
  std::vector<oxaPolyData*> others;
  for (oxaPolyData* object : doc.session().model().getUserDefinedStlObjects()) {
    const QString name = QString::fromStdString(getObjectUserDataName(object));
    // `names` and `others` grow together, so the row picked in one is an index into the other: of
    // A, the active B and C, row 1 is C.
    if (name.isEmpty() || object == &active || !oxaDocument::isPrentixObject(object)) continue;
    names.push_back(name);
    others.push_back(object);
  }
  const int row = choosePartnerObject(names, doc.window().widget(), at);
  if (row < 0 || row >= static_cast<int>(others.size())) return;
  swapPartnerMeshes(doc, active, *others[row]);
}
