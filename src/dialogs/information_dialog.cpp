/*
 * Lays out a question with Yes and No below a general text and two group boxes, and keeps its
 * wording in step with the program's language. Setters for the general text, the titles and the
 * question store what they are given besides showing it; changeEvent looks these stored texts up
 * again when the language changes. The answer is the dialog's result: Yes accepts, No rejects.
 */
#include "dialogs/information_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr char kContext[] = "InformationDialog";

// The text itself is the key of the lookup, so a stored text changes only if a translation exists
// for exactly that wording under kContext; otherwise it comes back as it was. An empty text stays
// empty without a lookup.
QString translated(const QString& text) {
  if (text.isEmpty()) return {};
  return QCoreApplication::translate(kContext, text.toUtf8().constData());
}

QLabel* plainLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  // The lists name implants by their makers, whose names are no markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// The label already exists as a child of the dialog and moves into the new group here, so hiding
// the group hides its label too.
QGroupBox* groupWith(const char* name, const char* layoutName, QLabel* label, QWidget* parent) {
  auto* group = new QGroupBox(parent);
  group->setObjectName(name);
  auto* layout = new QGridLayout(group);
  layout->setObjectName(layoutName);
  label->setParent(group);
  layout->addWidget(label, 0, 0);
  return group;
}

}  // namespace

InformationDialog::InformationDialog(QWidget* parent)
    : QDialog(parent),
      m_buttonBox(new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, this)),
      m_generalTextLabel(plainLabel("generalTextLabel", this)),
      m_additionalTextLabel(plainLabel("additionalTextLabel", this)),
      m_subInformationLabel(plainLabel("subInformationLabel", this)),
      m_questionLabel(plainLabel("questionLabel", this)) {
  setObjectName("InformationDialog");
  resize(440, 243);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  m_buttonBox->setObjectName("buttonBox");
  m_additionalTextLabel->setScaledContents(true);
  // The groups are made here and not in the initializer list because groupWith needs the finished
  // label. Members are initialized in the order of their declaration, and each group is declared
  // before its label, whose pointer would not be set yet.
  m_additionalGroupBox =
      groupWith("additionalGroupBox", "gridLayout_2", m_additionalTextLabel, this);
  m_subInfoGroupBox = groupWith("subInfoGroupBox", "gridLayout_3", m_subInformationLabel, this);

  auto* layout = new QGridLayout(this);
  layout->setObjectName("gridLayout");
  layout->addWidget(m_generalTextLabel, 0, 0, 1, 2);
  layout->addWidget(m_additionalGroupBox, 1, 0, 1, 2);
  layout->addWidget(m_subInfoGroupBox, 2, 0, 1, 2);
  layout->addWidget(m_questionLabel, 3, 0, 1, 2);
  layout->addWidget(m_buttonBox, 4, 1);
  connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

  retranslateUi();
  // Starting from the current flags keeps the window's type as a dialog; only the two hints
  // change.
  setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowStaysOnTopHint);
  translateButtons();
}

// Empties the labels and group titles, so it has to run before texts are set: in the constructor
// nothing is set yet, and changeEvent fills in the stored texts right after it.
void InformationDialog::retranslateUi() {
  setWindowTitle(QCoreApplication::translate(kContext, "Information Dialog"));
  for (QLabel* label :
       {m_generalTextLabel, m_additionalTextLabel, m_subInformationLabel, m_questionLabel}) {
    label->clear();
  }
  m_additionalGroupBox->setTitle({});
  m_subInfoGroupBox->setTitle({});
}

void InformationDialog::translateButtons() {
  // QT_TRANSLATE_NOOP only marks the words for the translation tools. The lookup itself happens in
  // the loop below, and its context must stay equal to the one named in these marks.
  const struct {
    QDialogButtonBox::StandardButton button;
    const char* text;
  } buttons[] = {{QDialogButtonBox::Ok, QT_TRANSLATE_NOOP("InformationDialog", "Ok")},
                 {QDialogButtonBox::Cancel, QT_TRANSLATE_NOOP("InformationDialog", "Cancel")},
                 {QDialogButtonBox::Yes, QT_TRANSLATE_NOOP("InformationDialog", "Yes")},
                 {QDialogButtonBox::No, QT_TRANSLATE_NOOP("InformationDialog", "No")}};
  for (const auto& [standard, text] : buttons) {
    // The box returns null for a button it does not have. It is made with Yes and No, so the
    // entries for Ok and Cancel are passed over.
    if (QPushButton* button = m_buttonBox->button(standard)) {
      button->setText(QCoreApplication::translate(kContext, text));
    }
  }
}

void InformationDialog::setGeneralText(const QString& text) {
  // Kept as given, never in its translated form: after a second change of language the lookup
  // still needs the source wording as its key.
  m_generalText = text;
  m_generalTextLabel->setText(text);
}

void InformationDialog::setAdditionalTitle(const QString& title) {
  m_additionalTitle = title;
  m_additionalGroupBox->setTitle(title);
}

void InformationDialog::setAdditionalText(const QString& text) {
  m_additionalTextLabel->setText(text);
}

void InformationDialog::setSubInfoTitle(const QString& title) {
  m_subInfoTitle = title;
  m_subInfoGroupBox->setTitle(title);
}

void InformationDialog::setSubInformationText(const QString& text) {
  m_subInformationLabel->setText(text);
}

void InformationDialog::setQuestionText(const QString& text) {
  m_questionText = text;
  m_questionLabel->setText(text);
}

void InformationDialog::showAdditional() { m_additionalGroupBox->show(); }
void InformationDialog::hideAdditional() { m_additionalGroupBox->hide(); }
void InformationDialog::showSubInfo() { m_subInfoGroupBox->show(); }
void InformationDialog::hideSubInfo() { m_subInfoGroupBox->hide(); }

void InformationDialog::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) {
    retranslateUi();
    m_generalTextLabel->setText(translated(m_generalText));
    m_additionalGroupBox->setTitle(translated(m_additionalTitle));
    m_subInfoGroupBox->setTitle(translated(m_subInfoTitle));
    m_questionLabel->setText(translated(m_questionText));
    // The button box names its buttons anew on the same change, which may reach it after this.
    QMetaObject::invokeMethod(this, &InformationDialog::translateButtons, Qt::QueuedConnection);
  }
  QDialog::changeEvent(event);
}
