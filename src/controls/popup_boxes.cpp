/*
 * Builds three small boxes, each a background picture with buttons laid over it, and decides when
 * they show and hide. Clicks go out as signals of the box, which leaves acting on them to whoever
 * connects. A choice in radioBox or elementsControlBox also starts the delayed closing they
 * inherit; radioBox can poll the mouse besides, and plusMinusBox stays open over clicks until the
 * mouse leaves it.
 */
#include "controls/popup_boxes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Call it before adding buttons: Qt stacks later children above earlier ones, and the label, at
// least as large as its box, would otherwise cover them.
QLabel* addBackground(QWidget* box, const QSize& size, const QString& picture) {
  auto* label = new QLabel(box);
  label->setObjectName("label");
  label->resize(size);
  label->setPixmap(QPixmap(picture));
  return label;
}

template <class Button>
Button* addButton(QWidget* box, const char* name, const QRect& geometry, const QString& picture,
                  const QSize& iconSize) {
  auto* button = new Button(box);
  button->setObjectName(name);
  button->setGeometry(geometry);
  button->setCursor(Qt::PointingHandCursor);
  button->setIcon(QIcon(picture));
  button->setIconSize(iconSize);
  return button;
}

// Tests the cursor's place against the rectangle alone, so a child under the mouse counts as the
// widget itself. Null gives false, as for a watched button that has been deleted, whose QPointer
// is then null.
bool isUnderMouse(const QWidget* widget) {
  return widget && widget->rect().contains(widget->mapFromGlobal(QCursor::pos()));
}

}  // namespace

radioBox::radioBox(QWidget* parent, const QString& picture) : AutoClosingBox(parent) {
  setStyleSheet("border:none; background-color:none;");
  resize(81, 98);
  addBackground(this, size(), picture);

  const auto addChoice = [this](const char* name, int y, void (radioBox::*signal)()) {
    auto* button = addButton<QRadioButton>(this, name, {8, y, 65, 35},
                                           ":/images/radioBox/radioButtonBack.png", {80, 55});
    connect(button, &QRadioButton::clicked, this, &radioBox::startAutoClose);
    connect(button, &QRadioButton::clicked, this, signal);
    return button;
  };
  // Both buttons have the box as parent, so checking one unchecks the other. setChecked emits no
  // `clicked`, so this start state neither signals nor starts the closing.
  addChoice("radioButton1", 10, &radioBox::radioBtn1_clicked)->setChecked(true);
  addChoice("radioButton2", 52, &radioBox::radioBtn2_clicked);
  connect(&m_watch, &QTimer::timeout, this, &radioBox::hideUnlessHovered);
}

void radioBox::showOverBackground() {
  raise();
  show();
}

// Call once the box is shown: the first check comes 100 ms later and ends the watch if the box is
// hidden then.
void radioBox::watchMouse(QWidget& button) {
  m_button = &button;
  m_watch.start(100);
}

void radioBox::hideUnlessHovered() {
  // A box that startAutoClose has hidden fails the first test, so the next tick stops the timer.
  if (isVisible() && (isUnderMouse(this) || isUnderMouse(m_button))) return;
  m_watch.stop();
  hide();
}

plusMinusBox::plusMinusBox(QWidget* parent) : QFrame(parent) {
  setObjectName("this");
  resize(52, 28);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  setMouseTracking(true);
  // The box opens above its label and may reach over a view, a window of its own that the window
  // system stacks over all that the main window draws: there its buttons' clicks went to the view.
  // A window of its own, raised above the views, takes them.
  setAttribute(Qt::WA_DontCreateNativeAncestors);
  // Making a widget native makes its ancestors native too unless the attribute above is set, so
  // that one comes first.
  setAttribute(Qt::WA_NativeWindow);
  // Over a view nothing of the main window is drawn under the box: what its picture leaves
  // uncovered would stay dark. The picture covers the box from its corner, and the panel's own
  // colour fills its rounded corners.
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0xd5, 0xd4, 0xc2));
  setPalette(colours);
  addBackground(this, {56, 29}, ":/images/Toolbar-mitte/plusMinusBtnBox.png")
      ->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  const auto addStep = [this](const char* name, int x, const char* picture,
                              void (plusMinusBox::*signal)()) {
    auto* button = addButton<QToolButton>(this, name, {x, 3, 23, 17}, picture, {22, 16});
    button->setStyleSheet("border:none; background:none; color:#000;");
    connect(button, &QToolButton::clicked, this, signal);
    return button;
  };
  m_minus =
      addStep("minus_btn", 3, ":/images/Toolbar-mitte/minusBtn.png", &plusMinusBox::minus_clicked);
  m_plus =
      addStep("plus_btn", 27, ":/images/Toolbar-mitte/plusBtn.png", &plusMinusBox::plus_clicked);
}

void plusMinusBox::popup() {
  raise();
  show();
}

void plusMinusBox::setStepsEnabled(bool plus, bool minus) {
  m_plus->setEnabled(plus);
  m_minus->setEnabled(minus);
}

bool plusMinusBox::isPlusEnabled() const { return m_plus->isEnabled(); }

bool plusMinusBox::isMinusEnabled() const { return m_minus->isEnabled(); }

elementsControlBox::elementsControlBox(QWidget* parent) : AutoClosingBox(parent) {
  setObjectName("this");
  setFixedSize(122, 77);
  setStyleSheet(
      "QPushButton{font-size: 11pt;} "
      "QRadioButton{font-size: 10pt; color:#4f4d4e; font-weight: bold;} ");
  addBackground(this, size(), ":/images/untereToolbar/ElementsControlBox.png");

  auto* container = new QWidget(this);
  container->setObjectName("verticalLayoutWidget");
  container->setGeometry(9, 10, 105, 52);
  auto* layout = new QVBoxLayout(container);
  layout->setObjectName("verticalLayout");
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The values of Mode index this array, so both keep the same order. addWidget gives each radio
  // the container as parent, which makes them exclusive.
  for (QRadioButton*& radio : m_radios) {
    radio = new QRadioButton;
    layout->addWidget(radio);
    radio->setObjectName(QString("radio%1").arg(layout->count()));
    radio->setCursor(Qt::PointingHandCursor);
    radio->setStyleSheet(
        "QRadioButton::indicator:checked{ image: url(:/images/untereToolbar/radio_on_hide.png);} "
        "QRadioButton:checked{ color:#4f4d4e;} "
        "QRadioButton::indicator:unchecked {image: url(:/images/untereToolbar/radio_off.png);}");
    connect(radio, &QRadioButton::clicked, this, &elementsControlBox::startAutoClose);
    connect(radio, &QRadioButton::clicked, this, &elementsControlBox::radios_clicked);
  }
  retranslate();
}

elementsControlBox::Mode elementsControlBox::mode() const {
  // With nothing checked, as after construction, this gives kEnable.
  return m_radios[kHide]->isChecked() ? kHide : m_radios[kShow]->isChecked() ? kShow : kEnable;
}

// Emits no radios_clicked, which follows `clicked` and not a check set by code.
void elementsControlBox::setMode(Mode mode) { m_radios[mode]->setChecked(true); }

void elementsControlBox::retranslate() {
  m_radios[kHide]->setText(QCoreApplication::translate("ToolbarBot_RadioBox", "Hide"));
  m_radios[kShow]->setText(QCoreApplication::translate("ToolbarBot_RadioBox", "Show"));
  m_radios[kEnable]->setText(QCoreApplication::translate("ToolbarBot_RadioBox", "Enable"));
}

void placeSliceLockBox(radioBox& box, QWidget& lockButton, elementsControlBox& elementBox) {
  const QPoint corner = lockButton.mapTo(box.parentWidget(), {lockButton.width(), 0});
  // The box reaches 10 pixels past the button's right edge and 48 above its top: at 81 by 98, a
  // corner at (200, 100) puts it at x = 200 - 81 + 10 = 129 and y = 100 + 49 - 98 + 1 = 52.
  box.move(corner.x() - box.width() + 10, corner.y() + box.height() / 2 - box.height() + 1);
  elementBox.hide();
  box.showOverBackground();
  box.watchMouse(lockButton);
}
