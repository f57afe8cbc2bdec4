/*
 * Draws one jaw as two halves of tooth buttons, each half with a table of its implants, and turns
 * clicks on either into signals. The setters for jaw, notation and state change `m_state` and call
 * refresh(), which rewrites the current jaw's slots from the implant list and then updates both
 * halves. The buttons are drawn from the implant list, the tables from the slots, so the slots
 * have to be filled first. A click changes no slot here; the chart changes when its owner passes
 * in a new state.
 */
#include "dialogs/implants/insert_implants_dialog.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "dialogs/implants/implant_model.h"
#include "dialogs/implants/slot_tool_button.h"

namespace {

// The selectors go by object and class names: "half" is the name makeTeeth() gives its panels, so
// renaming a widget can silently drop its style.
constexpr char kStyle[] =
    "#InsertImplantsDlg { background-color: rgb(240, 240, 240); } QLabel { font-size: 12pt; }"
    "#half, QPushButton, QToolButton { background-color: white; border: 2px solid rgb(209, 210, "
    "212); }"
    "QPushButton, #showHideDetailsToolButton { min-height: 21px; padding: 0 16px; }"
    "SlotToolButton { border-color: white; }"
    "QPushButton:hover, QToolButton:hover { background-color: rgb(231, 232, 233); border-color: "
    "rgb(209, 210, 212); }";

/// What the dialog leaves free of the screen on either side of each half.
constexpr int kScreenMargin = 40;

// From the midline outwards, so tooth n has the name at n - 1. There must be one for each of the
// `kTeeth` places.
constexpr const char* kToothNames[] = {"CentralIncisor", "LateralIncisor", "Canine",
                                       "FirstPremolar",  "SecondPremolar", "FirstMolar",
                                       "SecondMolar"};

// The widget starts without a parent; it gets one, and with it an owner, when its layout is
// installed in the dialog.
template <class Widget>
Widget* named(const char* name) {
  auto* widget = new Widget;
  widget->setObjectName(name);
  return widget;
}

}  // namespace

InsertImplantsDlg::InsertImplantsDlg(QWidget* parent)
    : QDialog(parent),
      m_messageLabel(named<QLabel>("messageLabel")),
      m_detailsButton(named<QToolButton>("showHideDetailsToolButton")),
      m_predefinedButton(named<QPushButton>("predefinedImplantPushButton")),
      m_axialButton(named<QPushButton>("axileSelectionPushButton")),
      m_okButton(named<QPushButton>("okPushButton")) {
  setObjectName("InsertImplantsDlg");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setStyleSheet(kStyle);
  m_detailsButton->setCheckable(true);
  // Set before `toggled` is connected below, because refresh() needs the buttons and tables that
  // do not exist yet.
  m_detailsButton->setChecked(true);
  m_okButton->setDefault(true);

  auto* settings = new QHBoxLayout;
  settings->addWidget(m_detailsButton);
  settings->addWidget(m_predefinedButton, 1);
  auto* layout = new QGridLayout(this);
  // The dialog keeps to its size hint, so it shrinks and grows with the tables when the details
  // are switched.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(m_messageLabel, 0, 0, 1, 2, Qt::AlignCenter);
  layout->addLayout(settings, 2, 0, 1, 2);
  for (const int half : {0, 1}) {
    layout->addWidget(makeTeeth(half), 1, half);
    layout->addWidget(makeTable(half), 3, half);
  }
  layout->addWidget(m_axialButton, 4, 0, Qt::AlignLeft);
  layout->addWidget(m_okButton, 4, 1, Qt::AlignRight);

  connect(m_detailsButton, &QToolButton::toggled, this, &InsertImplantsDlg::refresh);
  connect(m_predefinedButton, &QPushButton::clicked, this,
          &InsertImplantsDlg::predefinedImplantRequested);
  connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
  // The signal goes out first, so directly connected receivers run while the dialog is still
  // visible.
  connect(m_axialButton, &QPushButton::clicked, this, [this] {
    emit switchToAxileView();
    hide();
  });
  // With the initial jaw of 2 this shows quadrants 3 and 4 with their buttons disabled, until a
  // jaw is set.
  refresh();
}

InsertImplantsDlg::~InsertImplantsDlg() {
  // The tables' models read the slots, which go before the child widgets do.
  for (const Half& half : m_halves) delete half.table->model();
}

QWidget* InsertImplantsDlg::makeTeeth(int half) {
  auto* teeth = named<QWidget>("half");
  auto* layout = new QHBoxLayout(teeth);
  for (int place = 0; place < kTeeth; ++place) {
    const int tooth = toothAt(half, place);
    auto* button = m_halves[half].buttons[place] = new SlotToolButton(teeth);
    // The buttons of half 0 are named "right" while its table is named "left", which matters to
    // code that finds widgets by name.
    button->setObjectName(QString(half == 0 ? "right" : "left") + kToothNames[tooth - 1] +
                          "ToolButton");
    layout->addWidget(button);

    // The tooth is fixed for each button, but the quadrant is worked out at the moment of the
    // signal, because the same buttons serve both jaws. Place 2 of half 1 is tooth 3: in quadrant
    // 2 for the upper jaw, in quadrant 4 for the lower.
    const auto forward = [=, this](auto from, auto to) {
      connect(button, from, this, [=, this] { emit(this->*to)(quadrantOf(half), tooth); });
    };
    forward(&SlotToolButton::clicked, &InsertImplantsDlg::implantPositionClicked);
    forward(&SlotToolButton::deleteImplantActionTriggered,
            &InsertImplantsDlg::deleteImplantRequested);
    forward(&SlotToolButton::lockImplantActionTriggered,
            &InsertImplantsDlg::unlockImplantRequested);
  }
  return teeth;
}

QTableView* InsertImplantsDlg::makeTable(int half) {
  auto* table = m_halves[half].table =
      named<QTableView>(half == 0 ? "leftTableView" : "rightTableView");
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setFocusPolicy(Qt::NoFocus);
  table->setAlternatingRowColors(true);
  table->setWordWrap(false);
  table->setTextElideMode(Qt::ElideRight);
  table->setFixedHeight(130);
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 7);
  connect(table, &QTableView::clicked, this, &InsertImplantsDlg::tableClicked);
  return table;
}

void InsertImplantsDlg::tableClicked(const QModelIndex& index) {
  // Whichever cell is clicked, column 0 of its row identifies the tooth. Its label is in the
  // notation of `m_state`, since each change of notation goes through refresh() and builds new
  // models; the lookup below relies on that.
  const QString label = index.sibling(index.row(), 0).data().toString();
  SlotMap& teeth = currentSlots();
  const auto found = m_state.americanNotation ? findSlotByAmericanLabel(teeth, label)
                                              : findSlotByFdiLabel(teeth, label);
  if (found != teeth.end())
    emit implantPositionClicked(found->second.first.quadrant, found->second.first.tooth);
}

// Replaces everything, the jaw and notation included, so a caller has to fill in the fields it
// wants to keep.
void InsertImplantsDlg::UpdateTeeth(State state) {
  m_state = std::move(state);
  refresh();
}

void InsertImplantsDlg::setInsertMode(int jaw) {
  m_state.jaw = jaw;
  refresh();
}

void InsertImplantsDlg::setFdiNotation() {
  m_state.americanNotation = false;
  refresh();
}

void InsertImplantsDlg::setAmericanNotation() {
  m_state.americanNotation = true;
  refresh();
}

void InsertImplantsDlg::setDetailsVisible(bool visible) {
  // If this changes the check mark, `toggled` runs refresh(), which hides or shows the tables.
  m_detailsButton->setChecked(visible);
  m_detailsButton->setVisible(visible);
}

void InsertImplantsDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // refresh() sets the texts again, and the new table models bring the translated headings.
  if (event->type() == QEvent::LanguageChange) refresh();
}

void InsertImplantsDlg::fillSlots() {
  for (auto& [number, entry] : currentSlots()) {
    ImplantSlot& slot = entry.second;
    // Only the pictures survive. Without this an implant taken out of the state would stay in the
    // table. The button name is lost as well, and refreshHalf() puts it back.
    slot = {.fixedPicture = slot.fixedPicture, .normalPicture = slot.normalPicture};
  }
  for (const PlacedImplant& implant : m_state.implants) {
    // Third molars are not planned here.
    if (implant.tooth == 8) continue;
    const auto found = findSlotByPosition(currentSlots(), implant.quadrant, implant.tooth);
    // Implants of the other jaw are not in this map and are passed over. If two entries name the
    // same tooth, the later one fills the slot, while refreshHalf() gives the button the first.
    if (found == currentSlots().end()) continue;
    ImplantSlot& slot = found->second.second;
    slot.hasImplant = true;
    slot.free = false;
    slot.company = implant.company;
    slot.series = implant.series;
    slot.diameter = implant.diameter;
    slot.length = implant.length;
  }
}

void InsertImplantsDlg::refresh() {
  setWindowTitle(tr("Add Implant"));
  m_messageLabel->setText(tr("Click on the tooth position to make changes"));
  m_detailsButton->setText(m_detailsButton->isChecked() ? tr("Hide Details") : tr("Show Details"));
  // Both names are filled in by one call, so a "%2" inside a company name is left alone. The
  // ampersands are doubled afterwards because a button takes a single one as a shortcut mark:
  // "A&B" has to be passed as "A&&B".
  m_predefinedButton->setText(tr("Preferred implant series:\"%1 %2\"")
                                  .arg(m_state.predefined.company, m_state.predefined.series)
                                  .replace('&', "&&"));
  m_axialButton->setText(tr("Axial Slice View"));
  m_axialButton->setToolTip(
      tr("Click here, if you prefer to use the axial slice view to add implants"));
  m_okButton->setText(tr("OK"));
  fillSlots();
  for (const int half : {0, 1}) refreshHalf(half);
}

void InsertImplantsDlg::refreshHalf(int half) {
  const int quadrant = quadrantOf(half);
  for (int place = 0; place < kTeeth; ++place) {
    const int tooth = toothAt(half, place);
    const auto found = std::ranges::find_if(m_state.implants, [&](const PlacedImplant& implant) {
      return implant.quadrant == quadrant && implant.tooth == tooth;
    });
    const PlacedImplant* implant = found == m_state.implants.end() ? nullptr : &*found;
    SlotToolButton& button = *m_halves[half].buttons[place];
    // The result needs no check against end(): the quadrant comes from the same jaw as the map,
    // which holds all eight teeth of it.
    findSlotByPosition(currentSlots(), quadrant, tooth)->second.second.buttonName =
        button.objectName();
    button.showTooth(quadrant, tooth, m_state.americanNotation, implant);
    button.setEnabled(m_state.jaw == 0 || m_state.jaw == 1);
    button.setToolTip(tr("Select tooth to set implant."));
  }

  QTableView& table = *m_halves[half].table;
  table.setHidden(!m_detailsButton->isChecked());
  QAbstractItemModel* old = table.model();
  // The model does not announce changes, so a new one makes the view read the slots again. The
  // view does not delete the model it gives up, and the old one goes only after the view has let
  // go of it.
  table.setModel(new ImplantModel(&currentSlots(), quadrant, m_state.americanNotation, &table));
  delete old;
  QHeaderView& header = *table.horizontalHeader();
  // All columns are measured at their natural width first; once a section stretches, the header's
  // length tells the room given, not the room needed.
  header.setSectionResizeMode(QHeaderView::ResizeToContents);
  header.resizeSections(QHeaderView::ResizeToContents);
  m_halves[half].contentWidth =
      header.length() + 2 * table.frameWidth() + table.verticalScrollBar()->sizeHint().width();
  // Stretched sections share the room equally: the maker's name alone takes what is left.
  header.setSectionResizeMode(1, QHeaderView::Stretch);
  // Both widths are up to date only after the second half.
  if (half == 1) fitTablesToTheirTexts();
}

void InsertImplantsDlg::fitTablesToTheirTexts() {
  const int needed = std::max(m_halves[0].contentWidth, m_halves[1].contentWidth);
  // Both halves side by side stay on the screen; a name elided beyond that shows whole as a tip.
  const QScreen* shownOn = screen();
  // A screen 1280 wide leaves 600 for each half: tables that need 500 get 500, those that need 700
  // get 600. Both halves get the same minimum, set by the wider one.
  const int room = shownOn ? shownOn->availableGeometry().width() / 2 - kScreenMargin : needed;
  for (const Half& half : m_halves) half.table->setMinimumWidth(std::min(needed, room));
}
