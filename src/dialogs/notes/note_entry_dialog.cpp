/*
 * Asks for a note with keywords, or for a comment alone, depending on the mode given to the
 * constructor. Each change of the text decides anew whether OK can be pressed, and the caller
 * reads the entries through getText and getKeywords.
 */
#include "dialogs/notes/note_entry_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {

QString translated(const char* context, const char* text) {
  return QCoreApplication::translate(context, text);
}

}  // namespace

DlgNoteAdd::DlgNoteAdd(int mode, QWidget* parent)
    : QDialog(parent),
      m_keywordsLabel(
          new QLabel(translated("DlgNoteAddClass", "Enter one or more keywords here:"))),
      m_keywords(new QTextEdit),
      m_headline(new QLabel),
      m_text(new QTextEdit) {
  setObjectName("DlgNoteAddClass");
  setWindowTitle(translated("DlgNoteAddClass", "New Note"));
  resize(483, 260);
  m_keywordsLabel->setObjectName("label_keywords");
  m_keywords->setObjectName("textEdit_keywords");
  m_keywords->setMaximumSize(16777215, 30);
  m_headline->setObjectName("label_Headline");
  m_text->setObjectName("textEdit_Comment");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->setObjectName("buttonBox");
  buttons->setLayoutDirection(Qt::LeftToRight);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // A note or comment without a word would be nothing to keep: it cannot be confirmed so.
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  // `ok` is captured by value because the lambda lives on in the connection after the
  // constructor's local variables are gone.
  const auto requireText = [this, ok] {
    // Trimmed only for the test: three spaces leave OK disabled, while " a " enables it and
    // getText returns it with its spaces.
    const bool written = !getText().trimmed().isEmpty();
    ok->setEnabled(written);
    ok->setToolTip(written ? QString() : translated("DlgNotes", "Enter a text first."));
  };
  connect(m_text, &QTextEdit::textChanged, this, requireText);
  // A new field has not sent textChanged yet, so this first call is what disables OK for the empty
  // text.
  requireText();
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* outer = new QGridLayout(this);
  outer->setSpacing(6);
  outer->setContentsMargins(11, 11, 11, 11);
  auto* inner = new QGridLayout;
  inner->setSpacing(6);
  outer->addLayout(inner, 0, 0);
  inner->addWidget(m_keywordsLabel, 0, 0);
  inner->addWidget(m_keywords, 1, 0);
  inner->addWidget(m_headline, 2, 0);
  inner->addWidget(m_text, 3, 0);
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  row->addStretch();
  row->addWidget(buttons);
  inner->addLayout(row, 4, 0);
  // setTabOrder needs both widgets in the same window, and they get the dialog as their parent
  // only through the layouts above.
  setTabOrder(m_keywords, m_text);
  setTabOrder(m_text, buttons);

  // Any mode other than kComment means a note. The keyword field is hidden and not removed, so
  // getKeywords still works for a comment and returns an empty text.
  if (mode == kComment) {
    m_headline->setText(translated("DlgNotes", "Enter your comment here:"));
    m_keywords->hide();
    m_keywordsLabel->hide();
  } else {
    m_headline->setText(translated("DlgNotes", "Enter your note here:"));
  }
}

QString DlgNoteAdd::getText() const { return m_text->toPlainText(); }

QString DlgNoteAdd::getKeywords() const { return m_keywords->toPlainText(); }
