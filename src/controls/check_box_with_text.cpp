/*
 * Stacks a read-only text above a check box. Both are created without a parent; the layout,
 * installed on this group box, makes them its children, so they are deleted with it.
 */
#include "controls/check_box_with_text.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

CheckBoxWithText::CheckBoxWithText(QWidget* parent)
    : QGroupBox(parent), m_text(new QPlainTextEdit), m_checkBox(new QCheckBox) {
  setSizePolicy({QSizePolicy::Preferred, QSizePolicy::Preferred, QSizePolicy::GroupBox});
  m_text->setReadOnly(true);
  // Puts the indicator to the right of its caption.
  m_checkBox->setLayoutDirection(Qt::RightToLeft);
  m_checkBox->setStyleSheet(
      "QCheckBox { background-color: #fcbaa2; border: none; border-radius: 2px; }"
      "QCheckBox:unchecked { color: red; }");

  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(8);
  layout->addWidget(m_text);
  layout->addWidget(m_checkBox);
}

void CheckBoxWithText::setPlainText(const QString& text) { m_text->setPlainText(text); }

void CheckBoxWithText::setText(const QString& text) { m_checkBox->setText(text); }
