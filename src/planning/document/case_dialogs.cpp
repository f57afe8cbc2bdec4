/*
 * Opens the dialogs that stand on top of a case and carries what the user enters back into it. The
 * constructor registers the commands with the document's router and puts a guard in front of the
 * colour command. The settings dialog is kept between uses and filled again on each showing, while
 * the colour, service centre and About dialogs live on the stack for one modal run. Service centre
 * texts are written straight into the case attributes; a colour goes out as a command instead, so
 * that it can be undone. `caseSettings` gathers options, account and workflow into one plain
 * snapshot for the settings dialog.
 */
#include "planning/document/case_dialogs.h"

#include <QAction>
#include <QColorDialog>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <optional>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "catalogue/catalogue.h"
#include "catalogue/database/database.h"
#include "dialogs/case/about_dialog.h"
#include "dialogs/case/color_selection_dialog.h"
#include "dialogs/case/service_center_dialog.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/document/object_chooser_host.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/process_steps.h"
#include "planning/workflow/workflow.h"
#include "storage/case_identity.h"
#include "support/files/manual.h"

namespace {

using enum oxaGuiCommand;

// The types that the settings offer, in their order; Volume Compare only to some.
constexpr int kOfferedProcesses[] = {kPlanningWithBrick, kPlanningWithModel, kVolumeCompare,
                                     kSurfaceExtraction};

}  // namespace

// The handlers capture `this` and nothing here takes them out again, so this object has to live
// for as long as the router can call them.
CaseDialogs::CaseDialogs(CTarveluneDoc& doc)
    : CommandsToDocument(doc), m_objectChooser(std::make_unique<ObjectChooserHost>(doc)) {
  doc.commands().add({ShowSettings, [this](Command&) {
                        showSettingsDialog();
                        return Ending::Stop;
                      }});
  doc.commands().add({About, [this](Command&) {
                        showAboutDialog();
                        return Ending::Stop;
                      }});
  // The manual opens at its start, whatever step asks for it.
  doc.commands().add({ShowQTHelp, [this](Command&) {
                        openHelpPdf(m_doc.application().languageCode(), m_doc.prompts());
                        return Ending::Stop;
                      }});
  doc.commands().add({ShowCaseInfo,
                      [this](Command& command) {
                        // The switch is stored before the dialog runs and keeps its new value even
                        // when the dialog is cancelled. The dialog opens for either value of the
                        // switch.
                        m_doc.session().options().m_bShowCaseInfo = command.on;
                        editServiceCenterSettings();
                        return Ending::Stop;
                      },
                      [this] { return m_doc.session().options().m_bShowCaseInfo; }});
  // The colour command of the user opens the dialog, which sends the colour command itself.
  doc.commands().guard(eSetObjectColor, [this](Command& command) {
    // The result is dropped and the guard answers false either way: the recolouring comes from the
    // commands that `chooseObjectColour` sends, not from the one that came in.
    chooseObjectColour(command);
    return false;
  });
  doc.ui().subscribe(Refresh::SettingsDialog, &doc.ui(), [this] {
    // Before the first showing, or once Qt has deleted the dialog with its parent window, the
    // pointer is null and the refresh is passed over.
    if (m_settings) m_settings->updateFromDocument();
  });
}

// The main window is the dialog's Qt parent and may have deleted it already. The QPointer is null
// then, and deleting null does nothing.
CaseDialogs::~CaseDialogs() { delete m_settings.data(); }

void CaseDialogs::showSettingsDialog() {
  // Made once and then kept. Should the parent window have taken the dialog with it, the cleared
  // QPointer lets the next call make a new one.
  if (!m_settings) m_settings = new DlgSettings(*this, m_doc.window().widget());
  // A kept dialog is filled again too, since the case may have changed after it was last shown.
  m_settings->updateFromDocument();
  m_settings->setModal(false);
  // Only the comparison is passed on: a thickness of 2 gives false, 3 gives true.
  m_settings->setThickSliceLines(m_doc.session().options().m_nThicknessSliceLines > 2);
  // As large as its page, sized before it is placed so that it is centred as it is; a screen too
  // low for that takes it as high as it has room for, and the page scrolls. One open already keeps
  // the size and the place that the user gave it.
  if (!m_settings->isVisible()) m_settings->resize(m_settings->sizeHint());
  // For a dialog that is already visible `show` changes nothing, so it is `raise` that brings it
  // out from behind other windows.
  m_settings->show();
  m_settings->raise();
}

namespace {

// `name` is the untranslated source text. It is marked for translation in the context
// "CTarveluneDoc" and has to be looked up in the same context, or the menu shows the English text.
// `colour` is in the #RRGGBB form that QColor parses.
struct NamedColour {
  const char* name;
  const char* colour;
};

// What the partner service calls its kinds of scan.
constexpr NamedColour kPartnerColours[] = {
    {QT_TRANSLATE_NOOP("CTarveluneDoc", "prosthodontics occlusal"), "#649425"},
    {QT_TRANSLATE_NOOP("CTarveluneDoc", "prosthodontics apical"), "#FCA104"},
    {QT_TRANSLATE_NOOP("CTarveluneDoc", "working model"), "#08B285"},
    {QT_TRANSLATE_NOOP("CTarveluneDoc", "antagonist"), "#BBBBBB"},
    {QT_TRANSLATE_NOOP("CTarveluneDoc", "in situ model"), "#7B7B7B"},
    {QT_TRANSLATE_NOOP("CTarveluneDoc", "extra jaw scan"), "#027657"},
    {QT_TRANSLATE_NOOP("CTarveluneDoc", "ScrewAxis"), "#8470ff"},
};

// One of the partner's colours, chosen from a list at the cursor; none when it was dismissed.
std::optional<QColor> choosePartnerColour(QWidget* parent) {
  QMenu menu(parent);
  for (const NamedColour& named : kPartnerColours) {
    QPixmap swatch(16, 16);
    swatch.fill(QColor(named.colour));
    // The colour travels as the data of the action, so the choice depends neither on the
    // translated text nor on the order of the entries.
    menu.addAction(QIcon(swatch), QCoreApplication::translate("CTarveluneDoc", named.name))
        ->setData(QColor(named.colour));
  }
  // Blocks until the menu closes and gives null when nothing was picked. The action belongs to
  // `menu`, so its colour is copied out before the menu goes out of scope.
  const QAction* chosen = menu.exec(QCursor::pos());
  if (!chosen) return std::nullopt;
  return chosen->data().value<QColor>();
}

}  // namespace

// True only after a partner colour was picked. The free picker ends in false even when it has
// applied colours, so the result does not tell whether the object was recoloured.
bool CaseDialogs::chooseObjectColour(const Command& command) {
  oxaPolyData* object = m_doc.selection().getActiveObject();
  if (!object || m_doc.objects().isPositionLocked(object)) return false;
  // Copied before a dialog runs: the commands name the object by its id, and `apply` needs no
  // pointer to the object while the user is choosing.
  const ON_UUID id = object->ModelObjectId();
  const auto apply = [&](const QColor& colour) {
    m_doc.executeCommand(eSetObjectColor, command.state, id, command.relatedCommand, true,
                         colorCommandText(colour));
  };
  // Dismissing the partner's menu does not end the method. It goes on to the free picker, so such
  // an object can get a colour outside the list too.
  if (oxaDocument::isPrentixObject(object)) {
    if (const auto colour = choosePartnerColour(m_doc.window().widget())) {
      apply(*colour);
      return true;
    }
  }
  // A colour stored in the model takes precedence; the object's own colour serves only where the
  // model has none.
  const ON_Color stored = m_doc.session().model().getObjectColor(object).value_or(object->color());
  const QColor current(stored.Red(), stored.Green(), stored.Blue());
  ColorSelectionDialog dialog(m_doc.window().widget());
  QColorDialog& picker = *dialog.getColorDialog();
  picker.setCurrentColor(current);
  picker.setOption(QColorDialog::NoButtons);
  picker.setCurrentColor(current);
  // Connected after the current colour was put in, so that opening the dialog sends no command.
  // From here on each change in the picker is applied at once, which is why it needs no buttons.
  // `apply` refers to locals of this method, so the dialog must not outlive the call; being on the
  // stack and run by `exec`, it does not.
  QObject::connect(&picker, &QColorDialog::currentColorChanged, &dialog, apply);
  const CaseSession& session = m_doc.session();
  if (isModel(session, object) || isWaxup(session, object)) {
    dialog.showNote();
  } else {
    dialog.hideNote();
  }
  dialog.exec();
  return false;
}

void CaseDialogs::showAboutDialog() {
  const Catalogue* catalogue = m_doc.application().catalogue();
  m_doc.application().finishSplash();
  AboutDialog about(m_doc.account().edition.isTravexEdition());
  // Without a loaded catalogue an empty text takes the place of the database version.
  about.setVersionText(
      linkedLibraryVersions(catalogue ? catalogue->database->getVersion() : QString()));
  about.exec();
}

void CaseDialogs::editServiceCenterSettings() {
  CaseSession& session = m_doc.session();
  const oxaDocument& model = session.model();
  QDlgPlanningSettingSmall dialog(m_doc.window().widget());
  // One letter stands for each service, in any order. The text "RN", for example, ticks reference
  // and nerve and leaves occlusion and segmentation unticked. The test is case-sensitive.
  const QString options = model.caseAttributeText("serviceOptions");
  dialog.bReference = options.contains('R');
  dialog.bOcclusion = options.contains('O');
  dialog.bSegmentation = options.contains('U');
  dialog.bNerve = options.contains('N');
  dialog.remarks = model.caseAttributeText("serviceRemarks");
  dialog.updateControls();
  // Being the owner is not enough, the session has to be editable as well. Other users still see
  // the order, but the dialog is told that it cannot be edited, and the check after the run keeps
  // their input out of the case.
  const bool owner = session.getUserID() == m_doc.account().getUserId() && session.isEditable();
  dialog.setEditable(owner);

  const bool accepted =
      runServiceCenterDialog ? runServiceCenterDialog(dialog) : dialog.exec() == QDialog::Accepted;
  // A dialog that was cancelled has no option code to write.
  if (!accepted || !owner) return;
  // An unchanged order is not written, so that merely looking at it does not mark the case as
  // modified. The codes are compared as text: "RO" and "OR" name the same services but count as a
  // change.
  if (dialog.optionCode == options && dialog.remarks == model.caseAttributeText("serviceRemarks"))
    return;
  setCaseText("serviceOptions", dialog.optionCode);
  setCaseText("serviceRemarks", dialog.remarks);
  // Set only after both texts were written, and never for a cancelled or unchanged dialog.
  session.SetModifiedFlag(true);
}

// The result is a copy that does not follow later changes, so it has to be fetched again after
// each one.
CaseSettingsState CaseDialogs::caseSettings() const {
  const CaseSession& session = m_doc.session();
  const CaseOptions& options = session.options();
  const AccountSettings& account = m_doc.account();
  const CommandRouter& commands = m_doc.commands();
  const oxaDocument& model = session.model();
  const CaseInfo info = getCaseInfo(model, account.shell.get());
  const auto isOn = [&](oxaGuiCommand id) { return commands.isOn(id); };

  // Designated initialisers must stand in the order in which `CaseSettingsState` declares its
  // members, so a new member has to be added here at its declared place.
  CaseSettingsState state{
      .firstName = info.firstName,
      .secondName = info.secondName,
      .patientHidden = account.getUserId() != session.getUserID(),
      .patientId = model.getProtectedAttribute("PatientID"),
      .birthday = info.birthday,
      .systemId = info.aliasDetail,
      .creationDate = info.creationDate,
      .jaw = session.currentJaw(),
      .surgeryDate = model.caseAttributeText("DateOfSurgery"),
      // The teeth are numbered by FDI unless the case asks for the universal numbers.
      .notationScheme = session.caseInt("DentalNotationScheme") == 2 ? 2 : 1,
      .helpWindow = options.m_bShowHelpWindow,
      .toolTips = options.m_bShowToolTips,
      .axialPlane = options.m_bShowImplicitPlaneAx,
      .coronalPlane = options.m_bShowImplicitPlaneCo,
      .sagittalPlane = options.m_bShowImplicitPlaneSa,
      .reversed = {isOn(ToggleAxialView), isOn(ToggleCoronalView), isOn(ToggleSagittalView)},
      .planesFollow = options.m_bPerformanceMouseUpdatePlanes,
      .objectsFollow = options.m_bPerformanceMouseUpdate,
      .labels = options.m_bShowImplantLabels,
      .dentalSpline = options.m_bShowDentalSpline,
      .autoToggleViews = options.m_bAutoToggleViews,
      .stlInPanorama = options.m_bShowSTLInPanoramaView,
      .synchronizedZooming = options.m_bSynchronizeZooming,
      .autoSave = options.m_bAutoSave,
      .faltrumEdition = account.edition.isFaltrumEdition(),
      .universalNest = options.m_bUseFQUniversalNest,
      .maxSafetyPins = options.m_nMaxNumRefMarker,
      .processType = m_doc.workflow().processType(),
      .occlusionStepOpen = m_doc.stepBar().getActiveCommand() == Occlusion,
      .accessMode = session.getMode(),
      .openMode = m_doc.application().getOpenMode(),
  };
  // The index is the process type itself. Names are filled in for the whole array, including types
  // that are not offered below.
  for (int type = 0; type < std::ssize(state.processNames); ++type) {
    state.processNames[type] = getProcessTypeName(type, account.edition);
  }
  // Volume Compare is offered when the case attribute reads "true" or "1", and also when the case
  // already has that type, so that its present type is not missing from the list.
  // `isOptionAvailable` can still leave it out.
  const bool compares = model.caseAttributeText("cf_598") == "true" ||
                        model.caseAttributeText("cf_598") == "1" ||
                        state.processType == kVolumeCompare;
  for (const int type : kOfferedProcesses) {
    if (isOptionAvailable(type) && (type != kVolumeCompare || compares)) {
      state.offeredProcesses.push_back(type);
    }
  }
  return state;
}

void CaseDialogs::setCaseText(const QString& key, const QString& value) {
  m_doc.session().model().setCaseAttribute(value, AttributeKey(key));
}

// Numbers go through the session, whereas `setCaseText` writes to the model directly.
void CaseDialogs::setCaseInt(const QString& key, int value) {
  m_doc.session().setCaseIntAttribute(value, AttributeKey(key));
}

// The chooser gets a plain pointer to the host that this object owns, so it must not be used after
// this object is gone. The caller does not own the returned dialog and must not rely on the
// pointer once the dialog has closed.
DlgSelectObject* CaseDialogs::showObjectChooser(std::optional<QPoint> place) {
  auto* chooser = new DlgSelectObject(nullptr, m_objectChooser.get());
  // Placed before it is shown, so that it does not appear somewhere else first.
  if (place) chooser->comeUpAt(*place);
  chooser->show();
  return chooser;
}

bool CaseDialogs::hasCommand(oxaGuiCommand id) const { return m_doc.commands().has(id); }

Qt::KeyboardModifiers CaseDialogs::lastKeyModifiers() const {
  // Qt reports the modifiers as of the events it has handled, which is not a direct reading of the
  // keyboard.
  return QGuiApplication::keyboardModifiers();
}

UserPrompts& CaseDialogs::prompts() const { return m_doc.prompts(); }
