/*
 * Builds the form of the 3-D view's settings window and keeps it in step with the settings last
 * received. A control's click or chosen value runs into `request`, which hands the present and the
 * wanted settings to `sendVolumeViewSettings`; `UpdateData` then writes `m_settings` back into the
 * controls. The view buttons, reset and flip leave as signals instead, while the stop button and
 * the direction list send their commands directly. `build` must have run before `UpdateData`,
 * which dereferences the pointers that the create methods fill.
 */
#include "dialogs/views/volume_view_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>

#include "controls/flip_button.h"
#include "dialogs/views/stepped_slider.h"
#include "support/commands/command_sink.h"
#include "support/texts/texts.h"

namespace {

using S = VolumeViewSettings;

// Exists for its name, which is the context under which `tr` looks up the texts. Renaming it would
// leave the translations stored for that context unfound.
struct DlgVolumeViewClass {
  Q_DECLARE_TR_FUNCTIONS(DlgVolumeViewClass)
};
using Form = DlgVolumeViewClass;

// The button comes back without a parent. It gets one when the layout it is added to belongs to a
// widget, and is deleted with that widget.
template <class Button>
Button* makeButton(const char* name, const QString& text, const QString& toolTip = {}) {
  auto* button = new Button(text);
  button->setObjectName(name);
  button->setToolTip(toolTip);
  // Return belongs to the number fields.
  if constexpr (std::is_same_v<Button, QPushButton>) button->setAutoDefault(false);
  return button;
}

// The colour fills the button through its style sheet and alpha is dropped: `kDefaultBackground`
// gives "rgb(100, 149, 237)".
void showColor(QPushButton& button, const QColor& color) {
  button.setStyleSheet(QString("background-color: rgb(%1, %2, %3);")
                           .arg(color.red())
                           .arg(color.green())
                           .arg(color.blue()));
}

}  // namespace

DlgVolumeView::DlgVolumeView(ICommandSink& commands, QWidget* parent)
    : QDialog(parent), m_commands(commands) {
  setObjectName("DlgVolumeViewClass");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins({});
  // Holds the window at its size hint, so it grows and shrinks by itself when `UpdateData` shows
  // or hides the clipping box, the progress bar or the flip button.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  build();
}

// The texts are translated while the controls are made, so a new language needs new controls. The
// values survive in `m_settings`.
void DlgVolumeView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) build();
  QDialog::changeEvent(event);
}

void DlgVolumeView::build() {
  setWindowTitle(QCoreApplication::translate("Dlg_SettingsVolumeRendering", "3D view settings"));
  // Null on the first run, where delete does nothing. Later it takes the old buttons and boxes
  // along, with their connections, and the member pointers dangle until the create methods below
  // set them again.
  delete m_form;
  m_form = new QWidget;
  auto* rows = new QVBoxLayout(m_form);
  auto* options = new QHBoxLayout;
  rows->addLayout(createShowButtons());
  rows->addWidget(m_filterBox = createFilterBox());
  rows->addWidget(m_clippingBox = createClippingBox());
  rows->addLayout(options);
  options->addWidget(m_volumeBox = createVolumeBox());
  options->addWidget(m_surfaceBox = createSurfaceBox());
  rows->addLayout(createDirectionRow());
  rows->addLayout(createBottomRow());
  // Needs the layout that the constructor sets before it calls `build`. Adding the form also makes
  // the dialog its parent.
  layout()->addWidget(m_form);
  UpdateData(m_settings);
}

// Works for any field through its member pointer. `m_settings` is not written here: a command that
// is answered during the call has already replaced it through `UpdateData`. If it is refused, or
// answered later, the last call puts the old value back into the control. A value equal to the
// present one sends nothing.
template <class T>
void DlgVolumeView::request(T VolumeViewSettings::*setting, T value) {
  // Copies, as the answer to the command replaces the member.
  const S present = m_settings;
  S wanted = present;
  wanted.*setting = value;
  sendVolumeViewSettings(m_commands, present, wanted);
  // A refused command must not leave its control changed.
  UpdateData(m_settings);
}

// The view is not among the settings that `sendVolumeViewSettings` compares, so these buttons emit
// `viewChosen`. Their order must follow `BoneView`, which starts at 1: index 0 is Volume, 1
// Hidden, 2 Surface.
QLayout* DlgVolumeView::createShowButtons() {
  m_showButtons = {
      makeButton<QPushButton>("pushButton_ShowVolume", Form::tr("Show as Volume"),
                              Form::tr("Show the bone structur as volume data")),
      makeButton<QPushButton>("btn_hideVolume", Form::tr("Hide"),
                              Form::tr("Hide the bone structure")),
      makeButton<QPushButton>("pushButton_ShowSurface", Form::tr("Show as Surface"),
                              Form::tr("Show the bone structure as surface. The surface covers all "
                                       "voxels with the given hounsfileld value"))};
  auto* row = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    m_showButtons[i]->setCheckable(true);
    connect(m_showButtons[i], &QPushButton::clicked, this,
            [this, i] { emit viewChosen(static_cast<BoneView>(i + 1)); });
    row->addWidget(m_showButtons[i]);
  }
  return row;
}

QGroupBox* DlgVolumeView::createFilterBox() {
  auto* box = new QGroupBox(Form::tr("Filter Settings"));
  // Made on the box, since `SteppedSlider` requires a grid that already has its widget.
  auto* grid = new QGridLayout(box);
  const auto addRow = [&](int S::*setting, const SteppedSlider::Look& look) {
    auto* row = new SteppedSlider(*grid, look);
    // The member pointer is captured by copy because the connection outlives this call of
    // `addRow`.
    connect(row, &SteppedSlider::chosen, this, [=, this](int value) { request(setting, value); });
    return row;
  };
  m_boneLevel = addRow(
      &S::boneLevel,
      {"boneLevel", Form::tr("Bone Level"), Form::tr("Set a gray value to define the bone level"),
       Form::tr("Reduce bone level by %1"), Form::tr("Increase bone level by %1"), 10, 100});
  m_opacity =
      addRow(&S::opacity,
             {"opacity", Form::tr("Opacity"),
              Form::tr("The opacity defines transparency. Small value means high transparency."),
              Form::tr("Reduce opacity by %1"), Form::tr("Increase opacity by %1"), 1, 5});
  m_resolution = addRow(
      &S::resolution,
      {"resolution", Form::tr("Resolution"),
       Form::tr(
           "Defines the display resolution. But high resolution also needs high calculation power"),
       Form::tr("Reduce resolution by %1"), Form::tr("Increase resolution by %1"), 5, 10});
  return box;
}

QGroupBox* DlgVolumeView::createClippingBox() {
  auto* box = new QGroupBox(Form::tr("Use auto-clipping"));
  box->setObjectName("groupBox_Clipping");
  box->setCheckable(true);
  // `clicked` comes from the user alone, whereas `toggled` would also follow the `setChecked` in
  // `UpdateData` and send the received value out again.
  connect(box, &QGroupBox::clicked, this, [this](bool on) { request(&S::autoClipping, on); });

  auto* grid = new QGridLayout(box);
  // With ten slider units to one shown, the steps of 2 and 30 move the distance by 0.2 and 3.0.
  m_clipping = new SteppedSlider(
      *grid, {"clippingDist", Form::tr("Distance"),
              Form::tr("Set a distance to the reference plane to define the clipping plane"),
              Form::tr("Move clipping plane downwards by %1"),
              Form::tr("Move clipping plane upwards by %1"), 2, 30, 10});
  connect(m_clipping, &SteppedSlider::chosen, this,
          [this](int tenths) { request(&S::clippingDistance, tenths / 10.0); });
  m_useModel = makeButton<QCheckBox>("cb_useModel", Form::tr("use model"));
  connect(m_useModel, &QCheckBox::clicked, this, [this](bool on) { request(&S::useModel, on); });
  grid->addWidget(m_useModel, 1, 0, 1, -1);
  return box;
}

QGroupBox* DlgVolumeView::createVolumeBox() {
  m_hard = makeButton<QRadioButton>(
      "radio_MIP", Form::tr("Hard surface"),
      Form::tr("Using this function, the 3d view will show the voxels at bone level as a hard "
               "surface. Only grey tones are used for displaying"));
  m_transparent = makeButton<QRadioButton>(
      "radio_Transparent", Form::tr("Transparent hard surface"),
      Form::tr("Using this function, the 3d view will show the voxels at bone level as a "
               "transparent surface. Different colors are used to illustrate the 3d view"));
  auto* box = new QGroupBox(Form::tr("Volume - Options"));
  auto* rows = new QVBoxLayout(box);
  for (QRadioButton* radio : {m_hard, m_transparent}) {
    // Both buttons ask `m_hard`, because the one just clicked is already checked and its neighbour
    // in the box unchecked when `clicked` arrives. A click on the one that was already chosen
    // therefore changes nothing and sends no command.
    connect(radio, &QRadioButton::clicked, this,
            [this] { request(&S::hardSurface, m_hard->isChecked()); });
    rows->addWidget(radio);
  }
  return box;
}

QGroupBox* DlgVolumeView::createSurfaceBox() {
  m_surfaceColor = createColorButton("pushButton_SurfColor", &S::surfaceColor);
  m_inSlices = makeButton<QCheckBox>(
      "checkBox_ShowSurfInSliceViews", Form::tr("Show Surface in slice views"),
      Form::tr("Show the resulting curve of the intersection of the surface and the slice plane in "
               "the appropriate slice view"));
  connect(m_inSlices, &QCheckBox::clicked, this,
          [this](bool on) { request(&S::surfaceInSlices, on); });
  m_busy = new QProgressBar;
  // An empty range turns the bar into a busy indicator without a percentage.
  m_busy->setRange(0, 0);
  m_busy->setFixedWidth(30);
  m_stop = makeButton<QPushButton>(
      "btn_calculateSurface",
      QCoreApplication::translate("Dlg_SettingsVolumeRendering", "Stop calculation"),
      Form::tr("Stop calculating the surface"));
  m_stop->setStyleSheet("background-color: #ff0000");
  connect(m_stop, &QPushButton::clicked, this, [this] {
    m_commands.executeCommand(oxaGuiCommand::VRSurfaceStopCalculation, kCommandOn);
  });

  auto* box = new QGroupBox(Form::tr("Surface - Options"));
  auto* grid = new QGridLayout(box);
  grid->addWidget(m_surfaceColor, 0, 0);
  grid->addWidget(new QLabel(Form::tr("Surface Color")), 0, 1);
  grid->addWidget(m_inSlices, 1, 0, 1, 2);
  grid->addWidget(m_busy, 2, 0);
  grid->addWidget(m_stop, 2, 1);
  return box;
}

QLayout* DlgVolumeView::createDirectionRow() {
  auto* directions = new QComboBox;
  directions->setObjectName("vvComboBox");
  for (int direction = 1; direction <= 6; ++direction) directions->addItem(getViewName(direction));
  // `activated` is also sent when the user picks the entry already shown, so the same direction
  // can be set again after the view has been turned. Directions count from 1, indexes from 0.
  connect(directions, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m_commands.executeCommand(oxaGuiCommand::SetDefaultVolumeViewDirection, index + 1);
  });
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(Form::tr("set view to:")));
  row->addWidget(directions);
  row->addStretch();
  return row;
}

QLayout* DlgVolumeView::createBottomRow() {
  auto* reset = makeButton<QPushButton>("pushButton_Reset", Form::tr("Reset"));
  connect(reset, &QPushButton::clicked, this, &DlgVolumeView::resetClicked);
  m_backColor = createColorButton("pushButton_BackColor", &S::background);
  m_flip = new CFlipButton(true);
  connect(m_flip, &QAbstractButton::clicked, this, &DlgVolumeView::flipClicked);

  auto* row = new QHBoxLayout;
  row->addWidget(reset);
  row->addStretch();
  row->addWidget(m_backColor);
  row->addWidget(new QLabel(Form::tr("Background Color")));
  row->addWidget(m_flip);
  return row;
}

QPushButton* DlgVolumeView::createColorButton(const char* name, QColor S::*color) {
  auto* button = makeButton<QPushButton>(name, {});
  button->setFixedWidth(30);
  connect(button, &QPushButton::clicked, this, [this, color] {
    // Offers the default background as the first custom colour, as a way back to it.
    if (color == &S::background) QColorDialog::setCustomColor(0, kDefaultBackground);
    const QColor chosen = QColorDialog::getColor(m_settings.*color, this);
    // A cancelled dialog returns an invalid colour, which must not go out. `request` reads
    // `m_settings` only now, so other settings that changed while the dialog was open are not set
    // back.
    if (chosen.isValid()) request(color, chosen);
  });
  return button;
}

void DlgVolumeView::UpdateData(const VolumeViewSettings& settings) {
  m_settings = settings;
  const S& s = m_settings;
  for (int i = 0; i < 3; ++i) {
    const auto view = static_cast<BoneView>(i + 1);
    m_showButtons[i]->setChecked(view == s.view);
    // During a calculation the other two views are locked, and Surface stays within reach.
    m_showButtons[i]->setEnabled(view == BoneView::Surface || !s.calculating);
  }
  m_filterBox->setEnabled(s.view != BoneView::Hidden && !s.calculating);
  m_boneLevel->show(s.boneLevel, s.lowestBoneLevel, s.highestBoneLevel);
  m_opacity->show(s.opacity, 0, 100);
  m_resolution->show(s.resolution, 0, s.maxResolution);

  m_clippingBox->setVisible(s.canClip);
  m_clippingBox->setChecked(s.autoClipping);
  // Reverses the division by 10 in `createClippingBox`: 123 is requested as 12.3 and shown as 123
  // again. Rounding keeps a product just below a whole number from losing a tenth, as a plain cast
  // would. The slider's 0 to 1000 stands for 0 to 100.
  m_clipping->show(static_cast<int>(std::lround(10 * s.clippingDistance)), 0, 1000);
  m_useModel->setVisible(s.hasModel);
  m_useModel->setChecked(s.useModel);

  m_volumeBox->setEnabled(s.view == BoneView::Volume);
  (s.hardSurface ? m_hard : m_transparent)->setChecked(true);
  m_surfaceBox->setEnabled(s.view == BoneView::Surface);
  m_surfaceColor->setEnabled(s.hasSurface && !s.calculating);
  showColor(*m_surfaceColor, s.surfaceColor);
  m_inSlices->setChecked(s.surfaceInSlices);
  m_busy->setVisible(s.calculating);
  m_stop->setVisible(s.calculating);

  showColor(*m_backColor, s.background);
  m_flip->setVisible(s.canFlip);
}

void DlgVolumeView::moveBesideHelpWindow() {
  const QWidget* window = parentWidget();
  if (!window) return;
  // Brings `width()` up to date before it is used below, as the dialog may not have been laid out
  // yet.
  adjustSize();
  // Starts 10 pixels right of the parent's middle, but moves left where the right edge would stick
  // out. With a dialog 400 wide, a parent of 1200 gives min(610, 800) = 610 and one of 700 gives
  // min(360, 300) = 300. A parent of 300 gives -100, which the next line raises to 0.
  const int left = std::min(window->width() / 2 + 10, window->width() - width());
  move(window->mapToGlobal(QPoint(std::max(left, 0), 90)));
}
