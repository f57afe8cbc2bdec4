#include "dialogs/implants/drill_diameter_dialog.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "implants/kits/size_classes.h"

QDlgSurgicalKitSelect::QDlgSurgicalKitSelect(const QString& series, const QString& drillDiameter,
                                             QWidget* parent)
    : QDialog(parent), m_comboBox(new QComboBox(this)) {
  setObjectName("DlgSelectSurgicalKit");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowTitle(QCoreApplication::translate("Dlg_AbutmentSelect", "Select drill diameter"));
  setMinimumWidth(400);

  m_comboBox->addItems(getSizeClassDrillDiameters(series.toStdString()));
  const int current = m_comboBox->findText(drillDiameter, Qt::MatchContains);
  m_comboBox->setCurrentIndex(current >= 0 ? current : m_comboBox->count() - 1);

  auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttonBox->button(QDialogButtonBox::Ok)->setEnabled(m_comboBox->count() > 0);
  connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_comboBox, 1);
  layout->addWidget(buttonBox);
}

QString QDlgSurgicalKitSelect::getSelectedKit() const { return m_comboBox->currentText(); }
