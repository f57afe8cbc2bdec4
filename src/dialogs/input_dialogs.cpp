/*
 * Asks for a line of text or a number in a modal dialog made for the one call. The functions all
 * go through QTGetString::ask, which returns the entry on acceptance and otherwise an empty
 * string, so confirming an empty entry looks the same as cancelling.
 */
#include "dialogs/input_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "casefile/texts/user_strings.h"
#include "dialogs/ok_cancel_buttons.h"

namespace {

class QTGetString final : public QDialog {
 public:
  /// An empty question takes no room.
  QTGetString(const QString& title, const QString& question, const QString& entry, int maxLength)
      : QDialog(QApplication::activeWindow()) {
    setObjectName("DlgGetString");
    setWindowTitle(title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setMinimumWidth(313);

    auto* layout = new QVBoxLayout(this);
    if (!question.isEmpty()) {
      auto* text = new QPlainTextEdit(question);
      text->setReadOnly(true);
      // Keeps clicks and the Tab key from moving the keyboard from the entry to the question.
      text->setFocusPolicy(Qt::NoFocus);
      text->setMaximumHeight(100);
      layout->addWidget(text);
    }
    // The limit also applies to `entry`: with 1024, a longer default text is cut to its first 1024
    // characters.
    m_lineEdit->setMaxLength(maxLength);
    m_lineEdit->setText(entry);
    m_lineEdit->selectAll();
    layout->addWidget(m_lineEdit);
    layout->addWidget(makeOkCancelButtons(this));
  }

  QString ask() { return exec() == Accepted ? m_lineEdit->text() : QString(); }

 private:
  QLineEdit* m_lineEdit = new QLineEdit(this);
};

QString textTitle() { return QCoreApplication::translate("InputDialogs", "Enter Text"); }

}  // namespace

bool InputDialogs::getNumber(const QString& question, int& value) {
  QTGetString dialog(QCoreApplication::translate("InputDialogs", "Enter a number"), question,
                     QString::number(value), 32);
  double number = 0;
  if (!readNumber(dialog.ask(), number)) return false;
  // Converting a double beyond the range of int is undefined, so the number is limited first:
  // 3000000000 becomes 2147483647. The cast drops the fraction, so -2.7 becomes -2. After a failed
  // read `value` stays untouched.
  value = static_cast<int>(std::clamp<double>(number, INT_MIN, INT_MAX));
  return true;
}

QString InputDialogs::getText(const QString& question, const QString& defaultText,
                              bool hideQuestion, const QString& title) {
  return QTGetString(title.isEmpty() ? textTitle() : title, hideQuestion ? QString() : question,
                     defaultText, 1024)
      .ask();
}

QString InputDialogs::getTextSimple(const QString& text) {
  return QTGetString(textTitle(), {}, text, SHRT_MAX).ask();
}
