/*
 * Builds the widgets of the case settings dialog, lays them out, gives them their texts and
 * connects them to the dialog's slots. The work runs in a fixed order: the create functions set
 * the member pointers, then `layOut` and `retranslateUi` use them, and the slots are connected
 * last. All settings sit on one page inside a scroll area, and only the Close button stays outside
 * it. The small helpers at the top give widgets and layouts their object names, spacing and
 * translated texts.
 */
#include "dialogs/case/case_settings_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>

namespace {

// The object name does real work: `connectSlotsByName` pairs it with the dialog's slots, so
// "checkBox_AutoSave" finds `on_checkBox_AutoSave_clicked`. A name that differs from its slot's
// still compiles, but leaves the slot unconnected. The parent owns the widget.
template <class Widget>
Widget* make(QWidget* parent, const char* name) {
  auto* widget = new Widget(parent);
  widget->setObjectName(name);
  return widget;
}

// Disabled, not merely read-only, so the field is greyed, takes no focus and is passed over by
// Tab. Code can still set its text.
QLineEdit* readOnlyEdit(QWidget* parent, const char* name) {
  auto* edit = make<QLineEdit>(parent, name);
  edit->setEnabled(false);
  return edit;
}

// With `on`, the layout is installed on that widget and keeps 8 pixels from its edges. Without it,
// the layout is meant for nesting and has no margins, so that nested layouts don't indent their
// contents further. A nested one has no owner until it is added to another layout.
template <class Layout>
Layout* layout(const char* name, QWidget* on = nullptr) {
  auto* layout = on ? new Layout(on) : new Layout;
  layout->setObjectName(name);
  // Tight enough for the whole dialog and its title bar to fit a screen 768 pixels high unscrolled.
  layout->setSpacing(4);
  layout->setContentsMargins(on ? QMargins(8, 8, 8, 8) : QMargins());
  return layout;
}

// Stacks the widgets from top to bottom in the order given. The result has no parent, so the
// caller must add it to another layout.
QVBoxLayout* column(const char* name, std::initializer_list<QWidget*> widgets) {
  auto* box = layout<QVBoxLayout>(name);
  for (QWidget* widget : widgets) box->addWidget(widget);
  return box;
}

// Neither asks for room of its own across its row or column: a row whose widgets are all hidden
// takes none, and the page is only as high as its settings.
QSpacerItem* horizontalSpacer() {
  // Takes the spare width of a row: what stands before it stays at the left, what follows it moves
  // to the right.
  return new QSpacerItem(40, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QSpacerItem* verticalSpacer() {
  return new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

// The lookup goes by context and English source text, and returns the source text where no
// translation is found. Rewording a text therefore drops its translation until the translation
// files follow.
QString tr(const char* text) { return QCoreApplication::translate("DlgSettingsClass", text); }

// Asks for the room of the whole page, so that the dialog opens with every setting in sight where
// the screen has that room, and scrolls only where it is lower. However low, the page keeps its
// width beside the scroll bar: it scrolls up and down alone.
class PageScrollArea : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

  // QScrollArea limits its own hint to a modest size, so the page's hint is passed on instead. The
  // frame counts on both sides: a page of 800 x 600 with a frame of 1 asks for 802 x 602.
  QSize sizeHint() const override {
    if (!widget()) return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return widget()->sizeHint() + QSize(frame, frame);
  }

  // Only the width is held to the page's minimum; the height may shrink to what a plain scroll
  // area accepts, and the page then scrolls.
  QSize minimumSizeHint() const override {
    if (!widget()) return QScrollArea::minimumSizeHint();
    const int frame = 2 * frameWidth();
    // The scroll bar's width is counted even while it is hidden, since it takes that width from
    // the page when it appears. A page at least 700 wide and a bar of 17 give 717 without a frame.
    return {widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width() + frame,
            QScrollArea::minimumSizeHint().height()};
  }
};

// Rich text makes Qt wrap a long tooltip, where plain text stays on one line. The text is
// translated before it is wrapped, so translators see no markup; it is not escaped, so a "<" or
// "&" in it would be read as HTML.
QString richTooltip(const char* text) {
  return "<html><head/><body><p><span style=\" font-size:8pt;\">" + tr(text) +
         "</span></p></body></html>";
}

}  // namespace

// The member pointers have no initial value, so none may be read before this has set them.
void Ui::DlgSettingsClass::setupUi(QDialog* dialog) {
  if (dialog->objectName().isEmpty()) dialog->setObjectName("DlgSettingsClass");
  // As high as its content needs.
  dialog->resize(818, 0);
  dialog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  scrollArea = new PageScrollArea(dialog);
  scrollArea->setObjectName("scrollArea");
  scrollArea->setFrameShape(QFrame::NoFrame);
  // Lets the page follow the width and height of the scroll area; otherwise it would keep its own
  // size when the dialog is enlarged.
  scrollArea->setWidgetResizable(true);
  scrollAreaWidgetContents = make<QWidget>(scrollArea, "scrollAreaWidgetContents");
  // Made in the order in which Tab goes through them.
  createIdentityFields(scrollAreaWidgetContents);
  createViewGroups(scrollAreaWidgetContents);
  createCaseGroups(scrollAreaWidgetContents);
  buttonBox = make<QDialogButtonBox>(dialog, "buttonBox");
  buttonBox->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  buttonBox->setStandardButtons(QDialogButtonBox::Close);
  layOut(dialog);

  retranslateUi(dialog);
  // A Close button has the reject role, so its click arrives as `rejected`.
  QObject::connect(buttonBox, &QDialogButtonBox::accepted, dialog, &QDialog::close);
  QObject::connect(buttonBox, &QDialogButtonBox::rejected, dialog, &QDialog::close);
  // Connected by hand because the slot's name lacks the `on_<object>_<signal>` pattern, and by
  // string because only a QDialog is known here, not the class that has the slot. Unlike
  // `clicked`, `stateChanged` also fires when code changes the box; it passes 0 for unchecked and
  // 2 for checked.
  QObject::connect(checkBox_ThickSliceLines, SIGNAL(stateChanged(int)), dialog,
                   SLOT(handleThicknessSliceLinesClicked(int)));
  // Searches the dialog's descendants by object name, so it must come after all of them exist.
  // Coming last, it also keeps the slots from hearing signals that the building itself raises.
  // Parameter types count in the match: the process list's slot takes the text, the language
  // list's slot the index. A slot without the name pattern, such as `dateChangedSurgery`, is
  // passed over.
  QMetaObject::connectSlotsByName(dialog);
}

// Of these fields only the surgery date accepts input. They get no position here; `layOut` places
// them.
void Ui::DlgSettingsClass::createIdentityFields(QWidget* page) {
  label_3 = make<QLabel>(page, "label_3");
  lineEdit_PatientName = readOnlyEdit(page, "lineEdit_PatientName");
  dataOfBirthLabel = make<QLabel>(page, "dataOfBirthLabel");
  lineEdit_Birthday = readOnlyEdit(page, "lineEdit_Birthday");
  label_2 = make<QLabel>(page, "label_2");
  lineEdit_OwnersID = readOnlyEdit(page, "lineEdit_OwnersID");
  systemIDLabel = make<QLabel>(page, "systemIDLabel");
  lineEdit_SystemID = readOnlyEdit(page, "lineEdit_SystemID");
  label = make<QLabel>(page, "label");
  lineEdit_CaseCreationDate = readOnlyEdit(page, "lineEdit_CaseCreationDate");
  jawTypeLabel = make<QLabel>(page, "jawTypeLabel");
  lineEdit_Jaw = readOnlyEdit(page, "lineEdit_Jaw");
  label_4 = make<QLabel>(page, "label_4");
  dateTimeEdit_Surgery = make<QDateTimeEdit>(page, "dateTimeEdit_Surgery");
  // The same pattern as that of `CaseSettingsState::surgeryDate`: `MM` is the month and `mm` the
  // minutes, on a 24-hour clock with leading zeros, so nine in the morning reads 09:00.
  dateTimeEdit_Surgery->setDisplayFormat("dd.MM.yyyy HH:mm");
  dateTimeEdit_Surgery->setCalendarPopup(true);

  plainTextEdit = make<QPlainTextEdit>(page, "plainTextEdit");
  plainTextEdit->setEnabled(false);
  plainTextEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The width is left unlimited, 16777215 being Qt's largest widget size. The height is fixed at
  // the hint, which for a text edit is far more than two or three lines, so the maximum brings it
  // down to 70.
  plainTextEdit->setMaximumSize(16777215, 70);
  plainTextEdit->setFrameShape(QFrame::NoFrame);
  // Without a scroll bar in a disabled field, the note has to fit its 70 pixels in every language.
  plainTextEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  plainTextEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  plainTextEdit->setCenterOnScroll(false);
}

// The boxes are children of their group, so hiding or disabling a group takes its contents along.
// Each group gets its inner layout here; `layOut` only places the groups.
void Ui::DlgSettingsClass::createViewGroups(QWidget* page) {
  groupBox_3 = make<QGroupBox>(page, "groupBox_3");
  checkBoxActuSlices = make<QCheckBox>(groupBox_3, "checkBoxActuSlices");
  checkBoxActuObjects = make<QCheckBox>(groupBox_3, "checkBoxActuObjects");
  auto* threeD = layout<QVBoxLayout>("verticalLayout_8", groupBox_3);
  threeD->addWidget(checkBoxActuSlices);
  threeD->addWidget(checkBoxActuObjects);

  groupBox_4 = make<QGroupBox>(page, "groupBox_4");
  checkBoxBlueSlice = make<QCheckBox>(groupBox_4, "checkBoxBlueSlice");
  checkBoxGreenSlice = make<QCheckBox>(groupBox_4, "checkBoxGreenSlice");
  checkBoxRedSlice = make<QCheckBox>(groupBox_4, "checkBoxRedSlice");
  checkBoxHelpWindow = make<QCheckBox>(groupBox_4, "checkBoxHelpWindow");
  checkBoxTooltips = make<QCheckBox>(groupBox_4, "checkBoxTooltips");
  checkBoxLabels = make<QCheckBox>(groupBox_4, "checkBoxLabels");
  layout<QVBoxLayout>("verticalLayout_9", groupBox_4)
      ->addLayout(
          column("verticalLayout_3", {checkBoxBlueSlice, checkBoxGreenSlice, checkBoxRedSlice,
                                      checkBoxHelpWindow, checkBoxTooltips, checkBoxLabels}));

  groupBox_6 = make<QGroupBox>(page, "groupBox_6");
  checkBox_AutoSave = make<QCheckBox>(groupBox_6, "checkBox_AutoSave");
  checkBox_ShowDentalSpline = make<QCheckBox>(groupBox_6, "checkBox_ShowDentalSpline");
  checkBox_UseFQUniversalNest = make<QCheckBox>(groupBox_6, "checkBox_UseFQUniversalNest");
  label_MaxNumSaftyPins = make<QLabel>(groupBox_6, "label_MaxNumSaftyPins");
  safetySpinBox = make<QSpinBox>(groupBox_6, "safetySpinBox");
  // A new spin box holds 0, so this range lifts it to 2 and emits `valueChanged`; no slot is
  // connected yet to take that for a user's change. Later values are clamped too: 1 would show as
  // 2, and 25 as 20.
  safetySpinBox->setRange(2, 20);
  auto* miscellaneous = layout<QVBoxLayout>("verticalLayout_4", groupBox_6);
  for (QCheckBox* box :
       {checkBox_AutoSave, checkBox_ShowDentalSpline, checkBox_UseFQUniversalNest}) {
    miscellaneous->addWidget(box);
  }
  auto* safetyPins = layout<QHBoxLayout>("horizontalLayout_NumSafetyPins");
  safetyPins->addWidget(label_MaxNumSaftyPins);
  safetyPins->addItem(horizontalSpacer());
  safetyPins->addWidget(safetySpinBox);
  miscellaneous->addLayout(safetyPins);
}

// Both combo boxes are left empty. Once the slots are connected, the first item added to an empty
// one becomes current and emits `currentIndexChanged`, so code that fills them must reckon with
// the slot running.
void Ui::DlgSettingsClass::createCaseGroups(QWidget* page) {
  groupBox_7 = make<QGroupBox>(page, "groupBox_7");
  comboBox_Language = make<QComboBox>(groupBox_7, "comboBox_Language");
  layout<QVBoxLayout>("verticalLayout_11", groupBox_7)->addWidget(comboBox_Language);

  groupBox_5 = make<QGroupBox>(page, "groupBox_5");
  checkBox_ToggleGreenSlice = make<QCheckBox>(groupBox_5, "checkBox_ToggleGreenSlice");
  checkBox_ToggleBlueSlice = make<QCheckBox>(groupBox_5, "checkBox_ToggleBlueSlice");
  checkBox_ToggleRedSlice = make<QCheckBox>(groupBox_5, "checkBox_ToggleRedSlice");
  checkBox_ThickSliceLines = make<QCheckBox>(groupBox_5, "checkBox_ThickSliceLines");
  checkBox_AutoToggleViews = make<QCheckBox>(groupBox_5, "checkBox_AutoToggleViews");
  checkBox_SyncronizeZooming = make<QCheckBox>(groupBox_5, "checkBox_SyncronizeZooming");
  checkBox_ShowSTL = make<QCheckBox>(groupBox_5, "checkBox_ShowSTL");
  auto* sliceViews = layout<QGridLayout>("gridLayout", groupBox_5);
  sliceViews->addLayout(
      column("verticalLayout_6", {checkBox_ToggleGreenSlice, checkBox_ToggleBlueSlice,
                                  checkBox_ToggleRedSlice, checkBox_ThickSliceLines}),
      0, 0);
  sliceViews->addLayout(column("verticalLayout_7", {checkBox_AutoToggleViews,
                                                    checkBox_SyncronizeZooming, checkBox_ShowSTL}),
                        1, 0);

  groupBox = make<QGroupBox>(page, "groupBox");
  pComboBox_Processes = make<QComboBox>(groupBox, "pComboBox_Processes");
  layout<QVBoxLayout>("verticalLayout_5", groupBox)->addWidget(pComboBox_Processes);

  groupBox_2 = make<QGroupBox>(page, "groupBox_2");
  // Radio buttons exclude each other only among children of one parent, so both need this group.
  // Neither starts checked, which fits a notation scheme of 0; after one is chosen, a click can't
  // clear both again.
  radioButton_FDI = make<QRadioButton>(groupBox_2, "radioButton_FDI");
  radioButton_AM = make<QRadioButton>(groupBox_2, "radioButton_AM");
  layout<QVBoxLayout>("verticalLayout_10", groupBox_2)
      ->addLayout(column("verticalLayout_2", {radioButton_FDI, radioButton_AM}));
}

// Builds from the inside out: the nested layouts gain an owner as they are added to larger ones,
// up to the two installed on the page and on the dialog.
void Ui::DlgSettingsClass::layOut(QDialog* dialog) {
  // The case's identity, above the settings.
  auto* identity = layout<QGridLayout>("gridLayout_2");
  // Each cell is a label above its field, in three rows of two columns.
  identity->addLayout(column("verticalLayout_12", {label_3, lineEdit_PatientName}), 0, 0);
  identity->addLayout(column("verticalLayout_13", {dataOfBirthLabel, lineEdit_Birthday}), 0, 1);
  identity->addLayout(column("verticalLayout_14", {label_2, lineEdit_OwnersID}), 1, 0);
  identity->addLayout(column("verticalLayout_16", {systemIDLabel, lineEdit_SystemID}), 1, 1);
  identity->addLayout(column("verticalLayout_15", {label, lineEdit_CaseCreationDate}), 2, 0);
  identity->addLayout(column("verticalLayout_17", {jawTypeLabel, lineEdit_Jaw}), 2, 1);
  auto* surgery = layout<QHBoxLayout>("horizontalLayout_4");
  surgery->addLayout(column("verticalLayout_19", {label_4, dateTimeEdit_Surgery}));
  surgery->addItem(horizontalSpacer());
  auto* header = layout<QVBoxLayout>("verticalLayout_20");
  header->addLayout(identity);
  header->addLayout(surgery);

  auto* left = layout<QVBoxLayout>("verticalLayout_25");
  left->addLayout(column("verticalLayout_23", {groupBox_3, groupBox_4, groupBox_6}));
  auto* language = layout<QHBoxLayout>("horizontalLayout_5");
  language->addWidget(groupBox_7);
  language->addItem(horizontalSpacer());
  left->addLayout(language);
  // The two columns rarely need equal height. The spacer at the foot takes up the difference, so
  // that the groups of the shorter one aren't stretched.
  left->addItem(verticalSpacer());
  auto* right = layout<QVBoxLayout>("verticalLayout_24");
  for (QGroupBox* group : {groupBox_5, groupBox, groupBox_2}) right->addWidget(group);
  right->addItem(verticalSpacer());
  auto* settings = layout<QHBoxLayout>("horizontalLayout_9");
  settings->addLayout(left);
  settings->addLayout(right);

  auto* body = layout<QVBoxLayout>("verticalLayout_27", scrollAreaWidgetContents);
  // `layout` gives an installed layout margins of 8, and the dialog's own grid has them already;
  // kept here too, they would indent the page by 16.
  body->setContentsMargins({});
  body->addLayout(header);
  body->addWidget(plainTextEdit);
  body->addLayout(settings);
  // Qt wants the page to have its layout before it is handed over. Until this call `widget()` is
  // null, and `PageScrollArea` falls back to the plain hints.
  scrollArea->setWidget(scrollAreaWidgetContents);

  auto* buttons = layout<QHBoxLayout>("horizontalLayout_6");
  buttons->addItem(horizontalSpacer());
  buttons->addWidget(buttonBox);
  auto* grid = layout<QGridLayout>("gridLayout_3", dialog);
  grid->addWidget(scrollArea, 0, 0);
  grid->addLayout(buttons, 1, 0);
}

// Writes texts and tooltips only, so running it again leaves the case's values, the checked boxes
// and the list entries as they are.
void Ui::DlgSettingsClass::retranslateUi(QDialog* dialog) {
  dialog->setWindowTitle(tr("Case Settings"));
  dialog->setToolTip({});
  // Generic because labels and buttons both have `setText` but share no base class that declares
  // it. Without a tooltip argument the present tooltip stays, so the boxes with a rich one set it
  // separately.
  const auto texts = [](auto* widget, const char* text, const char* tooltip = nullptr) {
    widget->setText(tr(text));
    if (tooltip) widget->setToolTip(tr(tooltip));
  };
  texts(label_3, "Patient Data");
  texts(dataOfBirthLabel, "Date of Birth");
  texts(label_2, "Identification");
  texts(systemIDLabel, "System ID");
  texts(label, "Date of Case Creation");
  texts(jawTypeLabel, "Jaw Type");
  texts(label_4, "Date of Surgery");
  dateTimeEdit_Surgery->setToolTip(
      tr("Entering the planned surgery date is useful, when different player have access to "
         "this planning case"));
  plainTextEdit->setPlainText(
      tr("Patient data can only be modified in the Shell. These settings apply to the current "
         "planning case.To save current settings for future planning cases, please modify the "
         "Standard Settings in the Shell."));
  groupBox_3->setTitle(tr("3D View"));
  texts(checkBoxActuSlices, "Auto-update slice positions");
  checkBoxActuSlices->setToolTip(
      richTooltip("Automatically update the plane displaying in 3d view, when surfing through "
                  "the slices in of the slice views"));
  texts(checkBoxActuObjects, "Auto-update object positions");
  checkBoxActuObjects->setToolTip(
      richTooltip("Automatically update the object displaying in 3d view, when the objects are "
                  "moved in one of the slice views"));
  groupBox_4->setTitle(tr("Help"));
  texts(checkBoxBlueSlice, "Show blue slice");
  texts(checkBoxGreenSlice, "Show green slice");
  texts(checkBoxRedSlice, "Show red slice");
  texts(checkBoxHelpWindow, "Show help window", "Show tips for the software use in a small window");
  texts(checkBoxTooltips, "Show tooltips",
        "Show tooltips when moving the mouse over icons and objects");
  texts(checkBoxLabels, "Show object labels", "Show object labels in all of the 4 views");
  groupBox_6->setTitle(tr("Miscellaneous"));
  texts(checkBox_AutoSave, "Autosave for recovery purposes",
        "To recover the latest planning after any unexpected programm exit a save of the case has "
        "to be done automatically from time to time. This save is separat and locally. It does "
        "not substitute or override any manually initialised save, done when clicking on the save "
        "button.");
  texts(checkBox_ShowDentalSpline, "Show Dental Spline", "Show the dental spline in all views");
  texts(checkBox_UseFQUniversalNest, "Use universal nest",
        "Use Faltrum universal nest in printed template");
  texts(label_MaxNumSaftyPins, "Max. num. safety pins:");
  safetySpinBox->setToolTip(
      tr("By default the maximum number of safety pins (which can be inserted in the planning "
         "case) is limited to 4 . Change this number here if desired "));
  groupBox_7->setTitle(tr("Language"));
  groupBox_5->setTitle(tr("Slice Views"));
  texts(checkBox_ToggleGreenSlice, "Toggle green slice",
        "Toggle the viewing direction on the green slice");
  texts(checkBox_ToggleBlueSlice, "Toggle blue slice",
        "Toggle the viewing direction on the blue slice");
  texts(checkBox_ToggleRedSlice, "Toggle red slice",
        "Toggle the viewing direction on the red slice");
  texts(checkBox_ThickSliceLines, "Thick slice lines",
        "toggle thickness of slice lines (ctrl-click) for extra large");
  texts(checkBox_AutoToggleViews, "Auto-adjust direction of views",
        "Automatically adjust the viewing direction of the slice views when surfing along the "
        "occlusion spline");
  texts(checkBox_SyncronizeZooming, "Synchronize zooming",
        "Zoom all 3 slice views at the same time");
  texts(checkBox_ShowSTL, "Show STL in panoramic view",
        "Enable showing large STL objects in the panorama view. Attention: Switching to 'yes' "
        "will reduce the performance significantly!");
  groupBox->setTitle(tr("Process Type"));
  pComboBox_Processes->setToolTip(
      richTooltip("Configure the layout (GUI). Show all process steps and functions for the here "
                  "selected process"));
  groupBox_2->setTitle(tr("Dental Notation Scheme"));
  texts(radioButton_FDI, "FDI",
        "We support two dental notation schemes. In Europe normally FDI is used");
  texts(radioButton_AM, "American");
}
