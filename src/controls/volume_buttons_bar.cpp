/*
 * Lays out a bar of five picture buttons, a list of six view directions and a fold arrow, and
 * decides which of them show. updateForState(), setFoldable() and toggleFolded() change the flags
 * for that and then call showItems(), which asks openedItems() what belongs in the opened bar.
 * unfoldedWidth() measures that same list, so the width and the shown items agree. A choice in the
 * list goes straight to the command sink, while the picture buttons get no click handler here and
 * are handed out by getters.
 */
#include "controls/volume_buttons_bar.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

#include "support/commands/command_sink.h"
#include "support/texts/texts.h"

namespace {

// The argument is the end of the file name without its suffix: "4_on" gives
// button_vtk_leiste_4_on.png.
QIcon barIcon(const QString& picture) {
  return QIcon(":/images/vtk-Buttonleiste/button_vtk_leiste_" + picture + ".png");
}

constexpr char kViewTypesStyle[] = R"(
  QComboBox { border: 1px solid gray; min-width: 5em; padding-left: 3px; color: black;
      selection-background-color: gray; selection-color: white; }
  QComboBox:editable { background: white; }
  QComboBox:!editable { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
      stop: 0 #E1E1E1, stop: 0.4 #DDDDDD, stop: 0.5 #D8D8D8, stop: 1.0 #D3D3D3); }
  QComboBox:!editable:on { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,
      stop: 0 #D3D3D3, stop: 0.4 #D8D8D8, stop: 0.5 #DDDDDD, stop: 1.0 #E1E1E1); }
  QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: top right; width: 15px;
      border-left: 1px solid darkgray; border-top-right-radius: 3px;
      border-bottom-right-radius: 3px; }
  QComboBox::down-arrow { image: url(:/images/vtk-Buttonleiste/button_vtk_leiste_triangle.png); }
  QComboBox::down-arrow:on { top: 1px; left: 1px; }
  QAbstractItemView { selection-background-color: gray; selection-color: white; })";

}  // namespace

VolumeViewButtonsBar::VolumeViewButtonsBar(ICommandSink& commands, QWidget* parent)
    : QWidget(parent), m_commands(commands) {
  setObjectName("vtkButtonLeiste");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A plain QWidget subclass paints no style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  // The rule reaches the children too, which is why the buttons and the list set their own
  // borders.
  setStyleSheet("QWidget { border: 0.1px solid gray; background-color: LightGrey; }");
  auto* row = new QHBoxLayout(this);
  // The bar keeps to the size that the layout asks for, so it narrows by itself when items are
  // hidden.
  row->setSizeConstraint(QLayout::SetFixedSize);
  row->setSpacing(1);
  row->setContentsMargins(2, 2, 2, 2);

  // The macro only marks the text for translation; addButton() looks it up in the same context, so
  // the two must agree.
  m_increase = addButton("increaseBoneLebelPushButton", "a_off", {11, 18},
                         QT_TRANSLATE_NOOP("VTK-VolumeView", "backward"));
  m_bone = addButton("hideDICOMPushButton", "1_off", {21, 16},
                     QT_TRANSLATE_NOOP("VTK-VolumeView", "Show hard surface"));
  m_clipping = addButton("autoClippingPushButton", "4_off", {21, 16},
                         QT_TRANSLATE_NOOP("VTK-VolumeView", "Hide volume data"));
  m_settings = addButton("viewSettingsPushButton", "5_off", {21, 16},
                         QT_TRANSLATE_NOOP("VTK-VolumeView", "Special function"));
  m_reduce = addButton("reduceBoneLevelPushButton", "b_off", {11, 18},
                       QT_TRANSLATE_NOOP("VTK-VolumeView", "forward"));
  addViewTypes();
  m_fold = new QToolButton;
  m_fold->setObjectName("foldButtonsButton");
  m_fold->setCursor(Qt::PointingHandCursor);
  m_fold->setFixedSize(12, 18);
  m_fold->setStyleSheet("#foldButtonsButton { border: 0px solid black; }");
  layout()->addWidget(m_fold);
  connect(m_fold, &QToolButton::clicked, this, &VolumeViewButtonsBar::toggleFolded);
  // This has to come last, as showItems() uses each button, the list and the arrow.
  showItems();
}

QToolButton* VolumeViewButtonsBar::addButton(const QString& name, const QString& picture,
                                             const QSize& size, const char* toolTip) {
  // It is made without a parent; adding it to the layout below gives it to the bar, which then
  // owns it.
  auto* button = new QToolButton;
  button->setObjectName(name);
  button->setCursor(Qt::PointingHandCursor);
  // The rule finds the button by its object name, so the name must be a valid selector and be set
  // to the same text.
  button->setStyleSheet("#" + name + "{ border: 0px solid black; }");
  button->setIcon(barIcon(picture));
  button->setIconSize(size);
  button->setFixedSize(size);
  button->setToolTip(QCoreApplication::translate("VTK-VolumeView", toolTip));
  layout()->addWidget(button);
  return button;
}

void VolumeViewButtonsBar::addViewTypes() {
  m_viewTypes = new QComboBox;
  m_viewTypes->setObjectName("viewTypes");
  m_viewTypes->setContentsMargins(2, 2, 2, 2);
  m_viewTypes->setFixedHeight(18);
  QFont small = m_viewTypes->font();
  small.setPixelSize(10);
  m_viewTypes->setFont(small);
  m_viewTypes->setStyleSheet(kViewTypesStyle);
  layout()->addWidget(m_viewTypes);
  retranslateViewTypes();
  // The activated signal comes from the user's choice alone, even of the entry already chosen;
  // setCurrentIndex() does not raise it, so filling the list or showing a direction sends no
  // command.
  connect(m_viewTypes, qOverload<int>(&QComboBox::activated), this,
          &VolumeViewButtonsBar::defaultViewActivated);
}

void VolumeViewButtonsBar::retranslateViewTypes() {
  // The chosen row outlives the refill. On the first call the list is empty and its index is -1,
  // which becomes 0, the first direction.
  const int chosen = std::max(m_viewTypes->currentIndex(), 0);
  m_viewTypes->clear();
  for (int direction = 1; direction <= 6; ++direction) m_viewTypes->addItem(getViewName(direction));
  m_viewTypes->setCurrentIndex(chosen);
  // The first call comes from the constructor before the arrow exists. Later calls go on to renew
  // the arrow's tool tip in the new language.
  if (m_fold) showItems();
}

void VolumeViewButtonsBar::showViewDirection(int direction) {
  if (direction >= 1 && direction <= m_viewTypes->count())
    m_viewTypes->setCurrentIndex(direction - 1);
}

void VolumeViewButtonsBar::defaultViewActivated(int iVal) {
  // Rows count from 0 and directions from 1, so the third row, index 2, sends 3.
  m_commands.executeCommand(oxaGuiCommand::SetDefaultVolumeViewDirection, iVal + 1);
}

void VolumeViewButtonsBar::updateForState(bool editing, bool hasPrentixData) {
  m_editing = editing;
  m_hasPrentixData = hasPrentixData;
  showItems();
}

// Lists the items from left to right without regard to m_folded. With Prentix data only the list
// remains, and the arrow where the bar is foldable.
std::vector<QWidget*> VolumeViewButtonsBar::openedItems() const {
  std::vector<QWidget*> items;
  if (!m_hasPrentixData) items = {m_increase, m_bone};
  if (m_editing && !m_hasPrentixData) items.push_back(m_clipping);
  if (!m_hasPrentixData) items.insert(items.end(), {m_settings, m_reduce});
  items.push_back(m_viewTypes);
  if (m_foldable) items.push_back(m_fold);
  return items;
}

void VolumeViewButtonsBar::showItems() {
  const std::vector<QWidget*> opened = openedItems();
  // A new item must be added here and in openedItems(), or its visibility is not kept up. The
  // casts give the braced list the one element type that it needs.
  for (QWidget* item : {static_cast<QWidget*>(m_increase), static_cast<QWidget*>(m_bone),
                        static_cast<QWidget*>(m_clipping), static_cast<QWidget*>(m_settings),
                        static_cast<QWidget*>(m_reduce), static_cast<QWidget*>(m_viewTypes)}) {
    item->setVisible(!m_folded && std::ranges::find(opened, item) != opened.end());
  }
  // The arrow is handled apart from the others because it must stay in sight while they are folded
  // away.
  m_fold->setVisible(m_foldable);
  m_fold->setArrowType(m_folded ? Qt::LeftArrow : Qt::RightArrow);
  m_fold->setToolTip(QCoreApplication::translate(
      "VTK-VolumeView", m_folded ? "Show the view's buttons" : "Fold the view's buttons"));
}

void VolumeViewButtonsBar::setFoldable(bool foldable) {
  // A repeated call must not fold a bar that the user has opened meanwhile.
  if (foldable == m_foldable) return;
  m_foldable = foldable;
  m_folded = foldable;
  showItems();
}

void VolumeViewButtonsBar::toggleFolded() {
  m_folded = !m_folded;
  showItems();
  // Sent after the items have changed, so a receiver that asks isFolded() gets the new state.
  // setFoldable() does not send it.
  emit foldToggled();
}

int VolumeViewButtonsBar::unfoldedWidth() const {
  const QMargins margins = layout()->contentsMargins();
  const std::vector<QWidget*> opened = openedItems();
  // Gaps lie between items only: seven items with spacing 1 and margins of 2 give 4 + 6 = 10
  // before the items' own widths.
  int width = margins.left() + margins.right() +
              layout()->spacing() * std::max(0, static_cast<int>(opened.size()) - 1);
  // As the row lays them out, hidden ones too.
  for (const QWidget* item : opened)
    width +=
        item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize()).width();
  return width;
}

bool VolumeViewButtonsBar::setViewBarButtonIcon(int type, int kind) {
  if (type == kBoneIcon) {
    // Kind 2 gives the picture "1_off" with its number replaced, "2_off"; a kind outside 1 to 3
    // clears the icon and still counts as done.
    m_bone->setIcon(kind >= 1 && kind <= 3 ? barIcon(QString("%1_off").arg(kind)) : QIcon());
    return true;
  }
  // From here the type is 4 or 5 and is itself part of the file name: type 5 with kind 1 gives
  // "5_on", with another kind "5_off".
  if (type != kClippingIcon && type != kSettingsIcon) return false;
  (type == kClippingIcon ? m_clipping : m_settings)
      ->setIcon(barIcon(QString::number(type) + (kind == 1 ? "_on" : "_off")));
  return true;
}

bool VolumeViewButtonsBar::setButtonToolTip(int button, const QString& text) {
  if (button < 1 || button > 3) return false;
  // The range check above keeps the index within the three entries; button 2 takes index 1, the
  // clipping button.
  std::array{m_bone, m_clipping, m_settings}[button - 1]->setToolTip(text);
  return true;
}

void VolumeViewButtonsBar::setIncreaseBoneLevelToolTip(const QString& text) {
  m_increase->setToolTip(text);
}

void VolumeViewButtonsBar::setReduceBoneLevelToolTip(const QString& text) {
  m_reduce->setToolTip(text);
}

void VolumeViewButtonsBar::enableButtons(bool enabled) {
  for (auto* button : {m_increase, m_clipping, m_settings, m_reduce}) button->setEnabled(enabled);
}
