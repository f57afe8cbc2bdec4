/*
 * Shows a strip that switches between a prompt and a measured length, and turns measuring off when
 * its clickable label is pressed. Both states share that label, and `minimumSizeHint` searches for
 * the width it needs, since wrapped text trades width for height.
 */
#include "views/panels/measure_panel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <algorithm>

#include "controls/click_label.h"
#include "support/commands/command_sink.h"

DlgMeasure::DlgMeasure(ICommandSink& commands, QWidget* parent)
    : QFrame(parent),
      m_commands(commands),
      m_caption(new QLabel),
      m_value(new QLineEdit),
      m_close(new ClickLabel) {
  setObjectName("DlgMeasureClass");
  setWindowTitle(QCoreApplication::translate("DlgMeasureClass", "Measurement"));
  setStyleSheet("border: 0px solid #33a700; background-color:#000000; color: #EDEDED;");
  resize(387, 57);

  m_caption->setObjectName("label_Value");
  m_value->setObjectName("lineEdit_Value");
  m_value->setReadOnly(true);
  m_value->setMinimumWidth(20);
  m_value->setMaximumWidth(67);
  m_close->setObjectName("pushButton_Close");
  m_close->setWordWrap(true);
  m_close->setCursor(Qt::PointingHandCursor);
  connect(m_close, &ClickLabel::clicked, this, &DlgMeasure::close);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(11, 2, 11, 2);
  row->setSpacing(6);
  // The layout gives these widgets, created without a parent, the strip as their parent, which
  // then owns them.
  row->addWidget(m_caption);
  row->addWidget(m_value);
  row->addWidget(m_close, 1);
  showStartPrompt();
  hide();
}

void DlgMeasure::showStartPrompt() {
  m_caption->hide();
  m_value->hide();
  m_close->setToolTip(QCoreApplication::translate(
      "Dlg_Measure", "Click here to disable measuring in all slice views"));
  m_close->setText(QCoreApplication::translate(
      "Dlg_Measure", "Click on the slice view to set the start point or click here to stop"));
}

void DlgMeasure::showLength(const QString& millimetres) {
  m_caption->setText(QCoreApplication::translate("DlgMeasureClass", "Length of measurement line:"));
  m_value->setText(millimetres);
  m_close->setText(QCoreApplication::translate("Dlg_Measure", "Close"));
  m_caption->show();
  m_value->show();
}

QSize DlgMeasure::minimumSizeHint() const {
  QSize least = QFrame::minimumSizeHint();
  const QMargins margins = layout()->contentsMargins();
  // At the constructed height of 57 the room is 57 - 2 - 2 = 53; another height can give another
  // hint.
  const int room = height() - margins.top() - margins.bottom();
  // The narrowest width at which the wrapped text takes no more lines than the room holds.
  int narrow = m_close->minimumSizeHint().width();
  int wide = std::max(narrow, m_close->fontMetrics().horizontalAdvance(m_close->text()) +
                                  2 * m_close->margin() + 2 * m_close->frameWidth() + 1);
  const int from = narrow;
  // Relies on wrapped text not getting taller as it gets wider. From 100 to 104, with 103 the
  // least that fits: 102 fails, 103 fits, and both ends meet at 103. If no tested width fits, the
  // one-line width remains.
  while (narrow < wide) {
    const int middle = (narrow + wide) / 2;
    if (m_close->heightForWidth(middle) <= room) {
      wide = middle;
    } else {
      narrow = middle + 1;
    }
  }
  // The layout's minimum already counts the label at `from`, so only the difference is added, 3 in
  // that example.
  least.rwidth() += wide - from;
  return least;
}

// `QWidget::close` is not virtual, so a call through a base pointer does not send the command.
void DlgMeasure::close() {
  hide();
  m_commands.executeCommand(oxaGuiCommand::MeasureLineEnable, kCommandOff);
}
