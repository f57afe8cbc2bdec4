// The point lists that the dialog keeps in the case: offered for its mode, chosen, saved under a
// name and deleted.

#include <QSignalBlocker>
#include <algorithm>
#include <memory>

#include "casefile/document/document.h"
#include "casefile/objects/points.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/registration/vc_points_dialog.h"
#include "dialogs/registration/vc_points_host.h"
#include "kernel/base/log.h"
#include "ui_vc_points_dialog.h"

namespace {

using enum oxaGuiCommand;

// Texts here share the translation context Dlg_VCPoints with the rest of the dialog; one without a
// translation comes back unchanged.
QString vcText(const char* text) { return QCoreApplication::translate("Dlg_VCPoints", text); }

}  // namespace

// Offers the lists that were saved in the present mode, going by the attribute guiCommandName that
// clickSaveWithName writes. Without a host the result is empty. The vector holds plain pointers
// and owns none of the lists.
std::vector<oxaPointList*> DlgVCPoints::getPointListsForMode() const {
  std::vector<oxaPointList*> lists;
  if (!m_host) return lists;
  const QString modeName = guiCommandToQString(static_cast<oxaGuiCommand>(m_mode));
  for (oxaPointList* list : m_host->model().getPointLists(Scope::CurrentVersion)) {
    const QString savedIn = attributeText(list, "guiCommandName");
    // A list that names no mode is offered in every mode. The test looks for the mode's name
    // anywhere in the attribute, so an attribute holding several names matches each of them.
    if (savedIn.isEmpty() || savedIn.contains(modeName)) lists.push_back(list);
  }
  return lists;
}

// Only appends, so a caller refilling the combo must clear it first. Each entry carries the list's
// id as text instead of a pointer, and clickSelectItem looks the list up again by that id.
void DlgVCPoints::fillPointListCombo() {
  for (const oxaPointList* list : getPointListsForMode()) {
    m_ui->comboBox_PointLists->addItem(attributeText(list, "name"),
                                       QString::fromStdString(ON_UuidToString(list->id)));
  }
}

// Brings the combo in line with the lists now in the case and keeps the user's choice where its
// list is still offered.
void DlgVCPoints::createPointList() {
  QComboBox& combo = *m_ui->comboBox_PointLists;
  const QString chosen = combo.currentData().toString();
  const std::vector<oxaPointList*> lists = getPointListsForMode();
  // Compares addresses only, so a pointer to a list that is gone is dropped here without being
  // followed.
  if (std::ranges::find(lists, m_currentPointList) == lists.end()) m_currentPointList = nullptr;
  {
    const QSignalBlocker blocker(combo);
    combo.clear();
    fillPointListCombo();
    // findData gives -1 when the chosen list is no longer there; the maximum turns that into 0,
    // the first entry. In an empty combo nothing becomes current.
    combo.setCurrentIndex(std::max(0, combo.findData(chosen)));
  }
  m_ui->pushButton_UseExistingPointList->setEnabled(!lists.empty());
  updateForMode();
}

// Works as a switch: with the point group open it only closes it. Otherwise the user gets the
// choice of existing lists if the mode has some, or goes straight to defining points. A group
// inside a dialog not yet shown counts as not visible, so a call before showing opens it.
void DlgVCPoints::clickManuallyDefinePoints(bool) {
  Ui::DlgVCPointsClass& ui = *m_ui;
  if (ui.groupBox_CreatePointList->isVisible()) {
    ui.groupBox_CreatePointList->hide();
    return;
  }
  if (!getPointListsForMode().empty()) {
    ui.pushButton_UseExistingPointList->setEnabled(true);
    clickUseExistingPointList();
    ui.groupBox_HeadLine->show();
    ui.pushButton_UseExistingPointList->setChecked(true);
  } else {
    clickCreateNewPointList();
    ui.pushButton_UseExistingPointList->setEnabled(false);
  }
}

void DlgVCPoints::clickCreateNewPointList(bool) {
  Ui::DlgVCPointsClass& ui = *m_ui;
  ui.pushButton_CreateNewPointList->setText(vcText("Define Point List"));
  // A click has already toggled the checkable button, so both buttons are set outright to stay
  // opposites.
  ui.pushButton_CreateNewPointList->setChecked(true);
  ui.pushButton_UseExistingPointList->setChecked(false);
  setPointListName(m_currentName);
  ui.groupBox_CreatePointList->show();
  ui.groupBox_SelectPointList->hide();
  // The point pairs of the rough fit are not kept as a list.
  const bool rough = m_mode == static_cast<int>(VCSurfacesFitRough);
  ui.lineEdit_CurrentNamePointList->setVisible(!rough);
  ui.pushButton_SavePointList->setVisible(!rough);
  ui.pushButton_SavePointList->setChecked(false);
  ui.groupBox_SavePointList->hide();
  updateForMode();
}

void DlgVCPoints::clickUseExistingPointList(bool) {
  Ui::DlgVCPointsClass& ui = *m_ui;
  ui.pushButton_UseExistingPointList->setChecked(true);
  ui.pushButton_CreateNewPointList->setChecked(false);
  ui.groupBox_CreatePointList->hide();
  ui.pushButton_SavePointList->setChecked(false);
  ui.comboBox_PointLists->clear();
  {
    // The first entry added becomes current by itself, but that does not load a list:
    // clickSelectItem hangs on the combo's activated signal, which only a choice by the user
    // sends.
    const QSignalBlocker blocker(ui.comboBox_PointLists);
    fillPointListCombo();
  }
  ui.groupBox_SelectPointList->show();
  ui.groupBox_SavePointList->hide();
}

// Loads the chosen list as the picked points of the dialog. An id that finds no object ends it
// before anything is changed.
void DlgVCPoints::clickSelectItem(int index) {
  Ui::DlgVCPointsClass& ui = *m_ui;
  const QString name = ui.comboBox_PointLists->itemText(index);
  const QString idText = ui.comboBox_PointLists->itemData(index).toString();
  logfile::diagnostics() << idText.toStdString() << '\n';
  if (!m_host) return;
  ON_Object* object = m_host->model().findObjectByUuid(ON_UuidFromString(idText.toStdString()));
  if (!object) return;
  if (auto* list = dynamic_cast<oxaPointList*>(object)) {
    m_currentPointList = list;
    // The old picks must go before the loop, or the list's points would be added to them.
    clickClearSelection();
    for (std::size_t i = 0; i < list->m_P.size(); ++i) {
      const ON_3dPoint& p = list->m_P[i];
      // A list saved without normals gives its points no direction; their markers stand upright.
      const ON_3dVector n = i < list->m_N.size() ? list->m_N[i] : ON_3dVector(0, 0, 1);
      const CPointOnMesh::Vec point{p.x, p.y, p.z};
      const CPointOnMesh::Vec normal{n.x, n.y, n.z};
      m_host->addPickedPoint(CPointOnMesh(&point, &normal, m_host->pickProp(), list));
    }
  }
  m_host->renderVolumeView();
  clickCreateNewPointList();
  // The call before wrote the earlier name again, so the new one is set last.
  setPointListName(name);
}

void DlgVCPoints::clickSavePointList(bool) {
  Ui::DlgVCPointsClass& ui = *m_ui;
  if (!ui.lineEdit_NamePointList->isVisible()) {
    ui.pushButton_SavePointList->setChecked(true);
    // With the current list's name filled in, saving without editing it overwrites that list.
    if (m_currentPointList)
      ui.lineEdit_NamePointList->setText(attributeText(m_currentPointList, "name"));
    ui.groupBox_SavePointList->show();
  } else {
    ui.pushButton_SavePointList->setChecked(false);
    ui.groupBox_SavePointList->hide();
  }
}

// Saving under the current list's name replaces its points; another name makes a new list and
// leaves the old one alone. With list A current, saving as A refills A, while saving as B adds B
// and makes it current. The name is compared with the current list only.
void DlgVCPoints::clickSaveWithName(bool) {
  Ui::DlgVCPointsClass& ui = *m_ui;
  const QString name = ui.lineEdit_NamePointList->text();
  if (name.isEmpty() || !m_host) return;
  oxaDocument& model = m_host->model();
  std::shared_ptr<ON_Object> added;
  if (m_currentPointList && attributeText(m_currentPointList, "name") == name) {
    m_currentPointList->m_P.clear();
    m_currentPointList->m_N.clear();
  } else {
    auto list = std::make_shared<oxaPointList>();
    m_currentPointList = list.get();
    // m_currentPointList is a plain pointer, so this shared one keeps the new list alive until the
    // model receives it.
    added = list;
  }
  ::setAttribute(m_currentPointList, name, "name");
  ::setAttribute(m_currentPointList, guiCommandToQString(static_cast<oxaGuiCommand>(m_mode)),
                 "guiCommandName");
  for (const CPointOnMesh& picked : m_pickedPoints) {
    CPointOnMesh::Vec point{}, normal{};
    // Where no world position can be had, the point's own position and normal are stored instead.
    // Each pick adds one entry to both arrays, which keeps the two in step for clickSelectItem,
    // where they are read by the same index.
    if (!picked.getWorldPointAndNormal(point, normal)) picked.getPointAndNormal(point, normal);
    m_currentPointList->m_P.emplace_back(point[0], point[1], point[2]);
    m_currentPointList->m_N.emplace_back(normal[0], normal[1], normal[2]);
  }
  // A reused list is in the model already; its id keeps it from a second record.
  if (added) model.addObject(added, true);
  m_host->pointListSaved();
  ui.pushButton_SavePointList->setChecked(false);
  ui.groupBox_SavePointList->hide();
  updateForMode();
  setPointListName(name);
}

void DlgVCPoints::clickDeletePointList(bool) {
  if (!m_currentPointList) return;
  if (m_host) {
    // The id is read while the list still exists. After this the pointer is only tested against
    // null, in updateForMode, and then cleared.
    m_host->sendCommand(eDeleteObject, kCommandOff, m_currentPointList->id);
  }
  clickClearSelection();
  m_currentPointList = nullptr;
  setPointListName({});
}
