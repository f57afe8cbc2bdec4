/*
 * Turns a preset `NewCaseForm` into a dialog and the user's answers back into the same form. The
 * constructor fills the widgets, hides what the presets rule out, connects the signals and then
 * brings the derived fields up to date once by hand. While the dialog is open, process type, jaw,
 * names and the ids made from them follow each change; the remaining answers are copied only in
 * `accept`, after its checks have passed. The date picker exists in one edition only, and
 * `m_birthdayDateEdit` being null switches off the rules for required fields.
 */
#include "dialogs/case/create_case_dialog.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <algorithm>

#include "controls/fonts.h"
#include "support/prompts/user_prompts.h"
#include "ui_create_case_dialog.h"

namespace {

// The process types that matter here.
constexpr int kWithBrick = 0;
constexpr int kWithoutBrick = 1;
constexpr int kVolumeCompare = 2;
constexpr int kExtractSurface = 5;
constexpr int kSurfaceBased = 6;

// The result is rich text, so the label is escaped first; otherwise a "<" or "&" in a translation
// would be read as markup.
QString asRequired(const QString& label) {
  return label.toHtmlEscaped() + R"(<span style="color:#ff0000;">&nbsp;*</span>)";
}

// Names, ids and dates are read whole: a field holds a family name with its given names as
// patients have them, and the longer text it opens with, up to a width that still fits a screen.
constexpr int kNameCharacters = 40;
constexpr int kWidestCharacters = 80;

// Sets a minimum width from the text the field holds now; later typing does not change it. With an
// x of 7 pixels and a size hint of 135, margins and frame take 135 - 17 * 7 = 16. With an average
// character of 6 pixels the text gets 240 to 480, so a text of 300 gives 316 and an empty field
// 256.
void widenToText(QLineEdit& field) {
  const QFontMetrics metrics = field.fontMetrics();
  // A line edit's size hint is 17 x's wide plus its margins and frame.
  const int chrome = field.sizeHint().width() - 17 * metrics.horizontalAdvance('x');
  const int text = std::clamp(metrics.horizontalAdvance(field.text()),
                              kNameCharacters * metrics.averageCharWidth(),
                              kWidestCharacters * metrics.averageCharWidth());
  field.setMinimumWidth(text + chrome);
}

// Setting the empty style sheet takes the red frame away again once there is text.
void markMissing(QLineEdit* field) {
  field->setStyleSheet(field->text().isEmpty() ? "border: 1px solid red" : "");
}

QString jawText(int jaw) {
  if (jaw == 0) return QCoreApplication::translate("Dlg_SettingsCreateCase", "UJ");
  if (jaw == 1) return QCoreApplication::translate("Dlg_SettingsCreateCase", "LJ");
  return QCoreApplication::translate("Dlg_SettingsCreateCase", "NoJawType");
}

}  // namespace

QDlgPlanningSettings_Big::QDlgPlanningSettings_Big(NewCaseForm presets, UserPrompts& prompts,
                                                   QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_form(std::move(presets)),
      m_prompts(prompts),
      m_ui(std::make_unique<Ui_DlgPlanningSettings_big>()) {
  m_ui->setupUi(this);
  // The dialog keeps to its size hint, so it shrinks and grows by itself as sections are hidden or
  // shown.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // Must come before `connectFields`. With the signals connected, setting the patient name would
  // run `updateCaseIdentification`, which would copy the still empty first name field over the
  // preset in `m_form`.
  restoreFields();
  applyRules();
  if (m_form.edition.isTravexEdition()) useBirthdayPicker();
  connectFields();
  setProcessType(m_form.processType);
  // Fills the system id and the public name, which nothing has set so far; the widening below
  // measures the id's text.
  updateCaseIdentification();
  FontController().applyFonts(this);
  // In the fonts just set; the public name spans both columns.
  for (QLineEdit* field : {m_ui->patientNameLineEdit, m_ui->firstNameLineEdit,
                           m_ui->birthdayLineEdit, m_ui->systemIDLineEdit, m_ui->patientIDLineEdit})
    widenToText(*field);
}

// Defined here because `unique_ptr` needs the complete `Ui_DlgPlanningSettings_big` to delete it,
// and the header only declares that class.
QDlgPlanningSettings_Big::~QDlgPlanningSettings_Big() = default;

void QDlgPlanningSettings_Big::restoreFields() {
  m_ui->xOneDrillDeviceRadioButton->setChecked(m_form.processType == kWithBrick);
  m_ui->printedTemplateRadioButton->setChecked(m_form.processType == kWithoutBrick);
  m_ui->extractSurfaceRadioButton->setChecked(m_form.processType == kExtractSurface);
  // A preset jaw other than 0 or 1 leaves both buttons unchecked, and `accept` then asks for a
  // choice.
  m_ui->upperJawRadioButton->setChecked(m_form.jaw == 0);
  m_ui->lowerJawRadioButton->setChecked(m_form.jaw == 1);
  m_ui->patientNameLineEdit->setText(m_form.patientName);
  m_ui->firstNameLineEdit->setText(m_form.firstName);
  m_ui->birthdayLineEdit->setText(m_form.birthday);
  m_ui->patientIDLineEdit->setText(m_form.patientId);
  m_ui->autoUploadCaseCheckBox->setChecked(m_form.autoUpload);
  m_ui->autoShareCaseCheckBox->setChecked(m_form.autoShare);

  const QDateTime now = QDateTime::currentDateTime();
  // The range runs from this moment to the end of the same day next year. It is set before the
  // value, which would otherwise be fitted to the old range.
  m_ui->dateTimeEdit_Surgery->setDateTimeRange(now, now.date().addYears(1).endOfDay());
  m_ui->dateTimeEdit_Surgery->setDateTime(now);
}

void QDlgPlanningSettings_Big::applyRules() {
  const bool processIsGiven = m_form.edition.isFaltrumEdition() || m_form.hasPartnerOrder;
  m_ui->planningChooseGroupBox->setHidden(processIsGiven || m_form.processType == kVolumeCompare);
  m_ui->pushButton_createOrderState1->setHidden(processIsGiven || !m_form.offersOrder);
  // Without a server the boxes would promise an upload that never happens.
  m_ui->autoShareCaseCheckBox->setVisible(m_form.offersTransfer);
  m_ui->autoUploadCaseCheckBox->setVisible(m_form.offersTransfer);
  // Reads the state of the order button set above, so it has to follow it. `isHidden` is the
  // widget's own flag; `isVisible` would be false for everything until the dialog is on screen.
  m_ui->transferToServerGroupBox->setHidden(m_ui->pushButton_createOrderState1->isHidden() &&
                                            !m_form.offersTransfer);
  m_ui->pushButton_createOrderState1->setToolTip(
      QCoreApplication::translate("CreateCase", "Push this button to create an order"));
  m_ui->selectJawTypeGroupBox->setDisabled(m_form.jawIsFixed);
  m_ui->patientIDLabel->setVisible(m_form.phiOptions.showPatientID);
  m_ui->patientIDLineEdit->setVisible(m_form.phiOptions.showPatientID);
  m_ui->namePublicLineEdit->setDisabled(m_form.phiOptions.aliasReadOnly);
}

// Puts a date picker in the place of the birthday text field and marks the required fields. The
// text field lives on unseen and mirrors the picked date, because `accept` reads the birthday from
// it. Today's date, where the picker starts, counts as "nothing chosen".
void QDlgPlanningSettings_Big::useBirthdayPicker() {
  m_birthdayDateEdit = new QDateEdit(QDate::currentDate());
  m_birthdayDateEdit->setObjectName("birthdayDateEdit");
  m_birthdayDateEdit->setCalendarPopup(true);
  m_birthdayDateEdit->setDateRange({1890, 1, 1}, QDate::currentDate());
  m_birthdayDateEdit->setDisplayFormat("dd/MM/yyyy");
  // `replaceWidget` hands over the layout item of the old widget, which the caller must delete.
  // The line edit itself is not deleted with it and remains a child of the dialog.
  delete m_ui->identificationLayout->replaceWidget(m_ui->birthdayLineEdit, m_birthdayDateEdit);
  // Works only once the layout has taken the picker into the dialog, as both widgets must be in
  // the same window.
  setTabOrder(m_ui->firstNameLineEdit, m_birthdayDateEdit);
  connect(m_birthdayDateEdit, &QDateEdit::dateChanged, this, [this](QDate date) {
    if (date != QDate::currentDate()) m_birthdayDateEdit->setStyleSheet({});
    m_ui->birthdayLineEdit->setText(date.toString("dd/MM/yyyy"));
    updateCaseIdentification();
  });

  m_ui->birthdayLineEdit->hide();
  m_ui->fullNameLabel->hide();
  // Hidden, but still filled by `updateCaseIdentification` and read by `accept`.
  m_ui->namePublicLineEdit->hide();
  // The id is computed from the names and the date here, so it is not open to typing.
  m_ui->patientIDLineEdit->setEnabled(false);
  m_ui->patientIDLineEdit->setPlaceholderText({});
  for (QLabel* label : {m_ui->patientNameLabel, m_ui->firstNameLabel, m_ui->birthdayLabel}) {
    label->setText(asRequired(label->text()));
  }
}

// Buttons report `clicked`, which only a user's click raises, not `setChecked`. The two transfer
// boxes rely on this: ticking "share" ticks "upload" from code, and if that ran the upload
// handler, it would clear "share" at once.
void QDlgPlanningSettings_Big::connectFields() {
  const auto onClick = [this](QAbstractButton* button, auto action) {
    connect(button, &QAbstractButton::clicked, this, action);
  };
  onClick(m_ui->xOneDrillDeviceRadioButton, [this] { setProcessType(kWithBrick); });
  onClick(m_ui->printedTemplateRadioButton, [this] { setProcessType(kWithoutBrick); });
  onClick(m_ui->extractSurfaceRadioButton, [this] { setProcessType(kExtractSurface); });
  onClick(m_ui->upperJawRadioButton, [this] { updateCaseIdentification(); });
  onClick(m_ui->lowerJawRadioButton, [this] { updateCaseIdentification(); });
  // Sharing needs the upload.
  onClick(m_ui->autoShareCaseCheckBox, [this](bool share) {
    if (share) m_ui->autoUploadCaseCheckBox->setChecked(true);
  });
  onClick(m_ui->autoUploadCaseCheckBox, [this] { m_ui->autoShareCaseCheckBox->setChecked(false); });
  onClick(m_ui->pushButton_createOrderState1, [this] {
    // `accept` may refuse and leave the dialog open, so the result is checked before the order is
    // noted. The flags are set afterwards because `accept` overwrites two of them with the state
    // of the boxes.
    accept();
    if (result() == Accepted) m_form.orderRequested = m_form.autoUpload = m_form.autoShare = true;
  });
  for (QLineEdit* name : {m_ui->patientNameLineEdit, m_ui->firstNameLineEdit}) {
    connect(name, &QLineEdit::textChanged, this, [this, name] {
      if (m_birthdayDateEdit) markMissing(name);
      updateCaseIdentification();
    });
  }
  // The call is virtual and so reaches the override with its checks.
  connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The type is stored first, because `asksForJaw` and the section titles read it from `m_form`.
void QDlgPlanningSettings_Big::setProcessType(int type) {
  m_form.processType = type;
  const bool hasSurgery =
      type != kVolumeCompare && type != kExtractSurface && type != kSurfaceBased;
  m_ui->dataSurgeryLabel->setVisible(hasSurgery);
  m_ui->dateTimeEdit_Surgery->setVisible(hasSurgery);
  m_ui->selectJawTypelabel->setVisible(asksForJaw());
  m_ui->selectJawTypeGroupBox->setVisible(asksForJaw());
  updateSectionTitles();
}

bool QDlgPlanningSettings_Big::asksForJaw() const { return m_form.processType != kSurfaceBased; }

int QDlgPlanningSettings_Big::getJawType() const {
  if (m_ui->upperJawRadioButton->isChecked()) return 0;
  return m_ui->lowerJawRadioButton->isChecked() ? 1 : NewCaseForm::kNoJawChosen;
}

// Numbers the sections without gaps. With the first group shown and a jaw asked for, the
// identification is section 3; for a surface-based case, which has no jaw section, it is 2. The
// transfer group gets its number even when hidden, which does no harm as it is the last.
void QDlgPlanningSettings_Big::updateSectionTitles() {
  int section = 0;
  const auto numbered = [&](const QString& title) -> QString {
    return QString::number(++section) + ". " + title;
  };
  if (!m_ui->planningChooseGroupBox->isHidden()) {
    m_ui->planningChooseGroupBox->setTitle(
        numbered(QCoreApplication::translate("Dlg_SettingsCreateCase", "What do you want to do?")));
  }
  if (asksForJaw()) {
    const QString title =
        numbered(QCoreApplication::translate("Dlg_SettingsCreateCase", "Select Jaw Type"));
    const bool starred = m_form.edition.isFaltrumEdition() || m_form.edition.isTravexEdition();
    m_ui->selectJawTypelabel->setText(starred ? asRequired(title) : title);
  }
  m_ui->caseIdentificationGroupBox->setTitle(
      numbered(QCoreApplication::translate("Dlg_SettingsCreateCase", "Identify the Case")));
  m_ui->transferToServerGroupBox->setTitle(
      numbered(QCoreApplication::translate("Dlg_SettingsCreateCase", "Transfer Case to Server?")));
}

// Copies names and jaw into `m_form` before `systemIdOf` reads them from there. For a case id of
// 123, the prefix "Lab" and the upper jaw, the untranslated public name is "Lab, ID: 123, UJ";
// without a prefix it starts at "ID".
void QDlgPlanningSettings_Big::updateCaseIdentification() {
  m_form.patientName = m_ui->patientNameLineEdit->text();
  m_form.firstName = m_ui->firstNameLineEdit->text();
  m_form.jaw = getJawType();

  const QString caseId = systemIdOf(m_form);
  const QString prefix = m_form.namePrefix.isEmpty() ? QString() : m_form.namePrefix + ", ";
  m_ui->systemIDLineEdit->setText(caseId);
  m_ui->namePublicLineEdit->setText(prefix +
                                    QCoreApplication::translate("Dlg_SettingsCreateCase", "ID") +
                                    ": " + caseId + ", " + jawText(m_form.jaw));
  // Without the picker, the patient id remains as preset or typed.
  if (!m_birthdayDateEdit) return;
  const bool named = !m_form.firstName.isEmpty() && !m_form.patientName.isEmpty();
  // Names beginning with E and M, with day 5, month 3 and year 1980 picked, give "EM05031980".
  // While either name is empty the id is empty too, which `checkRequiredFields` uses as its test
  // for the names.
  const QString id = m_form.firstName.trimmed().left(1) + m_form.patientName.trimmed().left(1) +
                     m_birthdayDateEdit->date().toString("ddMMyyyy");
  m_ui->patientIDLineEdit->setText(named ? id : QString());
}

bool QDlgPlanningSettings_Big::checkRequiredFields() {
  if (!m_birthdayDateEdit) return true;
  const bool hasBirthday = m_birthdayDateEdit->date() != QDate::currentDate();
  // Marks everything that is missing before returning, so the user sees all gaps at once.
  if (!hasBirthday) m_birthdayDateEdit->setStyleSheet("QDateEdit { border: 1px solid red }");
  markMissing(m_ui->patientNameLineEdit);
  markMissing(m_ui->firstNameLineEdit);
  return hasBirthday && !m_ui->patientIDLineEdit->text().isEmpty();
}

// Each failed check explains itself and returns before the base call, which keeps the dialog open
// and leaves the fields copied at the end untouched.
void QDlgPlanningSettings_Big::accept() {
  if (asksForJaw() && getJawType() == NewCaseForm::kNoJawChosen) {
    m_prompts.showCenteredInfoBox(
        QCoreApplication::translate("Dlg_SettingsCreateCaseAccept", "Upper- or lower jaw"),
        QCoreApplication::translate("Dlg_SettingsCreateCaseAccept",
                                    "Please select one jaw type to create the case"),
        QMessageBox::Ok, this);
    return;
  }
  const bool processChosen = m_ui->xOneDrillDeviceRadioButton->isChecked() ||
                             m_ui->printedTemplateRadioButton->isChecked() ||
                             m_ui->extractSurfaceRadioButton->isChecked();
  // Volume comparison and surface-based cases have no radio button here, so for them no button has
  // to be checked.
  if (!processChosen && m_form.processType != kVolumeCompare &&
      m_form.processType != kSurfaceBased) {
    m_prompts.showCenteredInfoBox(
        QCoreApplication::translate("Dlg_SettingsCreateCaseAccept", "Process"),
        QCoreApplication::translate(
            "Dlg_SettingsCreateCaseAccept",
            "Please select one option in the section 'What do you want to do?'"),
        QMessageBox::Ok, this);
    return;
  }
  if (!checkRequiredFields()) {
    m_prompts.showCenteredInfoBox(
        QCoreApplication::translate("Dlg_SettingsCreateCaseAccept", "Patient ID is missing"),
        QCoreApplication::translate("Dlg_SettingsCreateCaseAccept",
                                    "\"Patient Name\", \"First Name\", \"Date of Birth\" are "
                                    "required fields. Please fill them out."),
        QMessageBox::Ok, this);
    return;
  }
  // Names, jaw and process type are already in `m_form`, kept there by the signal handlers.
  m_form.birthday = m_ui->birthdayLineEdit->text();
  m_form.patientId = m_ui->patientIDLineEdit->text();
  m_form.publicName = m_ui->namePublicLineEdit->text();
  m_form.surgeryDateTime = m_ui->dateTimeEdit_Surgery->dateTime();
  m_form.autoUpload = m_ui->autoUploadCaseCheckBox->isChecked();
  m_form.autoShare = m_ui->autoShareCaseCheckBox->isChecked();
  QDialog::accept();
}
