/*
 * Builds one row of labels from a fixed table, adds a slider, a progress bar and a button, and
 * shows in them the model, texts and pictures that the owner passes in; it reads nothing from the
 * case itself. The parts start hidden and are found by numeric id, so the table links the owner's
 * maps to the widgets. Input leaves the other way, as signals. A new model, new texts, a new
 * parent or a new parent width all end in the same refit, which decides whether texts stand on one
 * line or may break.
 */
#include "mainwindow/panel/object_panel.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSlider>

#include "mainwindow/bars/mid_toolbar_label.h"
#include "mainwindow/panel/panel_model.h"

namespace {

constexpr char kPictures[] = ":/images/Toolbar-mitte/";
constexpr char kSleeveStyle[] = "MidToolbarLabel { background-color: #eae9e0 }";
constexpr char kPanelStyle[] =
    "ObjectPanel { background: white; }"
    "MidToolbarLabel { padding-left: 3px; padding-right: 3px; color: #4f4d4e; "
    "background-color: #d5d4c2; }";
// Starts at the brace because the selector is put in front where it is used, as the constructor
// does with QPushButton.
constexpr char kBordered[] =
    "{ border:1px solid #898989; background-color:#f5f5f5; color:#4f4d4e; border-radius:3px;}";
constexpr char kVolumeEditorStyle[] = "QLabel:disabled{background-color: #d9d9d9;}";

// One label of the row. Trailing fields may be left out and take their defaults; if a row gave
// both a picture and a text, addLabels would use the picture alone.
struct LabelRow {
  int id;
  const char* objectName;  // empty where the toolbar sets none
  MidToolbarLabel::Kind kind;
  const char* text = "";
  const char* picture = "";
  bool sleeve = false;
  double value = 0;
  const char* context = nullptr;  // the translation context of a translated text
};

using enum MidToolbarLabel::Kind;

// In the order of the row; the drilling length stands right of the sleeve distance.
const LabelRow kRows[] = {
    {1, "labelSymbol", kDisplay, "", "implant-1.png"},
    {2, "labelObjectNumber", kValue, "", "", false, 22},
    {3, "labelObjectSeries", kClickable},
    {4, "labelImplantDiam", kValue, "", "", false, 10},
    {5, "labelImplantLength", kValue, "", "", false, 3.3},
    {6, "labelSleeveSymbol", kDisplay, "", "sleeve.png", true},
    {7, "labelSurgicalKit", kClickable, "", "", true},
    {8, "labelSleeveType", kClickable, "", "", true},
    {9, "labelSleeveInnerDiam", kValue, "", "", true, 4},
    {10, "labelSleeveOuterDiam", kValue, "", "", true, 6},
    {11, "labelSleeveLength", kValue, "", "", true, 5},
    {12, "labelSleeveDist", kValue, "", "", true, 5},
    {45, "labelDrillLength", kDisplay, "", "", true, 15.7},
    {13, "labelAbutmentSymbol", kClickable, "", "abutment.png"},
    {14, "labelAbutmentType", kClickable},
    {15, "labelAbutmentAngle1", kValue, "", "", false, 4.2},
    {16, "labelAbutmentAngle2", kValue, "", "", false, 4.2},
    {17, "labelAbutmentLength1", kValue, "", "", false, 4.2},
    {18, "labelAbutmentLength2", kValue, "", "", false, 4.2},
    {19, "labelAbutmentSetParallel", kClickable, "", "Button_SetParallel_off.png"},
    {20, "labelShowHide", kClickable},
    {22, "", kClickable, " "},
    {23, "labelNoteKeywords", kClickable},
    {24, "labelNoteCreator", kClickable},
    {25, "labelNoteDate", kClickable},
    {26, "labelNoteStatus", kClickable},
    {27, "labelNoteComment", kClickable},
    {29, "labelShowImplants", kClickable},
    {30, "labelClampFootDiam", kValue, "", "", false, 1},
    {31, "labelClampTubeDiam", kValue, "", "", false, 1},
    {32, "labelMucosaThickness", kValue, "", "", false, 1},
    {33, "labelBuccalFootDiam", kValue, "", "", false, 1},
    {34, "labelBuccalTubeDiam", kValue, "", "", false, 1},
    {35, "labelLingualFootDiam", kValue, "", "", false, 1},
    {36, "labelLingualTubeDiam", kValue, "", "", false, 1},
    {37, "labelBrideTubeDiam", kValue, "", "", false, 1},
    {38, "labelSleeveSupportThicknessTop", kValue, "", "", false, 1},
    {39, "labelSleeveSupportThicknessBottom", kValue, "", "", false, 1},
    {40, "labelStentName", kValue, "", "", false, 1},
    {43, "labelTrimSleeveSupport", kClickable, "False"},
    {44, "labelSleeveSupportOvality", kValue, "-1"},
    {46, "labelSleeveTrimMesial", kClickable, "False"},
    {47, "labelSleeveTrimDistal", kClickable, "False"},
    {57, "", kClickable, "False"},
    {58, "labelBuccalCutOut", kClickable, "False"},
    {59, "Label_GlueHoles_Vert", kClickable, "vertical glue space"},
    {60, "Label_GlueHoles_Horiz", kClickable, "horizontal glue space"},
    {61, "Label_GlueHoles_Count", kValue, "Glue channels", "", false, 2},
    {62, "Label_GlueHoles_Diameter", kValue, "Glue channel diameter", "", false, 1},
    {48, "labelFootDistance", kValue},
    {49, "", kClickable, QT_TRANSLATE_NOOP("MiddleToolbar", "New volume"), "", false, 0,
     "MiddleToolbar"},
    {50, "labelVolumeEditNextVolume", kClickable, QT_TRANSLATE_NOOP("MiddleToolbar", "Next volume"),
     "", false, 0, "MiddleToolbar"},
    {51, "labelVolumeEditNextLineInGroup", kClickable,
     QT_TRANSLATE_NOOP("MiddleToolbar", "Switch views to curve:"), "", false, 0, "MiddleToolbar"},
    {52, "labelVolumeEditHideShow", kClickable,
     QT_TRANSLATE_NOOP("MiddleToolbar", "Hide/Show computed Volume"), "", false, 0,
     "MiddleToolbar"},
    {55, "labelVolumeEditHideShowCurve", kClickable,
     QT_TRANSLATE_NOOP("MiddleToolbar", "Show Curve"), "", false, 0, "MiddleToolbar"},
    {53, "", kClickable, QT_TRANSLATE_NOOP("Abutment", "Abutment cap"), "", false, 0, "Abutment"},
    {54, "", kClickable, QT_TRANSLATE_NOOP("Drill", "Drill Diameter"), "", false, 0, "Drill"},
    {56, "", kClickable, QT_TRANSLATE_NOOP("Drill", "ScanBody"), "", false, 0, "Drill"},
    {21, "labelLock", kClickable, "", "Button_Lock_off.png"},
    {28, "labelDelete", kClickable, "", "Button_Delete.png"},
};

bool isVolumeEditorLabel(int id) { return id >= 49 && id <= 51; }

// A name over its value fills the strip's row in Verdana. The font that stands in for it where it
// is missing may space its lines further apart, and is made smaller until the two lines fit.
QFont twoLinesInTheRow(QFont font) {
  constexpr int kRowHeight = 36;
  // Each pass tests the font as it stands and then sets it one pixel smaller, down to 8 at the
  // least. With a line spacing of 20 two lines need 40, so the size drops; at a spacing of 18 they
  // need exactly 36 and the loop ends.
  for (int pixels = QFontInfo(font).pixelSize();
       pixels > 8 && 2 * QFontMetrics(font).lineSpacing() > kRowHeight; --pixels) {
    font.setPixelSize(pixels - 1);
  }
  return font;
}

}  // namespace

// The child widgets are made without a parent; adding them to the row's layout hands them to the
// panel, which then deletes them.
ObjectPanel::ObjectPanel(QWidget* parent)
    : QWidget(parent),
      m_opacitySlider(new QSlider(Qt::Horizontal)),
      m_progressBar(new QProgressBar),
      m_addImplantButton(new QPushButton) {
  setObjectName("midToolbarMainWidget");
  // A QWidget subclass paints the background of its style sheet only with this attribute; without
  // it the white of kPanelStyle would not show.
  setAttribute(Qt::WA_StyledBackground);
  // The labels take their font from the style sheet, which matches them, not from the panel.
  const QFont font = twoLinesInTheRow(QFont("Verdana"));
  setStyleSheet(QString(kPanelStyle) +
                QString("MidToolbarLabel { font-family: \"%1\"; font-size: %2px; }")
                    .arg(font.family())
                    .arg(QFontInfo(font).pixelSize()));
  setMouseTracking(true);
  setFont(font);
  // Must exist before addLabels, which fetches it through layout().
  auto* row = new QHBoxLayout(this);
  row->setObjectName("horizontalLayout");
  row->setSpacing(3);
  // Holds the panel at its size hint, so it grows and shrinks by itself as labels are shown,
  // hidden or wrapped. fitToRoom compares that same hint with the parent's width.
  row->setSizeConstraint(QLayout::SetFixedSize);
  row->setContentsMargins(0, 0, 3, 0);
  addLabels();

  m_opacitySlider->setRange(10, 100);
  m_opacitySlider->setPageStep(10);
  m_opacitySlider->setSingleStep(10);
  m_opacitySlider->setFixedSize(100, 36);
  // Without tracking, a drag reports its value once, on release, instead of at every position
  // passed.
  m_opacitySlider->setTracking(false);
  m_opacitySlider->setToolTip(QCoreApplication::translate("MiddleToolbar", "Opacity"));
  m_opacitySlider->setStyleSheet(
      QString("QSlider { background: %1; padding: 0px 3px 0px 3px; }"
              "QSlider::groove:horizontal { background: white; height: 5px; }"
              "QSlider::handle:horizontal { background: grey; height: 10px; width: 10px; "
              "margin: -5px 0px -5px 0px; border-radius: 3px; border: black; }"
              "QSlider::handle:hover { background: #C0C0C0; }"
              "QSlider::add-page:horizontal { background: white; }"
              "QSlider::sub-page:horizontal { background: white; }")
          .arg("#d5d4c2"));
  m_opacitySlider->hide();
  // The swatch's neighbour: the slider stands right of the colour.
  row->insertWidget(row->indexOf(findLabel(22)) + 1, m_opacitySlider);
  // Queued, so the owner reacts from the event loop, after the slider has finished handling its
  // own mouse or key event.
  connect(m_opacitySlider, &QSlider::valueChanged, this, &ObjectPanel::opacityChosen,
          Qt::QueuedConnection);

  m_progressBar->setMinimumWidth(200);
  m_progressBar->setRange(1, 10);
  // A progress bar has no click signal; eventFilter turns a press on it into progressBarClicked.
  m_progressBar->installEventFilter(this);
  m_progressBar->hide();
  row->addWidget(m_progressBar);

  m_addImplantButton->setFixedSize(40, 31);
  m_addImplantButton->setIcon(QIcon(QString(kPictures) + "button-addimplants.svg"));
  m_addImplantButton->setIconSize({40, 31});
  m_addImplantButton->setToolTip(QCoreApplication::translate("Dlg_Alignment", "Add implant"));
  m_addImplantButton->setStyleSheet(QString("QPushButton") + kBordered);
  m_addImplantButton->hide();
  // First in the row: the active implant's labels may run past the strip's width, and the button
  // is needed most where none is active yet.
  row->insertWidget(0, m_addImplantButton);
  connect(m_addImplantButton, &QPushButton::clicked, this, &ObjectPanel::addImplantClicked);
}

// Creates the labels in table order, which is their order from left to right. The cast relies on
// the constructor having installed a QHBoxLayout.
void ObjectPanel::addLabels() {
  auto* row = static_cast<QHBoxLayout*>(layout());
  for (const LabelRow& r : kRows) {
    auto* label = new MidToolbarLabel(r.id, this, r.kind);
    if (*r.objectName) label->setObjectName(r.objectName);
    label->setValue(r.value);
    if (*r.picture) {
      label->setPixmap(QPixmap(QString(kPictures) + r.picture));
    } else if (*r.text) {
      // The table only marks its texts for translation. They are looked up here, once, so a
      // translator must be installed before the panel is built for these first texts to be
      // translated.
      label->setWrappedText(r.context ? QCoreApplication::translate(r.context, r.text)
                                      : QString::fromUtf8(r.text));
    }
    if (r.sleeve) label->setStyleSheet(kSleeveStyle);
    if (isVolumeEditorLabel(r.id)) label->setStyleSheet(kVolumeEditorStyle);
    // The swatch holds only a blank, so this width is what makes its colour visible.
    if (r.id == 22) label->setMinimumWidth(15);
    label->setCursor(r.kind == kDisplay ? Qt::ArrowCursor : Qt::PointingHandCursor);
    label->setMouseTracking(true);
    // Hidden explicitly, so that showing the panel does not bring up labels that no model has
    // asked for yet.
    label->hide();
    row->addWidget(label);
    m_labels.push_back(label);

    // The wiring follows the kind in the table and is done once. A later setKind, as showModel
    // does for label 2, leaves these connections in place.
    if (r.kind == kValue) {
      connect(label, &MidToolbarLabel::plusMinusOpenSignal, this,
              &ObjectPanel::plusMinusOpenRequested);
      connect(label, &MidToolbarLabel::plusMinusCloseSignal, this,
              &ObjectPanel::plusMinusCloseRequested);
    }
    // Value labels take clicks only where a chooser or a menu stands behind them.
    const bool clickable =
        r.kind == kClickable || (r.id >= 9 && r.id <= 12) || r.id == 44 || r.id == 1 || r.id == 2;
    if (clickable)
      connect(label, &MidToolbarLabel::clicked, this, [this, id = r.id] { emit labelClicked(id); });
  }
}

MidToolbarLabel* ObjectPanel::findLabel(int id) const {
  for (MidToolbarLabel* label : m_labels)
    if (label->getId() == id) return label;
  return nullptr;
}

// Labels and the three other parts share one id space, which lets a model name any of them in the
// same maps. An unknown id gives null, which showModel skips.
QWidget* ObjectPanel::partOf(int id) const {
  switch (id) {
    case kOpacitySlider:
      return m_opacitySlider;
    case kProgressBar:
      return m_progressBar;
    case kAddImplantButton:
      return m_addImplantButton;
    default:
      return findLabel(id);
  }
}

void ObjectPanel::showModel(const PanelModel& model) {
  for (const auto& [id, on] : model.shown)
    if (QWidget* part = partOf(id)) part->setVisible(on);
  for (const auto& [id, on] : model.enabled)
    if (QWidget* part = partOf(id)) part->setEnabled(on);
  // The model may just have enabled some labels. While the panel is switched off, this disables
  // them again, so the switch wins over the model.
  if (!m_labelsEnabled) setLabelsEnabled(false);
  if (MidToolbarLabel* number = findLabel(2))
    number->setKind(model.objectNumberClickable ? kClickable : kValue);
  fitToRoom();
}

void ObjectPanel::showTexts(const std::map<int, QString>& texts) {
  for (const auto& [id, text] : texts)
    if (MidToolbarLabel* label = findLabel(id)) label->setWrappedText(text);
  fitToRoom();
}

// Always measures the unwrapped row first. Measured while wrapped, a row could seem to fit, lose
// its wrapping and be too wide again at the next call.
void ObjectPanel::fitToRoom() {
  const QWidget* room = parentWidget();
  if (!room) return;
  // A picture's label has no text to break, and a text would take the picture's place.
  const auto wrap = [this](bool on) {
    for (MidToolbarLabel* label : m_labels)
      if (!label->text().isEmpty()) label->setWrap(on);
    // Recomputes the layout at once; otherwise the size hint read next could still be that of the
    // previous wrapping.
    layout()->activate();
  };
  wrap(false);
  // A row of 1300 in a room of 1200 is wrapped, one of exactly 1200 stays on one line. Hidden
  // labels take no part in the hint.
  if (sizeHint().width() > room->width()) wrap(true);
}

// Label 21 is used without a null check, so the table must keep its row.
void ObjectPanel::showLocked(bool locked) {
  findLabel(21)->setPixmap(
      QPixmap(QString(kPictures) + (locked ? "Button_Lock_on.png" : "Button_Lock_off.png")));
}

void ObjectPanel::showPicture(int id, const QString& picture) {
  MidToolbarLabel* label = findLabel(id);
  if (!label || picture.isEmpty()) return;
  // "abutment.png" is looked up in the kPictures folder, while a name such as ":/images/x.png" is
  // taken as it stands.
  label->setPixmap(QPixmap(picture.startsWith(':') ? picture : QString(kPictures) + picture));
}

void ObjectPanel::setSwatchColour(const QColor& colour) {
  MidToolbarLabel* swatch = findLabel(22);
  if (!swatch) return;
  if (swatch->text().isEmpty()) swatch->setText(" ");
  // Replaces the swatch's whole style sheet. name() gives the form #rrggbb, so an alpha value in
  // the colour has no effect here.
  swatch->setStyleSheet("MidToolbarLabel { background-color:" + colour.name() + "};");
}

void ObjectPanel::showOpacity(int percent) {
  // Without the blocker, setting the value would be reported as opacityChosen, as if the user had
  // moved the slider.
  const QSignalBlocker quiet(m_opacitySlider);
  m_opacitySlider->setValue(percent);
  // Takes the raw number: for 5 the slider stands at its minimum of 10 while the tip says 5%.
  setOpacityToolTip(percent);
}

// Keeps the state for showModel to apply again. Switching on enables every label, including those
// the last model had disabled; they stay enabled until a model that names them is shown.
void ObjectPanel::setLabelsEnabled(bool enabled) {
  m_labelsEnabled = enabled;
  for (MidToolbarLabel* label : m_labels) label->setEnabled(enabled);
  m_opacitySlider->setEnabled(enabled);
  m_addImplantButton->setEnabled(enabled);
}

// The add-implant button is not touched and keeps its visibility.
void ObjectPanel::hideAllPanelLabels() {
  for (MidToolbarLabel* label : m_labels) label->hide();
  m_opacitySlider->hide();
  m_progressBar->hide();
}

void ObjectPanel::setOpacityToolTip(int value) {
  m_opacitySlider->setToolTip(
      QCoreApplication::translate("MiddleToolbar", "Opacity (%1%)").arg(value));
}

bool ObjectPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_progressBar && event->type() == QEvent::MouseButtonPress &&
      m_progressBar->isVisible()) {
    emit progressBarClicked();
    // Comes after the signal, so the bar ends up disabled whatever a directly connected handler
    // did to it. A model that enables kProgressBar switches it on again.
    m_progressBar->setEnabled(false);
  }
  // Only the width decides about wrapping, so a change of height alone is ignored. The event is
  // passed on, not consumed.
  if (watched == parentWidget() && event->type() == QEvent::Resize &&
      static_cast<QResizeEvent*>(event)->oldSize().width() != parentWidget()->width())
    fitToRoom();
  return QWidget::eventFilter(watched, event);
}

bool ObjectPanel::event(QEvent* event) {
  // The strip's scroll area takes the panel over after it is made.
  if (event->type() == QEvent::ParentAboutToChange && parentWidget())
    parentWidget()->removeEventFilter(this);
  // By now parentWidget() is the new parent, whereas at ParentAboutToChange it was still the old
  // one. The filter thus moves along, and the row is fitted to the new room at once.
  if (event->type() == QEvent::ParentChange && parentWidget()) {
    parentWidget()->installEventFilter(this);
    fitToRoom();
  }
  return QWidget::event(event);
}
