/*
 * Lays out a frameless strip with one slider for the grey level and one for the window, each
 * beside a number that cannot be edited. Moving either slider refreshes its number and announces
 * both values together. `UpdateData` moves the sliders too, but raises `m_updating` so that the
 * numbers follow without a signal. The limits are kept in the sliders alone, where the range
 * getters read them.
 */
#include "dialogs/views/window_level_dialog.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSlider>

#include "controls/click_label.h"

namespace {

// Supplies the translation context of the texts, so its name has to match the one in the
// translations.
struct DlgWindowLevelClass {
  Q_DECLARE_TR_FUNCTIONS(DlgWindowLevelClass)
};
using Form = DlgWindowLevelClass;

}  // namespace

DlgWindowLevel::DlgWindowLevel(int lowestLevel, int highestLevel, int narrowest, int widest,
                               QWidget* parent)
    : QDialog(parent) {
  setObjectName("DlgWindowLevelClass");
  setWindowTitle(Form::tr("Settings: Bone Level and Window"));
  // Without the dialog's own flag it is a child of the view.
  setWindowFlags(Qt::FramelessWindowHint);
  setStyleSheet("border: 0px solid #33a700; background-color:#000000; color: #EDEDED;");

  auto* row = new QHBoxLayout(this);
  row->setSizeConstraint(QLayout::SetNoConstraint);
  m_level = addSlider(*row, "BoneLevel", Form::tr("Bone Level:"), lowestLevel, highestLevel, 100);
  m_level->setToolTip(Form::tr("Set a gray value to define the bone level"));
  m_window = addSlider(*row, "Window", Form::tr("Window:"), narrowest, widest, 1000);
  m_window->setToolTip(
      Form::tr("Define the range around the Bone Level. All voxels with its gray values in this "
               "range will be displayed"));

  auto* close = new ClickLabel(Form::tr("Close"));
  close->setObjectName("pushButton_Close");
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &ClickLabel::clicked, this, &QDialog::accept);
  row->addWidget(close);
  // Comes last, as the height hint depends on the widgets in the row.
  resize(650, sizeHint().height());
}

QSlider* DlgWindowLevel::addSlider(QBoxLayout& row, const QString& id, const QString& label,
                                   int minimum, int maximum, int largestPageStep) {
  auto* slider = new QSlider(Qt::Horizontal);
  slider->setObjectName("slider_" + id);
  // The strip's own style would make both black on black.
  slider->setStyleSheet(
      "QSlider::groove:horizontal {height: 4px; background: #707070;}"
      "QSlider::handle:horizontal {width: 10px; margin: -6px 0; background: #EDEDED;}");
  slider->setRange(minimum, maximum);
  // A twelfth of the range, up to the given cap: -1000 to 4000 gives 416, which a cap of 100 cuts
  // to 100 and a cap of 1000 leaves.
  slider->setPageStep(std::min((maximum - minimum) / 12, largestPageStep));

  auto* number = new QLineEdit(QString::number(slider->value()));
  number->setObjectName("lineEdit_" + id);
  number->setReadOnly(true);
  number->setEnabled(false);
  number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  number->setFixedWidth(number->fontMetrics().horizontalAdvance("-00000") + 6);

  // Connected after `setRange`, which can itself change the value. The handler reads `m_level` and
  // `m_window`, and these are null until the constructor has stored both sliders.
  connect(slider, &QSlider::valueChanged, this, [this, number](int value) {
    number->setText(QString::number(value));
    if (!m_updating) emit windowLevelChanged(m_window->value(), m_level->value());
  });
  row.addWidget(new QLabel(label));
  row.addWidget(number);
  row.addWidget(slider, 1);
  return slider;
}

void DlgWindowLevel::UpdateData(double window, double level) {
  // Puts the flag back on leaving, by whatever path.
  const QScopedValueRollback updating(m_updating, true);
  // The cast cuts the fraction, so 812.7 shows as 812, and the slider pulls a value outside its
  // range to the nearer limit.
  m_level->setValue(static_cast<int>(level));
  m_window->setValue(static_cast<int>(window));
}

std::pair<int, int> DlgWindowLevel::getBoneLevelRange() const {
  return {m_level->minimum(), m_level->maximum()};
}

std::pair<int, int> DlgWindowLevel::getWindowRange() const {
  return {m_window->minimum(), m_window->maximum()};
}
