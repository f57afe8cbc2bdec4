/*
 * Shows a row of buttons that switch kinds of objects, and single user surfaces, on and off in the
 * views. A refresh first gathers the facts of the case into a VisibleKinds, from which
 * getShownKindButtons() picks the buttons, then binds objects to some of them, and last sets
 * colours and tool tips from the current state. The fixed buttons work through GUI commands listed
 * in a table, while the surface buttons act on the object bound to them. Those bindings are plain
 * pointers, so they must be dropped before the objects are freed.
 */
#include "mainwindow/bars/visibility_bar.h"

#include <vtkActor.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "casefile/document/document.h"
#include "casefile/objects/digital_waxup.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "controls/click_label.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/implants/catalogue_abutments.h"
#include "planning/implants/implant_planner.h"
#include "planning/notes/annotations.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/process_steps.h"
#include "planning/workflow/workflow.h"
#include "widgets/objects/mesh_display.h"

namespace {

using enum oxaGuiCommand;

// One fixed button. A click toggles `show`; `enable` is NoGuiCommand where the kind has no such
// command. The tips are null where there is no text, and are named after what the click will do,
// not after the present state.
struct Kind {
  int id;
  const char* caption;
  oxaGuiCommand show;
  oxaGuiCommand enable;
  const char* hideTip;
  const char* showTip;
};

// Each text stands whole, so that the translation tools find it.
constexpr Kind kKinds[] = {
    {1, QT_TRANSLATE_NOOP("ToolbarBot", "Implant"), ShowImplant, EnableImplants,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide implants"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show implants")},
    {2, QT_TRANSLATE_NOOP("ToolbarBot", "Sleeve"), ShowSleeve, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide sleeves"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show sleeves")},
    {3, QT_TRANSLATE_NOOP("ToolbarBot", "Abutment"), ShowAbutment, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide abutments"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show abutments")},
    {4, QT_TRANSLATE_NOOP("ToolbarBot", "Safety Cyl."), ShowSafetyCylinder, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide safety cylinders"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show safety cylinders")},
    {5, QT_TRANSLATE_NOOP("ToolbarBot", "Implant Axis"), ShowImplantAxis, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide implant axis"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show implant axis")},
    {6, QT_TRANSLATE_NOOP("ToolbarBot", "Reference"), ShowReferenceRefMarker, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide brick and safety pins"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show brick and safety pins")},
    {7, QT_TRANSLATE_NOOP("ToolbarBot", "Nerve"), ShowNerve, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide nerve"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show nerve")},
    {8, QT_TRANSLATE_NOOP("ToolbarBot", "Ruler"), ShowGrid, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide ruler"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show ruler")},
    {9, QT_TRANSLATE_NOOP("ToolbarBot", "Orientation"), ShowOrientation, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide orientation"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show orientation")},
    {10, QT_TRANSLATE_NOOP("ToolbarBot", "Wax up"), ShowWaxup, EnableWaxup,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide Wax up"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show Wax up")},
    {11, QT_TRANSLATE_NOOP("ToolbarBot", "Template"), ShowTemplate, EnableTemplate,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide Template"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show Template")},
    {12, QT_TRANSLATE_NOOP("ToolbarBot", "Model"), ShowCommon, EnableCommon,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide Model"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show Model")},
    {13, QT_TRANSLATE_NOOP("ToolbarBot", "VC Surface"), ShowVCSurface, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide VC-Surfaces"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show VC-Surfaces")},
    {14, QT_TRANSLATE_NOOP("ToolbarBot", "VC Analyse"), ShowVCSurfaceAnalyse, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide VC-Analyse"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show VC-Analyse")},
    {15, QT_TRANSLATE_NOOP("ToolbarBot", "Template check scan"), ShowCheck, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide Surface of template to be checked"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show Surface of template to be checked")},
    {16, QT_TRANSLATE_NOOP("ToolbarBot", "Template"), ShowStent, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide Template"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show Template")},
    {17, QT_TRANSLATE_NOOP("ToolbarBot", "Notes"), ShowNotes, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide Notes"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show Notes")},
    {18, QT_TRANSLATE_NOOP("ToolbarBot", "Virtual Wax up"), ShowDigitalWaxup, DigitalWaxupModify,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide Virtual Wax up"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show Virtual Wax up")},
    {19, QT_TRANSLATE_NOOP("ToolbarBot", "Scanbody"), ShowScanbody, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide Scanbody"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show Scanbody")},
    {20, QT_TRANSLATE_NOOP("ToolbarBot", "Designed Body"), ShowDesignedVolume, NoGuiCommand,
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Hide designed body"),
     QT_TRANSLATE_NOOP("ToolbarBot_Tooltip", "Switch to: Show designed body")},
    {21, QT_TRANSLATE_NOOP("ToolbarBot", "Abutment Add-On"), ShowAbutmentsAddOn, NoGuiCommand,
     nullptr, nullptr},
};

// The ids match the first column of the table above; kFirstStlButton is the first id past it.
constexpr int kImplantButton = 1;
constexpr int kAbutmentButton = 3;
constexpr int kReferenceButton = 6;
constexpr int kWaxupButton = 10;
constexpr int kModelButton = 12;
constexpr int kStentButton = 16;
constexpr int kScanBodyButton = 19;
constexpr int kDesignedBodyButton = 20;
constexpr int kAddOnButton = 21;
constexpr int kFirstStlButton = 22;

// The id is used as a position, so the table must stay sorted and without gaps. Ids 0 and 22 give
// null. A kind added to the table needs the bound raised as well.
const Kind* findKind(int id) { return id >= 1 && id <= 21 ? &kKinds[id - 1] : nullptr; }

constexpr char kPlainStyle[] =
    "QLabel{ border:1px solid #898989; background-color:#f5f5f5; color:#4f4d4e; "
    "border-radius:3px;}";

// Reads what the choice of buttons depends on into plain values, so that getShownKindButtons()
// needs no document.
VisibleKinds readVisibleKinds(CTarveluneDoc& doc) {
  const CaseSession& session = doc.session();
  VisibleKinds kinds;
  kinds.processType = doc.workflow().processType();
  kinds.edition = doc.account().edition;
  kinds.lowerJaw = session.isLowerJaw();
  kinds.waxup = hasJawWaxup(session);
  kinds.templateScan = hasJawTemplate(session);
  kinds.model = hasJawModel(session);
  kinds.checkObjects = hasCheckObjects(session) ? 1 : 0;
  kinds.brick = hasJawBrick(session);
  kinds.stent = hasJawStent(session);
  kinds.designVolume = hasDesignVolume(session);
  kinds.comparisons = static_cast<int>(collectVCSurfaces(session, false).size());
  kinds.analyses = static_cast<int>(collectVCSurfaces(session, true).size());
  // A canal needs at least two markers on the same side: counts of 2 and 0 are enough, 1 and 1 are
  // not.
  kinds.nervePoints = doc.nerves().markerCount(0) > 1 || doc.nerves().markerCount(1) > 1;
  int pinsAndMinis = 0;
  kinds.implants = doc.implants().countImplants(&pinsAndMinis) + pinsAndMinis;
  const CatalogueAbutments& abutments = doc.implants().catalogueAbutments();
  for (const oxaImplant* implant : session.model().objectsOf<oxaImplant>(Scope::CurrentVersion))
    if (abutments.findAnchorPolyDataOf(*implant)) ++kinds.anchoredAbutments;
  for (const oxaImplant* implant : session.model().objectsOf<oxaImplant>(Scope::CurrentVersion))
    if (abutments.findScanBodyObject(*implant)) kinds.scanBodies = true;
  kinds.notes = static_cast<int>(doc.notes().notes().size());
  // Without a digital wax-up the field keeps its default.
  if (const oxaDWaxup* waxup = doc.anatomy().findDigitalWaxup())
    kinds.digitalTeeth = !waxup->teeth().empty();
  // An edition's reference object counts as a brick too, whatever the check of the jaw said, and
  // so brings up the reference button.
  if (doc.objects().getEditionReferenceObject()) kinds.brick = true;
  return kinds;
}

}  // namespace

std::set<int> getShownKindButtons(const VisibleKinds& input) {
  // Copied, so that facts can be struck out below without touching the caller's.
  VisibleKinds k = input;
  // For surface extraction, what is left besides the ruler and orientation are nerve, notes and
  // designed body, if the case has them.
  if (k.processType == kSurfaceExtraction) {
    k.model = k.stent = k.digitalTeeth = k.brick = k.waxup = k.templateScan = k.scanBodies = false;
    k.checkObjects = k.implants = k.comparisons = k.analyses = k.anchoredAbutments = 0;
  }
  // Ruler and orientation depend on nothing in the case.
  std::set<int> shown = {8, 9};
  // Implant, sleeve, abutment, safety cylinder and axis come together. Example: one implant and a
  // model, with nothing else, give 1 to 5, 8, 9 and 12.
  if (k.implants >= 1) shown.insert({1, 2, 3, 4, 5});
  const std::pair<int, bool> rules[] = {
      {kReferenceButton, k.brick},
      {7, k.lowerJaw && k.nervePoints},
      {kWaxupButton, k.waxup},
      {11, k.templateScan},
      {kModelButton, k.model},
      {13, k.comparisons >= 1},
      {14, k.analyses >= 1},
      {15, k.checkObjects >= 1},
      {kStentButton, k.stent},
      {17, k.notes >= 1},
      {18, k.digitalTeeth},
      {kScanBodyButton, !k.edition.isFaltrumEdition() && k.scanBodies},
      {kDesignedBodyButton, k.designVolume},
      {kAddOnButton, k.anchoredAbutments >= 1},
  };
  for (const auto& [id, on] : rules) {
    if (on) shown.insert(id);
  }
  return shown;
}

// Ids outside the table, such as those of the surface buttons, give NoGuiCommand, which callers
// take as having no command.
oxaGuiCommand getKindShowCommand(int id) {
  const Kind* kind = findKind(id);
  return kind ? kind->show : NoGuiCommand;
}

oxaGuiCommand getKindEnableCommand(int id) {
  const Kind* kind = findKind(id);
  return kind ? kind->enable : NoGuiCommand;
}

QString getKindCaption(int id, Edition edition) {
  const auto tr = [](const char* text) { return QCoreApplication::translate("ToolbarBot", text); };
  // The edition's own names go before the table, which serves the ids not named here. An id
  // outside the table gives an empty text.
  if (edition.isFaltrumEdition()) {
    if (id == 1) return tr("GNC");
    if (id == 2) return tr("Sleeve Nest");
    if (id == 5) return tr("GNC Axis");
  }
  if (edition.isTravexEdition() && id == kScanBodyButton) return tr("Scan Post");
  const Kind* kind = findKind(id);
  return kind ? tr(kind->caption) : QString();
}

QString getKindToolTip(int id, bool shown, Edition edition) {
  const auto tr = [](const char* text) {
    return QCoreApplication::translate("ToolbarBot_Tooltip", text);
  };
  // This edition has its own wording for the reference button, so it is asked before the table.
  if (id == kReferenceButton && edition.isFaltrumEdition()) {
    return shown ? tr("Switch to: Hide pyramids") : tr("Switch to: Show pyramids");
  }
  const Kind* kind = findKind(id);
  // The add-on kind has no tips in the table and gets an empty one, as does an unknown id.
  if (!kind || !kind->hideTip) return {};
  return tr(shown ? kind->hideTip : kind->showTip);
}

// Undoes the gamma of sRGB and weighs the channels as the eye does. The 0.05 that the contrast
// formula adds to both sides is already included: white gives 1.05 and black 0.05, a ratio of 21.
// A caller must not add it again.
double relativeLuminance(const QColor& colour) {
  const auto linear = [](double c) {
    return c < 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF()) + 0.05;
}

// Takes whichever of a near-black and a near-white stands out more. On #f5f5f5 the dark text has a
// ratio of about 17.6 and the light one about 1.05, so it is dark. A tie goes to light.
QColor contrastingTextColour(const QColor& background) {
  const auto ratio = [](double a, double b) {
    return std::max(a, b) / std::max(std::min(a, b), 1e-16);
  };
  const QColor dark("#0F0F0F");
  const QColor light("#F0F0F0");
  const double behind = relativeLuminance(background);
  return ratio(behind, relativeLuminance(dark)) > ratio(behind, relativeLuminance(light)) ? dark
                                                                                          : light;
}

QString getKindButtonStyle(std::optional<QColor> base, bool shown) {
  QColor background = shown ? QColor("#f5f5f5") : QColor("#d9d9d9");
  QColor text("#333333");
  if (base) {
    // darker(125) divides the brightness by 1.25, so 250 becomes 200. The text colour is chosen
    // afterwards, since a darkened background may call for the other one.
    background = shown ? *base : base->darker(125);
    text = contrastingTextColour(background);
  }
  return QString(
             "QLabel{margin:5px; padding: 3px 10px; border:1px solid #898989; "
             "background-color:%1; color:%2; border-radius:3px;}")
      .arg(background.name(), text.name());
}

VisibilityBar::VisibilityBar(CTarveluneDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
  setObjectName("innerWidget");
  setFixedHeight(32);
  setStyleSheet("#innerWidget { border: none; }");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins({});
  m_buttonFont.setFamily("Verdana");
  m_buttonFont.setPixelSize(11);
  m_buttonFont.setWeight(QFont::Normal);
  // All buttons are made once, in the order of their ids from left to right. Later refreshes show,
  // hide and rebind them, but make no new ones.
  for (int id = 1; id <= kLastButton; ++id) {
    ClickLabel* button = createButton(id);
    m_buttons.push_back(button);
    connect(button, &ClickLabel::clicked, this, [this, id] { clicked(id); });
  }
  layout->addStretch(1);
  // Needs the buttons to exist, as it uses what findButton() returns without a check.
  retranslateUi();
  // Emptying the case frees its objects, the removed ones too. The case may outlive the bar.
  doc.session().beforeReset.add([bar = QPointer(this)] {
    if (bar) bar->forgetAllObjects();
  });
  doc.ui().subscribe(Refresh::BottomToolbar, this, [this] {
    const int editState = m_doc.session().activeMode();
    // In viewing mode the bar is left as it was.
    if (editState == kViewingMode) return;
    // The order matters: this call binds the objects, and the next one reads their colours and
    // visibility.
    updateForState(editState);
    updateForCommand(NoGuiCommand);
  });
}

ClickLabel* VisibilityBar::createButton(int id) {
  auto* button = new ClickLabel(this);
  button->setId(id);
  button->setFont(m_buttonFont);
  button->setMouseTracking(true);
  button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  button->setAlignment(Qt::AlignCenter);
  button->setWordWrap(false);
  button->setStyleSheet(kPlainStyle);
  if (id <= kWaxupButton) button->setCursor(Qt::PointingHandCursor);
  // Relies on the layout that the constructor sets up before it makes the first button.
  layout()->addWidget(button);
  return button;
}

void VisibilityBar::retranslateUi() {
  const Edition edition = m_doc.account().edition;
  for (int id = 1; id <= kFixedButtons; ++id) findButton(id)->setText(getKindCaption(id, edition));
}

// Null for an id that has no button. The callers here go through ids made in the constructor and
// do not check.
ClickLabel* VisibilityBar::findButton(int id) const {
  const auto found = std::ranges::find(m_buttons, id, &ClickLabel::getId);
  return found == m_buttons.end() ? nullptr : *found;
}

void VisibilityBar::updateForState(int /*editState*/) {
  const std::set<int> shown = getShownKindButtons(readVisibleKinds(m_doc));
  for (int id = 1; id <= kFixedButtons; ++id) findButton(id)->setVisible(shown.contains(id));
  findButton(kAddOnButton)->setEnabled(shown.contains(kAddOnButton));

  const CaseSession& session = m_doc.session();
  const int jaw = session.currentJaw();
  // The names depend on the jaw, so after a change of jaw the same button is bound to another
  // object.
  findButton(kStentButton)->setObject(session.findObjectByName(getStentObjectName(jaw)));
  findButton(kModelButton)->setObject(session.findObjectByName(getModelObjectName(jaw)));
  findButton(kWaxupButton)->setObject(session.findObjectByName(getWaxupObjectName(jaw)));
  // Stays null if no surface matches, which also clears a binding left from before. Of several
  // matches the first is taken.
  ON_Object* designed = nullptr;
  for (oxaPolyData* surface : session.model().getPolyDataList(Scope::CurrentVersion)) {
    if (getObjectUserDataNameW(surface).contains("DesignVolume")) {
      designed = surface;
      break;
    }
  }
  findButton(kDesignedBodyButton)->setObject(designed);
  updateUserStlButtons();
}

void VisibilityBar::updateUserStlButtons() {
  // A hidden button keeps no object: the next refresh would still read it, and the object may
  // have gone from the case since.
  for (int id = kFirstStlButton; id <= kLastButton; ++id) {
    findButton(id)->hide();
    findButton(id)->setObject(nullptr);
  }
  const std::vector<oxaPolyData*> objects = m_doc.session().model().getUserDefinedStlObjects();
  // Slots are filled downward from kLastButton - 1, so the first object stands furthest to the
  // right and the second just left of it. The count is capped at the slots from kFirstStlButton up
  // to there; objects beyond that get no button.
  const int count = std::min<int>(std::ssize(objects), kLastButton - kFirstStlButton);
  for (int i = 0; i < count; ++i) {
    ClickLabel* button = findButton(kLastButton - 1 - i);
    const QString name = getObjectUserDataNameW(objects[i]);
    // A nameless object leaves its slot hidden; the others do not move up.
    if (name.isEmpty()) continue;
    button->setText(name);
    button->setObject(objects[i]);
    button->show();
  }
  // Comes after the binding, since the tips of these buttons depend on the objects' visibility.
  updateToolTips();
}

// Gives 1 for shown, 0 for hidden and -1 where no command stands behind the button;
// updateForCommand() disables a button with -1. Surface buttons answer 0 or 1, from the display of
// their object rather than from a command.
int VisibilityBar::getKindState(int id) const {
  if (id >= kFirstStlButton) {
    // A bound object without a display counts as hidden.
    const MeshDisplay* display = MeshDisplay::of(oxaPolyData::Cast(findButton(id)->getObject()));
    return display && display->viewActor()->GetVisibility() ? 1 : 0;
  }
  const oxaGuiCommand show = getKindShowCommand(id);
  if (show == NoGuiCommand || !m_doc.commands().has(show)) return -1;
  // In this edition abutments count as hidden, whatever the command says.
  if (id == kAbutmentButton && m_doc.account().edition.isFaltrumEdition()) return 0;
  return m_doc.commands().isOn(show) ? 1 : 0;
}

// NoGuiCommand refreshes all buttons, any other command just those that show it. Surface buttons
// have no show command, so they are refreshed in the first case alone.
void VisibilityBar::updateForCommand(oxaGuiCommand command) {
  const bool coloured = m_doc.account().getSettingFlag("coloredBottomToolbarButtons");
  for (ClickLabel* button : m_buttons) {
    const int id = button->getId();
    const oxaGuiCommand show = id <= kFixedButtons ? getKindShowCommand(id) : NoGuiCommand;
    if (command != NoGuiCommand && show != command) continue;
    const int state = getKindState(id);
    if (state < 0) {
      button->setEnabled(false);
      // The style is left as it was, so a disabled button keeps its last colours.
      continue;
    }
    std::optional<QColor> base;
    // The scan body button has a fixed colour, which goes before that of any bound object.
    if (coloured && id == kScanBodyButton) {
      base = QColor("#00FFFF");
    } else if (coloured && button->getObject()) {
      // Only a surface has a colour to read here. For other objects the cast gives null, and the
      // button gets the plain greys.
      if (const auto* surface = dynamic_cast<const oxaPolyData*>(button->getObject())) {
        const ON_Color colour = surface->color();
        base = QColor::fromRgbF(colour.FractionRed(), colour.FractionGreen(), colour.FractionBlue(),
                                colour.FractionAlpha());
      }
    }
    if (!base) button->setEnabled(true);
    button->setStyleSheet(getKindButtonStyle(base, state == 1));
  }
  updateToolTips();
}

void VisibilityBar::updateToolTips() {
  const Edition edition = m_doc.account().edition;
  // Stops before the add-on button, for which the table has no tips. A state of -1 counts as not
  // shown, so such a button gets the "Show" text.
  for (int id = 1; id < kAddOnButton; ++id) {
    const int state = getKindState(id);
    // An edition that does not show abutments gets the "Show" text for them even while the command
    // is on.
    const bool shown = state == 1 && (id != kAbutmentButton || edition.showsAbutments());
    findButton(id)->setToolTip(getKindToolTip(id, shown, edition));
  }
  const auto tr = [](const char* context, const char* text) {
    return QCoreApplication::translate(context, text);
  };
  for (int id = kFirstStlButton; id <= kLastButton; ++id) {
    ClickLabel* button = findButton(id);
    // Slots that the last refresh left unbound or hidden are passed over.
    if (!button->getObject() || button->isHidden()) continue;
    const bool partner = m_doc.session().model().isPrentixObject(button->getObject());
    // A partner's object has one text for both states; the others name what the click will do.
    button->setToolTip(partner ? tr("BottomToolbar", "Prentix object: click to hide/show")
                       : getKindState(id) == 1 ? tr("ToolbarMid_Button", "Hide")
                                               : tr("ToolbarMid_Button", "Show"));
  }
}

// Fixed buttons go through the command, surface buttons change their object directly through the
// selection.
void VisibilityBar::clicked(int id) {
  if (id <= kFixedButtons) {
    m_doc.runGuiCommand(getKindShowCommand(id), kCommandToggle, {}, NoGuiCommand);
    // After the add-on command the whole bar is refreshed from here; for the other fixed buttons
    // this method does no refresh of its own.
    if (id == kAddOnButton) updateForCommand(NoGuiCommand);
    return;
  }
  auto* object = oxaPolyData::Cast(findButton(id)->getObject());
  if (object) {
    // The opposite of the present state: 1 leads to hiding, 0 to showing. An object without a
    // display reads as 0, so it is asked to show.
    const bool show = getKindState(id) != 1;
    m_doc.selection().setObjectActiveState(object, show, true, show);
  }
  // Runs without a bound object as well, which just brings the bar up to date.
  updateForCommand(NoGuiCommand);
}

// Choice 0 hides the kind, 2 shows and enables it, and any other shows it with enabling off.
// Example: id 1 with choice 1 runs ShowImplant on, then EnableImplants off. The result is that of
// the last command run, so a failure to show is not reported when enabling follows.
bool VisibilityBar::applyElementChoice(int id, int choice) {
  const oxaGuiCommand show = getKindShowCommand(id);
  const oxaGuiCommand enable = getKindEnableCommand(id);
  if (choice == 0) return m_doc.runGuiCommand(show, kCommandOff, {}, NoGuiCommand);
  m_doc.runGuiCommand(show, kCommandOn, {}, NoGuiCommand);
  return m_doc.runGuiCommand(enable, choice == 2 ? kCommandOn : kCommandOff, {}, NoGuiCommand);
}

// Clears the bindings but hides nothing; the next refresh binds anew.
void VisibilityBar::forgetAllObjects() {
  for (ClickLabel* button : m_buttons) button->setObject(nullptr);
}

// The pointer is compared and not followed. The loop goes on after a match, since one object may
// be bound to more than one button.
void VisibilityBar::forgetObject(const ON_Object* object) {
  for (ClickLabel* button : m_buttons) {
    if (button->getObject() == object) button->setObject(nullptr);
  }
}
