#include "planning/tarvelune_doc.h"

#include <QFileInfo>
#include <optional>

#include "planning/account_settings.h"
#include "planning/alignment/reference_markers.h"
#include "planning/alignment/scan_alignment.h"
#include "planning/analysis/studies.h"
#include "planning/analysis/template_check.h"
#include "planning/analysis/volume_comparison.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/compare/point_picking.h"
#include "planning/display/display_state.h"
#include "planning/document/case_dialogs.h"
#include "planning/document/display_commands.h"
#include "planning/document/object_commands.h"
#include "planning/document/object_guards.h"
#include "planning/document/pick_observer.h"
#include "planning/document/step_scenes.h"
#include "planning/export/exports.h"
#include "planning/export/screenshot.h"
#include "planning/idle_subjects.h"
#include "planning/implants/implant_commands.h"
#include "planning/implants/implant_delete.h"
#include "planning/implants/implant_guards.h"
#include "planning/implants/implant_planner.h"
#include "planning/import/importers.h"
#include "planning/import/mesh_commands.h"
#include "planning/notes/annotations.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/check_colors.h"
#include "planning/objects/undo_xform.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/stent/template_workflow.h"
#include "planning/storage/case_storage.h"
#include "planning/views/slice_views.h"
#include "planning/volume_design/volume_designer.h"
#include "planning/volume_view/volume_rendering.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"

// Made one by one, because each reaches the earlier ones through the document.
struct CTarveluneDoc::Collaborators {
  // The queue and the account settings are plain members, so they exist before the first emplace.
  // Members are destroyed in reverse order, so both also outlast every collaborator declared below
  // them.
  RefreshQueue ui;
  AccountSettings account;
  // The optionals start empty and are filled by the constructor in the order of declaration. Keep
  // the two orders equal: destruction runs backwards through the declarations, so a part goes
  // before the earlier ones it was built on.
  std::optional<CommandRouter> commands;
  std::optional<CaseSession> session;
  std::optional<CaseLoading> loading;
  std::optional<DisplayState> display;
  std::optional<Workflow> workflow;
  std::optional<CaseStorage> storage;
  std::optional<SliceViews> sliceViews;
  std::optional<VolumeRendering> volumeRendering;
  std::optional<CaseDialogs> caseDialogs;
  std::optional<CaseObjects> objects;
  std::optional<Selection> selection;
  /// Watches the 3-D view's mouse once the views are set up.
  vtkSmartPointer<oxaVolumeObserver> volumeObserver;
  std::optional<Importers> importers;
  std::optional<JawAnatomy> anatomy;
  std::optional<NerveCanals> nerves;
  std::optional<ScanAlignment> alignment;
  std::optional<PointPicking> pointPicking;
  std::optional<VolumeComparison> volumeComparison;
  std::optional<TemplateCheck> templateCheck;
  std::optional<Studies> studies;
  std::optional<ImplantPlanner> implants;
  std::optional<Exports> exports;
  std::optional<TemplateWorkflow> templateWorkflow;
  std::optional<Annotations> notes;
  std::optional<VolumeDesigner> volumeDesigner;
};

// Creates the struct first, with its optionals empty, then fills it while the document is still
// under construction. If a part throws here, the destructor does not run; the case folder callback
// is registered last, so none is left behind in that case.
CTarveluneDoc::CTarveluneDoc(UserPrompts& prompts)
    : m_prompts(prompts), m_parts(std::make_unique<Collaborators>()) {
  m_parts->commands.emplace(*this);
  m_parts->session.emplace(*this);
  m_parts->loading.emplace(*this);
  m_parts->display.emplace(*this);
  m_parts->workflow.emplace(*this);
  m_parts->storage.emplace(*this);
  m_parts->sliceViews.emplace(*this);
  m_parts->volumeRendering.emplace(*this);
  m_parts->caseDialogs.emplace(*this);
  m_parts->objects.emplace(*this);
  m_parts->selection.emplace(*this);
  // This only registers work for the Views stage. The observer pointer is still null here, and the
  // lambda captures the document rather than the pointer, so it looks the member up when the stage
  // runs.
  m_parts->loading->add(LoadStage::Views,
                        [this] { observeVolumeView(*this, m_parts->volumeObserver); });
  m_parts->importers.emplace(*this);
  m_parts->anatomy.emplace(*this);
  // The free add functions leave no member in the struct. They are handed the document alone, so
  // what they call at once must have been emplaced above their own line.
  addObjectCommands(*this);
  addObjectGuards(*this);
  addReferenceMarkerCommands(*this);
  addMeshImportCommands(*this);
  // The readers belong to the workflow, so this line cannot move above the workflow's emplace.
  addXFormReader(*this, m_parts->workflow->actionReaders());
  m_parts->nerves.emplace(*this);
  m_parts->alignment.emplace(*this);
  m_parts->pointPicking.emplace(*this);
  m_parts->volumeComparison.emplace(*this);
  m_parts->templateCheck.emplace(*this);
  m_parts->studies.emplace(*this);
  addDisplayCommands(*this);
  addStepScenes(*this);
  addImplantDeleteGuard(*this);
  addScreenshotCommand(*this);
  m_parts->implants.emplace(*this);
  addImplantCommands(*this);
  addImplantGuards(*this);
  // The constructor of Exports adds its commands to the router and a callback to the storage's
  // beforeEarlyOrder at once. Made before either of them, it would meet an empty optional and
  // throw.
  m_parts->exports.emplace(*this);
  m_parts->templateWorkflow.emplace(*this);
  m_parts->notes.emplace(*this);
  m_parts->volumeDesigner.emplace(*this);
  // Runs when loading signals its start, long after this constructor, so it may use any accessor.
  m_parts->loading->onStarted.add([this] {
    // The implant of the smallest universal tooth number becomes active, and the slices run
    // along its axis.
    if (const auto implants = objects().getImplantList(); !implants.empty()) {
      // Reached only with at least one implant, since front() on an empty list is undefined.
      // Without implants, the slice mode and the selection stay as they are.
      sliceViews().setSliceViewMode(kAlongObject);
      selection().activateImplant(implants.front(), true, false);
    }
    // Stands outside the condition, so the colours are checked for a case without implants too.
    colorCheckObjects(*this);
  });
  // File choosers open beside the case when their callers remember no folder of their own.
  prompts.setCaseFolder(this, [this] {
    // The path is read at each call, so a case saved elsewhere later gives its new folder. For
    // example, "/cases/a/plan.3dm" gives "/cases/a", and a case with no file gives an empty
    // string.
    const QString& file = session().getFilePath();
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
  });
}

// The body runs before the members are destroyed, so the callback, which reads the session, is
// withdrawn while the session still exists. The key is the same pointer that the constructor
// registered.
CTarveluneDoc::~CTarveluneDoc() { m_prompts.releaseCaseFolder(this); }

bool CTarveluneDoc::runGuiCommand(oxaGuiCommand command, int state, const ON_UUID& objectId,
                                  oxaGuiCommand relatedCommand) {
  // The fields are filled by position, so their order must match the router's record. This path
  // passes on neither a partner flag nor a text.
  return commands().run({command, state, objectId, relatedCommand});
}

bool CTarveluneDoc::executeCommand(oxaGuiCommand command, int state, const ON_UUID& objectId,
                                   oxaGuiCommand relatedCommand, bool mirrorToPartner,
                                   const QString& text) {
  return commands().execute({command, state, objectId, relatedCommand, mirrorToPartner, text});
}

RefreshQueue& CTarveluneDoc::ui() const { return m_parts->ui; }
AccountSettings& CTarveluneDoc::account() const { return m_parts->account; }
// value() throws std::bad_optional_access while the part is not yet made, so a wrong construction
// order shows up at once instead of as a stray reference. The same holds for the accessors below
// that use it.
CommandRouter& CTarveluneDoc::commands() const { return m_parts->commands.value(); }
CaseSession& CTarveluneDoc::session() const { return m_parts->session.value(); }
CaseLoading& CTarveluneDoc::loading() const { return m_parts->loading.value(); }
DisplayState& CTarveluneDoc::display() const { return m_parts->display.value(); }
Workflow& CTarveluneDoc::workflow() const { return m_parts->workflow.value(); }
CaseStorage& CTarveluneDoc::storage() const { return m_parts->storage.value(); }
SliceViews& CTarveluneDoc::sliceViews() const { return m_parts->sliceViews.value(); }
VolumeRendering& CTarveluneDoc::volumeRendering() const { return m_parts->volumeRendering.value(); }
CaseDialogs& CTarveluneDoc::caseDialogs() const { return m_parts->caseDialogs.value(); }
Annotations& CTarveluneDoc::notes() const { return m_parts->notes.value(); }
CaseObjects& CTarveluneDoc::objects() const { return m_parts->objects.value(); }
Selection& CTarveluneDoc::selection() const { return m_parts->selection.value(); }
Importers& CTarveluneDoc::importers() const { return m_parts->importers.value(); }
Exports& CTarveluneDoc::exports() const { return m_parts->exports.value(); }
JawAnatomy& CTarveluneDoc::anatomy() const { return m_parts->anatomy.value(); }
NerveCanals& CTarveluneDoc::nerves() const { return m_parts->nerves.value(); }
ScanAlignment& CTarveluneDoc::alignment() const { return m_parts->alignment.value(); }
PointPicking& CTarveluneDoc::pointPicking() const { return m_parts->pointPicking.value(); }
VolumeComparison& CTarveluneDoc::volumeComparison() const {
  return m_parts->volumeComparison.value();
}
VolumeDesigner& CTarveluneDoc::volumeDesigner() const { return m_parts->volumeDesigner.value(); }
TemplateCheck& CTarveluneDoc::templateCheck() const { return m_parts->templateCheck.value(); }
Studies& CTarveluneDoc::studies() const { return m_parts->studies.value(); }
ImplantPlanner& CTarveluneDoc::implants() const { return m_parts->implants.value(); }
TemplateWorkflow& CTarveluneDoc::templateWorkflow() const {
  return m_parts->templateWorkflow.value();
}

// Not a collaborator: the surroundings supply it, and orIdle puts an idle object in its place
// where none is entered. Callers such as Exports can therefore use these five services without a
// null check.
IApplicationServices& CTarveluneDoc::application() const {
  return orIdle(m_surroundings.application);
}
IWindowShell& CTarveluneDoc::window() const { return orIdle(m_surroundings.window); }
IStepBar& CTarveluneDoc::stepBar() const { return orIdle(m_surroundings.stepBar); }
IHelpPresenter& CTarveluneDoc::help() const { return orIdle(m_surroundings.help); }
IImplantChart& CTarveluneDoc::implantChart() const { return orIdle(m_surroundings.implantChart); }
