/*
 * Lets the user change the pilot drill diameter of one implant through a combo box.
 * showAbutmentSelectDialog has to run before the dialog is of use, since it stores the implant and
 * fills the box. accept then writes the choice to the implant and signals the change, while reject
 * leaves the implant as it was. Both end with deleteLater, so the dialog must be created with new
 * and not be touched after it closes.
 */
#include "dialogs/implants/drill_diameter_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>

#include "controls/fonts.h"
#include "implants/implant.h"
#include "implants/kits/size_classes.h"

QDlgSurgicalKitSelect::QDlgSurgicalKitSelect(QWidget* parent)
    : QDialog(parent), m_comboBox(new QComboBox(this)) {
  if (objectName().isEmpty()) setObjectName("DlgSelectSurgicalKit");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle(QCoreApplication::translate("DlgSelectSurgicalKit", "Select Surgical Kit"));
  resize(731, 51);

  m_comboBox->setObjectName("comboBox");
  m_comboBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QFont font = m_comboBox->font();
  font.setPointSize(10);
  m_comboBox->setFont(font);
  m_comboBox->setToolTip(
      "<html><head/><body><p><span style=\" font-size:10pt;\">" +
      QCoreApplication::translate("DlgSelectSurgicalKit",
                                  "Select Surgical Kit for the current Implant") +
      "</span></p></body></html>");

  auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttonBox->setObjectName("buttonBox");
  buttonBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(buttonBox, &QDialogButtonBox::accepted, this, &QDlgSurgicalKitSelect::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &QDlgSurgicalKitSelect::reject);

  auto* layout = new QHBoxLayout(this);
  layout->setObjectName("horizontalLayout");
  layout->addWidget(m_comboBox);
  layout->addWidget(buttonBox);
  FontController().applyFonts(this);
}

void QDlgSurgicalKitSelect::showAbutmentSelectDialog(oxaImplant* implant, int command) {
  // The bare pointer is kept until Ok, so the implant must live at least as long as the dialog is
  // open.
  m_implant = implant;
  m_command = command;
  // accept tests the stored pointer too, so without an implant Ok just closes the dialog.
  if (!implant) return;
  setWindowTitle(QCoreApplication::translate("Dlg_AbutmentSelect", "Select drill diameter"));
  m_comboBox->clear();
  m_comboBox->addItems(getSizeClassDrillDiameters(implant->getSeries()));
  // An entry matches when it contains the implant's diameter text. Without a match the last entry
  // is chosen, and for an empty list that index is -1, which means no choice.
  const int current = m_comboBox->findText(implant->getImplantDrillDiameter(), Qt::MatchContains);
  m_comboBox->setCurrentIndex(current >= 0 ? current : m_comboBox->count() - 1);
}

QString QDlgSurgicalKitSelect::getSelectedKit() const { return m_comboBox->currentText(); }

void QDlgSurgicalKitSelect::accept() {
  // Where the series offers no drill, Ok keeps the implant's own: an empty one would leave the
  // implant without a pilot drill.
  if (m_implant && m_comboBox->count() > 0 && (!mayChange || mayChange(*m_implant))) {
    // The diameter is set before the pilot drills are updated, and the signal comes last, so that
    // its receivers find the implant already changed.
    m_implant->setImplantDrillDiameter(getSelectedKit());
    m_implant->updatePilotDrills();
    emit drillDiameterChanged(*m_implant, m_command);
  }
  QDialog::accept();
  // Deletion waits for the event loop, as this slot still runs inside the dialog and its button
  // box.
  deleteLater();
}

void QDlgSurgicalKitSelect::reject() {
  QDialog::reject();
  deleteLater();
}
