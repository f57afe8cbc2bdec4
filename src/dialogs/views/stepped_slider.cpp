#include "dialogs/views/stepped_slider.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QToolButton>

SteppedSlider::SteppedSlider(QGridLayout& grid, const Look& look)
    : QObject(&grid),
      m_perUnit(look.perUnit),
      m_edit(new QLineEdit),
      m_slider(new QSlider(Qt::Horizontal)),
      m_limits{new QLabel, new QLabel} {
  const int row = grid.count() == 0 ? 0 : grid.rowCount();
  int column = 0;
  const auto add = [&](QWidget* widget) { grid.addWidget(widget, row, column++); };
  const auto addButton = [&](const char* text, const char* suffix, int step) {
    auto* button = new QToolButton;
    button->setObjectName("toolButton_" + look.id + suffix);
    button->setText(text);
    button->setToolTip((step < 0 ? look.downTip : look.upTip).arg(textOf(std::abs(step))));
    connect(button, &QToolButton::clicked, this,
            [this, step] { m_slider->setValue(m_slider->value() + step); });
    add(button);
  };

  add(new QLabel(look.name));
  add(m_edit);
  add(m_limits[0]);
  addButton("<<", "Minus", -look.largeStep);
  addButton("<", "MinusSmall", -look.smallStep);
  grid.setColumnStretch(column, 1);
  add(m_slider);
  addButton(">", "PlusSmall", look.smallStep);
  addButton(">>", "Plus", look.largeStep);
  add(m_limits[1]);

  m_limits[0]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_limits[0]->setToolTip(QCoreApplication::translate("DlgVolumeViewClass", "Minimum value"));
  m_limits[1]->setToolTip(QCoreApplication::translate("DlgVolumeViewClass", "Maximum value"));
  m_edit->setObjectName("edit_" + look.id);
  m_edit->setAlignment(Qt::AlignRight);
  m_edit->setFixedWidth(m_edit->fontMetrics().horizontalAdvance("-00000") + 10);
  m_edit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(m_perUnit == 1 ? R"(-?\d{0,6})" : R"(\d{0,4}(\.\d*)?)"), m_edit));
  m_slider->setObjectName("slider_" + look.id);
  m_slider->setToolTip(look.toolTip);
  m_slider->setMinimumWidth(120);
  // Each value costs a new picture of the volume, so a drag only counts when it ends.
  m_slider->setTracking(false);

  connect(m_slider, &QSlider::sliderMoved, this, [this](int at) { m_edit->setText(textOf(at)); });
  connect(m_slider, &QSlider::valueChanged, this, &SteppedSlider::chosen);
  connect(m_edit, &QLineEdit::returnPressed, this, [this] {
    emit chosen(static_cast<int>(m_edit->text().toDouble() * m_perUnit * (1 + 1e-12)));
  });
}

QString SteppedSlider::textOf(int value) const {
  return QString::number(static_cast<double>(value) / m_perUnit);
}

void SteppedSlider::show(int value, int minimum, int maximum) {
  if (m_slider->isSliderDown()) return;
  const QSignalBlocker quiet(m_slider);
  m_slider->setRange(minimum, maximum);
  m_slider->setPageStep(std::max((maximum - minimum) / 24, 1));
  m_slider->setValue(value);
  m_edit->setText(textOf(value));
  m_limits[0]->setText(textOf(minimum));
  m_limits[1]->setText(textOf(maximum));
}
