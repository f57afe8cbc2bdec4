/*
 * Lets a user tick preparation options and add remarks, then encodes the ticks as a short string
 * of letters. The widgets are laid out in code by `setupUi`, which the constructor runs. Values
 * move in two separate steps: `updateControls` copies the public fields into the widgets, and
 * `accept` reads the widgets into `optionCode` and `remarks`. The four flags are input only and
 * are not changed by the user's ticks.
 */
#include "dialogs/case/service_center_dialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace Ui {

// Holds plain pointers to the widgets, which `setupUi` sets and which must not be used before it
// has run. The dialog owns the widgets through their parents, so nothing is deleted here.
class PlanningSettingsSmall {
 public:
  QGroupBox* groupBox;
  QPlainTextEdit* plainTextEdit;
  QLabel* label_3;
  QPushButton* pushButton;
  QWidget* layoutWidget;
  QCheckBox* checkBox_Reference;
  QCheckBox* checkBox_Occlusion;
  QCheckBox* checkBox_Segmentation;
  QCheckBox* checkBox_Nerve;
  QDialogButtonBox* buttonBox;

  void setupUi(QDialog* dialog);
  void retranslateUi(QDialog* dialog);
};

}  // namespace Ui

namespace {

QFont pointSize(int points) {
  QFont font;
  font.setPointSize(points);
  return font;
}

// The parent given here owns the new widget. With 0 points the widget keeps the font it inherits;
// the controls in the group box that ask for 8 do so because its 10 points would otherwise pass
// down to them.
template <class Widget>
Widget* make(QWidget* parent, const char* name, int points = 0) {
  auto* widget = new Widget(parent);
  widget->setObjectName(name);
  if (points > 0) widget->setFont(pointSize(points));
  return widget;
}

// The first argument is the context under which translations are looked up, so changing it would
// lose them.
QString text(const char* source) {
  return QCoreApplication::translate("PlanningSettingsSmall", source);
}

}  // namespace

void Ui::PlanningSettingsSmall::setupUi(QDialog* dialog) {
  if (dialog->objectName().isEmpty()) dialog->setObjectName("PlanningSettingsSmall");
  dialog->resize(454, 344);
  dialog->setSizeIncrement(1, 1);
  dialog->setSizeGripEnabled(false);

  groupBox = make<QGroupBox>(dialog, "groupBox", 10);
  // Positions are fixed and relative to the parent. The group box ends at 10 + 291 = 301, just
  // above the buttons at 310, so a change of height here has to move those too.
  groupBox->setGeometry(10, 10, 431, 291);
  plainTextEdit = make<QPlainTextEdit>(groupBox, "plainTextEdit");
  plainTextEdit->setGeometry(20, 150, 391, 101);
  label_3 = make<QLabel>(groupBox, "label_3", 8);
  label_3->setGeometry(20, 130, 391, 16);
  pushButton = make<QPushButton>(groupBox, "pushButton", 8);
  pushButton->setGeometry(20, 260, 161, 23);
  pushButton->setEnabled(false);

  layoutWidget = make<QWidget>(groupBox, "layoutWidget");
  layoutWidget->setGeometry(20, 30, 391, 88);
  auto* column = new QVBoxLayout(layoutWidget);
  column->setObjectName("verticalLayout");
  column->setContentsMargins(0, 0, 0, 0);
  checkBox_Reference = make<QCheckBox>(layoutWidget, "checkBox_Reference", 8);
  checkBox_Occlusion = make<QCheckBox>(layoutWidget, "checkBox_Occlusion", 8);
  checkBox_Segmentation = make<QCheckBox>(layoutWidget, "checkBox_Segmentation", 8);
  // The user cannot change this box; it only shows the caller's `bSegmentation`, yet it still
  // counts in the option code.
  checkBox_Segmentation->setEnabled(false);
  checkBox_Nerve = make<QCheckBox>(layoutWidget, "checkBox_Nerve", 8);
  for (QCheckBox* box :
       {checkBox_Reference, checkBox_Occlusion, checkBox_Segmentation, checkBox_Nerve}) {
    column->addWidget(box);
  }

  buttonBox = make<QDialogButtonBox>(dialog, "buttonBox");
  buttonBox->setGeometry(290, 310, 156, 23);
  buttonBox->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

  // Needs all widgets to exist, so it follows their creation.
  retranslateUi(dialog);
  QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

void Ui::PlanningSettingsSmall::retranslateUi(QDialog* dialog) {
  dialog->setWindowTitle(text("Settings Service Center"));
  groupBox->setTitle(text("Options"));
  label_3->setText(text("Additional Information for the Service Center"));
  pushButton->setText(text("Additional Order Options"));
  checkBox_Reference->setText(text("Position brick and safety pins"));
  checkBox_Occlusion->setText(text("Define occlusion plane and spline"));
  checkBox_Segmentation->setText(text("Do the segmentation"));
  checkBox_Nerve->setText(text("Prepare nerve"));
}

QDlgPlanningSettingSmall::QDlgPlanningSettingSmall(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::PlanningSettingsSmall>()) {
  m_ui->setupUi(this);
}

QDlgPlanningSettingSmall::~QDlgPlanningSettingSmall() = default;

// Has to be called after each change of the fields, since the constructor does not do it. It
// replaces whatever the user has ticked or typed so far.
void QDlgPlanningSettingSmall::updateControls() {
  m_ui->checkBox_Reference->setChecked(bReference);
  m_ui->checkBox_Occlusion->setChecked(bOcclusion);
  m_ui->checkBox_Segmentation->setChecked(bSegmentation);
  m_ui->checkBox_Nerve->setChecked(bNerve);
  m_ui->plainTextEdit->setPlainText(remarks);
}

void QDlgPlanningSettingSmall::setEditable(bool editable) {
  // Segmentation is left out on purpose of the list, so it stays disabled even when the rest is
  // editable. The list type is spelled out because the pointers differ in type.
  for (QWidget* control :
       std::initializer_list<QWidget*>{m_ui->checkBox_Reference, m_ui->checkBox_Occlusion,
                                       m_ui->checkBox_Nerve, m_ui->plainTextEdit}) {
    control->setEnabled(editable);
  }
}

// Reference and nerve give "RNZ", all four "ROUNZ", and none just "Z", so the code of an accepted
// dialog is not empty.
QString QDlgPlanningSettingSmall::optionCodeOf(bool reference, bool occlusion, bool segmentation,
                                               bool nerve) {
  QString code;
  for (const auto& [ticked, letter] :
       {std::pair{reference, 'R'}, {occlusion, 'O'}, {segmentation, 'U'}, {nerve, 'N'}}) {
    if (ticked) code += letter;
  }
  return code + 'Z';
}

// Fills both results before the base call closes the dialog; after a cancel they keep their
// earlier values.
void QDlgPlanningSettingSmall::accept() {
  optionCode =
      optionCodeOf(m_ui->checkBox_Reference->isChecked(), m_ui->checkBox_Occlusion->isChecked(),
                   m_ui->checkBox_Segmentation->isChecked(), m_ui->checkBox_Nerve->isChecked());
  remarks = m_ui->plainTextEdit->toPlainText();
  QDialog::accept();
}
