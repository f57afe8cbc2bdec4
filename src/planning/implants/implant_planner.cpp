/*
 * Looks after the implants of a planned case: finds them by tooth, gives them an article from the
 * dialog or the catalogue, stands new ones at the arch, shows them in the views, renumbers and
 * removes them. The constructor hooks the planner into loading, display and workflow, so part of
 * the code runs later as callbacks. Insertions end in insertImplantFromDescription or
 * insertImplantFromCatalogue, which check an article from the catalogue on a temporary implant and
 * look for bone before they touch the case. The raw implant pointers passed about here refer to
 * objects held by the session's model. Redrawing is requested through Refresh flags.
 */
#include "planning/implants/implant_planner.h"

#include <vtkPolyData.h>

#include <QCoreApplication>
#include <cmath>
#include <optional>
#include <sstream>

#include "anatomy/ridge/bone_ridge.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "catalogue/catalogue.h"
#include "catalogue/database/database.h"
#include "dialogs/implants/consistency_check.h"
#include "dialogs/implants/implant_dialog.h"
#include "implants/catalogue_abutment.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "implants/kits/kit_selection.h"
#include "implants/kits/size_classes.h"
#include "implants/scanbodies/scan_body_registry.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/application_services.h"
#include "planning/arch/arch_in_other_jaw.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/implants/implant_bone.h"
#include "planning/implants/undo_renumber.h"
#include "planning/objects/box_widget_callback.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/undo_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/abutment_spline.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"
#include "views/view.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/sleeve/abutment_widget.h"

namespace {

using enum oxaGuiCommand;

// The edition code under which the number of fixation pins is limited and the consistency question
// of the implants step is left out.
constexpr int kPinLimitEdition = 2;
// Given to an edited implant whose order code is "GD-PING", whatever kit the fitting before it
// chose.
constexpr int kGuidePinKit = 98;

// Lends its name as the translation context, so Message::tr finds the same entries as a translate
// call with the context "Message".
class Message {
  Q_DECLARE_TR_FUNCTIONS(Message)
};

std::string text(const QString& value) { return value.toStdString(); }

// May be null; completeFromCatalogue then reports the article as not completed.
db::IDatabase* catalogueDatabase() { return ImplantEnvironment::current().database(); }

// The texts of the article; the catalogue completes the rest.
void takeArticle(oxaImplant& implant, const ImplantSelection& selection) {
  implant.setCompany(text(selection.company));
  implant.setSeries(text(selection.series));
  implant.setSurfaceType(text(selection.surface));
  implant.setDiameterText(text(selection.diameter));
  implant.setLengthText(text(selection.length));
  // An empty order code in the selection leaves the implant's own one standing, so an edit without
  // a code does not erase it.
  if (!selection.orderCode.isEmpty()) implant.setOrderCode(text(selection.orderCode));
}

// False both without a database and when the catalogue cannot fill the implant; callers treat the
// two alike, as a refusal.
bool completeFromCatalogue(oxaImplant& implant) {
  const db::IDatabase* database = catalogueDatabase();
  return database && database->fillImplantFromCatalogue(implant, true, true);
}

// The reverse of takeArticle, with the abutment added. For a partner's implant the diameter field
// is overwritten: guide number 3 gives "3", which insertImplantFromDescription reads back as a
// number. A caller that needs the real diameter text must fetch it again, as
// insertImplantFromCatalogue does.
ImplantSelection selectionOf(const oxaImplant& implant) {
  ImplantSelection selection;
  selection.company = QString::fromStdString(implant.getCompany());
  selection.series = QString::fromStdString(implant.getSeries());
  selection.diameter = QString::fromStdString(implant.getDiameterText());
  // A partner's implant is chosen by its guide number.
  if (selection.company.contains("Faltrum"))
    selection.diameter = QString::number(implant.getGuideNumber());
  selection.length = QString::fromStdString(implant.getLengthText());
  selection.surface = QString::fromStdString(implant.getSurfaceType());
  selection.orderCode = QString::fromStdString(implant.getOrderCode());
  selection.abutmentOrderCode = QString::fromStdString(implant.getOrderCodeAbutment());
  selection.abutment = QString::fromStdString(implant.getAbutment());
  return selection;
}

// To the log, while logging is on.
void logImplantDescription(const ImplantSelection& s) {
  const std::pair<const char*, const QString*> fields[] = {
      {"Company:\t", &s.company},     {"Series:\t", &s.series},
      {"Diameter:\t", &s.diameter},   {"Length:\t", &s.length},
      {"OrderCode:\t", &s.orderCode}, {"OrderCodeAbutment:\t", &s.abutmentOrderCode},
      {"Surface:\t", &s.surface},     {"Abutment:\t", &s.abutment},
  };
  auto log = logfile::sstream();
  for (const auto& [label, value] : fields) log << label << value->toStdString() << '\n';
}

// The built-in article of an insertion without a model to copy.
ImplantSelection defaultSelection() {
  // There is no order code here, so insertImplantAtPosition goes on from this selection only once
  // the dialog has filled one in.
  return {.company = "Pif", .series = "Fenwa", .diameter = "5", .length = "13"};
}

// Leaves out types without a view and keeps a view once even if several types lead to it, so that
// callers do not handle it twice.
std::vector<CTarveluneView*> viewsOf(const SliceViews& views) {
  std::vector<CTarveluneView*> found;
  for (const ViewType type : {ViewType::Volume, ViewType::Coronal, ViewType::Axial,
                              ViewType::Sagittal, ViewType::Panorama}) {
    CTarveluneView* view = views.getViewByType(type);
    if (view && std::ranges::find(found, view) == found.end()) found.push_back(view);
  }
  return found;
}

}  // namespace

ImplantPlanner::ImplantPlanner(CTarveluneDoc& doc) : m_doc(doc) {
  doc.objects().subjects.implants = this;
  doc.anatomy().insertImplantAtTooth = [this](ToothPosition tooth, const Point3d& point) {
    insertImplantAtTooth(tooth, point);
  };
  selectImplant = [this](ImplantSelection& selection, const DialogRequest& request) {
    return runDialog(selection, request);
  };
  approveInconsistentImplants = [this] {
    // Collected at the time of the call, so the dialog judges the implants as they stand then.
    const std::vector<PlacedImplant> placed = placedImplants();
    // The value 2 selects universal numbers; a case without the setting counts as 1 and so does
    // not.
    const bool universal = m_doc.session().caseInt("DentalNotationScheme").value_or(1) == 2;
    return ImplantConsistencyCheck::showDialog(placed, universal, m_doc.window().widget());
  };

  m_doc.loading().onServicesReady.add([this] {
    ImplantEnvironment* environment = m_doc.application().implantEnvironment();
    if (!environment) return;
    // Set only once the services are ready, as the environment may not exist when the planner is
    // constructed. The destructor takes it back.
    environment->observer = this;
    // Null tells the environment that no abutment surface is shown for this implant. The mesh
    // returned still belongs to the surface object.
    environment->abutmentMeshOf = [this](const oxaImplant& implant) -> vtkPolyData* {
      const oxaPolyData* shown = m_catalogueAbutments.findAnchorPolyDataOf(implant);
      return shown ? shown->getMesh() : nullptr;
    };
  });
  // An implant without a mesh gets no widgets here, because showInViews returns at once, but its
  // scan body is still updated.
  m_doc.loading().add(LoadStage::Implants, [this] {
    for (oxaImplant* implant : getImplants()) {
      showInViews(*implant);
      implant->updateScanBody(true);
    }
  });
  m_doc.display().onApply(&CaseOptions::m_bShowScanBody,
                          [this](bool on) { m_catalogueAbutments.setShowScanBodies(on); });
  Workflow& workflow = m_doc.workflow();
  workflow.rulesOf(Implants).hasContent = [this] { return !getImplants().empty(); };
  workflow.rulesOf(Implants).askInstead = [this]() -> std::optional<bool> {
    // The partner's edition mixes its pins and guides by design and is not asked.
    if (m_doc.account().edition.code() == kPinLimitEdition || areImplantsConsistent())
      return std::nullopt;
    // Called through the member, not the dialog itself, so a function that replaced it later is
    // used here too. The answer is the user's; the empty value above means that there was nothing
    // to ask.
    return approveInconsistentImplants();
  };
  addOutsideBoneWarnings(m_doc);
  // The arch's approval judges it by where the rows of teeth part, as the chart's implants are
  // placed.
  workflow.rulesOf(Occlusion).warnings.add([this](QStringList& warnings) {
    const bool upper = m_doc.session().isUpperJaw();
    switch (archJaw(m_doc, m_rows.now())) {
      case ArchJaw::Other:
        warnings << archInTheOtherJawText(upper);
        break;
      case ArchJaw::CannotTell:
        warnings << archJawUntoldText(upper);
        break;
      case ArchJaw::Own:
        break;
    }
  });
  workflow.rulesOf(ExportSurgicalPlan).warnings.add([this](QStringList& warnings) {
    if (!getImplants().empty()) return;
    warnings << QCoreApplication::translate(
        "Message",
        "This version has no implants: the plan would list none, and printing it locks the "
        "version.");
  });
}

ImplantPlanner::~ImplantPlanner() {
  // Cleared only while it still points here: if another planner has registered itself in the
  // meantime, its entry must stay. The same holds for the observer below. Without this, both would
  // keep a pointer to a destroyed planner.
  if (m_doc.objects().subjects.implants == this) m_doc.objects().subjects.implants = nullptr;
  ImplantEnvironment* environment = m_doc.application().implantEnvironment();
  if (environment && environment->observer == this) environment->observer = nullptr;
}

// --- Finding ---

std::vector<oxaImplant*> ImplantPlanner::getImplants() const {
  // The leading :: is needed, as the member of the same name hides the free function inside the
  // class.
  return ::getImplants(m_doc.session().model(), Scope::CurrentVersion);
}

std::vector<PlacedImplant> ImplantPlanner::placedImplants() const {
  std::vector<PlacedImplant> placed;
  for (const oxaImplant* implant : getImplants()) {
    placed.push_back({.quadrant = implant->quadrant,
                      .tooth = implant->position,
                      .company = QString::fromStdString(implant->getCompany()),
                      .series = QString::fromStdString(implant->getSeries()),
                      .diameter = QString::fromStdString(implant->getDiameterText()),
                      .length = QString::fromStdString(implant->getLengthText()),
                      .locked = m_doc.objects().isPositionLocked(&implant->mesh),
                      .fixationPin = implant->isFixationPinOrMini()});
  }
  return placed;
}

oxaImplant* ImplantPlanner::findImplantByPosition(int quadrant, int position) const {
  return findImplantByNumbers(m_doc.session().model(), quadrant, position);
}

int ImplantPlanner::countImplants(int* pins) const {
  // The conditional below yields one of these two variables itself, not a copy, so the increment
  // lands in the right counter. Two implants and three pins return 2 and write 3 to pins.
  int implants = 0;
  int fixationPins = 0;
  for (const oxaImplant* implant : getImplants())
    ++(implant->isFixationPinOrMini() ? fixationPins : implants);
  if (pins) *pins = fixationPins;
  return implants;
}

int ImplantPlanner::getFixationIndex(const oxaImplant& implant) const {
  // Chooses the test that the loop applies to each implant, so pins and screws are counted apart.
  // In the order pin, screw, implant, pin, the last pin gets 2 and the screw 1.
  const auto kind = implant.isPifFixationPin()         ? &oxaImplant::isPifFixationPin
                    : implant.isFaltrumFixationScrew() ? &oxaImplant::isFaltrumFixationScrew
                                                       : nullptr;
  if (!kind) return 0;
  int index = 0;
  for (const oxaImplant* each : getImplants()) {
    if ((each->*kind)()) ++index;
    if (each == &implant) return index;
  }
  // Reached when the implant is not among those of the current version.
  return 0;
}

bool ImplantPlanner::canInsertFixationPin(bool silent) const {
  if (m_doc.account().edition.code() != kPinLimitEdition) return true;
  // With the limit of 3, a third pin is allowed while two stand and a fourth is refused. Only the
  // kind that isPifFixationPin reports counts towards it; other pins and screws do not.
  const int maximum = m_doc.account().getSetting("use6Pin") == "1" ? 6 : 3;
  const auto pins = std::ranges::count_if(getImplants(), &oxaImplant::isPifFixationPin);
  if (pins < maximum) return true;
  if (!silent) {
    m_doc.prompts().show(
        {.text = Message::tr("Fixation pin insertion is forbidden, the maximun number (%1) of "
                             "fixation pins has been reached.")
                     .arg(maximum),
         .title = Message::tr("Too many fixation pins"),
         .buttons = QMessageBox::Yes});
  }
  return false;
}

oxaImplant& ImplantPlanner::getOrCreateImplant(int quadrant, int position) {
  if (oxaImplant* found = findImplantByPosition(quadrant, position)) return *found;
  // The local pointer ends with this function, so the reference returned relies on the model
  // keeping its share of the implant.
  const auto implant = std::make_shared<oxaImplant>(quadrant, position);
  getOxaUserData(&implant->mesh, "vtkPolyData");
  m_doc.session().model().addObject(implant, false, "oxaImplant");
  return *implant;
}

bool ImplantPlanner::mayChangeVersion() const {
  const CaseSession& session = m_doc.session();
  return session.isEditable() && !session.isVersionLocked();
}

// Stricter than mayChangeVersion: a locked position also forbids changing the article, not just
// moving the implant.
bool ImplantPlanner::mayEdit(const oxaImplant& implant) const {
  return mayChangeVersion() && !m_doc.objects().isPositionLocked(&implant.mesh);
}

// --- Inserting ---

bool ImplantPlanner::runDialog(ImplantSelection& selection, const DialogRequest& request) {
  const Catalogue* catalogue = m_doc.application().catalogue();
  // Without a catalogue the result is the same as when the user cancels, so callers need no case
  // of their own.
  if (!catalogue) return false;
  ImplantDlg::Options options;
  options.choice.edition = m_doc.account().edition;
  options.choice.kit = request.kit;
  return ImplantDlg::selectImplant(m_doc.window().widget(), selection, *catalogue, m_doc.prompts(),
                                   std::move(options));
}

oxaImplant* ImplantPlanner::insertImplantAtPosition(int quadrant, int position, bool atPosition,
                                                    bool skipDialog, const Point3d* at,
                                                    Standing standing) {
  // With atPosition unset, the tooth passed in matters only if no implant is active; otherwise the
  // active one is edited where it stands.
  oxaImplant* target =
      atPosition ? findImplantByPosition(quadrant, position) : m_doc.selection().getActiveImplant();
  // Comes before the checks, so the implants step is entered even if the insertion is then refused
  // or cancelled.
  m_doc.workflow().setGuiCommand(Implants);
  if (target && !mayEdit(*target)) return target;
  if (!target && !mayChangeVersion()) return nullptr;

  ImplantSelection selection = target ? selectionOf(*target) : defaultSelection();
  logImplantDescription(selection);
  // skipDialog only has effect for an existing implant; a new one has to go through the dialog.
  if (!target || !skipDialog) {
    const DialogRequest request{
        .partnerEdition = m_doc.account().edition.code() == kPinLimitEdition,
        .noMorePins = !canInsertFixationPin(true),
        .kit = target ? target->getSurgicalKitEnum() : 0};
    if (!selectImplant(selection, request)) return target;
  }
  // Stops the built-in default, or an old article without a code, from going on when the dialog
  // has not supplied one.
  if (selection.orderCode.isEmpty()) return target;

  // An edited active implant may stand at another tooth than the one passed in. Its own numbers
  // are used, so that the call below finds this implant and does not make a second one.
  const int toQuadrant = target ? target->quadrant : quadrant;
  const int toPosition = target ? target->position : position;
  oxaImplant* result =
      insertImplantFromDescription(toQuadrant, toPosition, selection, standing, at);
  if (!result) {
    m_doc.ui().request(Refresh::BottomToolbar);
    return target;
  }
  if (result == target) {
    // Fitting may switch the kit although the new article still has a sleeve for the former one.
    // With kit 48 before and 50 after, 48 is put back if hasSleeveForKit(48) holds. Kit 0 means
    // that there is none to restore.
    const int kit = target->getSurgicalKitEnum();
    fitSurgicalKitToImplant(*target);
    if (kit != 0 && target->getSurgicalKitEnum() != kit && target->hasSleeveForKit(kit))
      target->setSurgicalKit(kit);
    // Must follow the restoring above, which could otherwise replace this kit again.
    if (target->getOrderCode() == "GD-PING") target->setSurgicalKit(kGuidePinKit);
  }
  refreshInViews(*result);
  m_doc.ui().request(Refresh::BottomToolbar | Refresh::MiddleToolbars | Refresh::TeethList |
                     Refresh::RenderAll);
  return result;
}

// Works in two parts: everything that can refuse comes first and leaves the case alone, then the
// implant is fetched or made and changed. A new reason to refuse belongs before
// getOrCreateImplant, or a refusal would leave a half-finished implant behind.
oxaImplant* ImplantPlanner::insertImplantFromDescription(int quadrant, int position,
                                                         const ImplantSelection& selection,
                                                         Standing standing, const Point3d* at) {
  const bool pinsAvailable = canInsertFixationPin(true);
  oxaImplant* existing = findImplantByPosition(quadrant, position);
  if (existing ? !mayEdit(*existing) : !mayChangeVersion()) return nullptr;
  const bool partnerImplant = selection.company.contains("Faltrum");

  // The caller's point wins over the tooth's place on the arch; with neither, the default point is
  // used.
  const Point3d point = at ? *at : getToothPointOnSpline(quadrant, position).value_or(Point3d());
  std::optional<RidgeSite> site;
  if (!partnerImplant) {
    // Asked of a candidate first: a refusal must leave the implant at the tooth as it was.
    oxaImplant candidate(quadrant, position);
    takeArticle(candidate, selection);
    if (!completeFromCatalogue(candidate)) return nullptr;
    // Changing one pin into another adds none. With the limit of 3 reached, an existing pin may
    // still get another pin's article, but an ordinary implant may not become a pin.
    const bool addsPin =
        candidate.isPifFixationPin() && !(existing && existing->isPifFixationPin());
    if (!pinsAvailable && addsPin) {
      // Called again only to show the message; the refusal itself was decided silently above.
      canInsertFixationPin(false);
      return nullptr;
    }
    // An existing implant keeps its place, so bone is looked for only below a new one. With the
    // other standings the site stays empty and standNewImplant works from the point.
    if (!existing && standing == Standing::InBone) {
      site = siteForNewImplant(candidate, point);
      if (!site) return nullptr;
    }
  }

  oxaImplant& implant = existing ? *existing : getOrCreateImplant(quadrant, position);
  takeArticle(implant, selection);
  // A kit that still has a sleeve for the new article is kept; only one that no longer fits is
  // chosen afresh.
  if (existing && !implant.hasSleeveForKit(implant.getSurgicalKitEnum()))
    selectSurgicalKit(implant);
  const std::string abutmentCode = text(selection.abutmentOrderCode);
  implant.setOrderCodeAbutment(abutmentCode);
  implant.setAbutment(text(selection.abutment));

  if (!partnerImplant) {
    // The candidate has already shown that the catalogue holds this article, so the result is not
    // checked again.
    completeFromCatalogue(implant);
    if (!existing) {
      selectSurgicalKit(implant);
      if (m_doc.display().setMoveImplantsAllowed(true)) {
        if (oxaPolyData* active = m_doc.selection().getExplicitlyActiveObject())
          m_doc.selection().updateObjectMoveHandles(active, true);
      }
      // Comes after the catalogue and the kit have been applied, so the implant is stood with its
      // final article.
      standNewImplant(implant, site, point, standing);
    }
    implant.updateScanBody(true);
    m_doc.session().SetModifiedFlag(true);
    return &implant;
  }

  // The partner's implants come with numbered guides and are not in the catalogue.
  // The diameter field carries the guide number, as a leading integer.
  const int guide = std::atoi(selection.diameter.toLatin1().constData());
  // takeArticle has just written the guide number as the diameter text. For a selection with
  // diameter "3", the text was "3" until here; now it becomes the diameter that belongs to the
  // series, and 3 goes on to the sleeve distance below.
  std::ostringstream diameter;
  diameter << sizeClassToDiameter(selection.series);
  implant.setDiameterText(diameter.str());
  implant.setSurgicalKit(selection.series.contains("S (") || selection.series.contains("S T") ? 50
                                                                                              : 48);
  implant.setImplantDrillDiameter({});
  setFaltrumDrillDiameter(implant);
  // Text without a leading number reads as 0 and, like any value outside 1 to 4, leaves the sleeve
  // distance as it was.
  if (guide >= 1 && guide <= 4) implant.setDistSleeve(guide);
  selectSurgicalKit(implant);
  implant.updatePilotDrills();
  // On this path no bone is searched and standing is not consulted: a new implant goes to the
  // point itself.
  if (!existing) placeImplantAtPoint(implant, point, true);
  refreshInViews(implant);
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::MiddleToolbars | Refresh::RenderSlices);
  return &implant;
}

oxaImplant* ImplantPlanner::insertImplantFromCatalogue(const oxaImplant* source, int quadrant,
                                                       int position, const Point3d& point,
                                                       Standing standing) {
  ImplantSelection selection = source ? selectionOf(*source) : defaultSelection();
  // Undoes the guide number that selectionOf puts here for a partner's implant. This method writes
  // the text straight into the new implant and does not decode a guide from it.
  if (source) selection.diameter = QString::fromStdString(source->getDiameterText());
  // The candidate is thus looked up by its texts alone, without the source's order code.
  selection.orderCode.clear();
  oxaImplant* existing = findImplantByPosition(quadrant, position);
  if (existing ? !mayEdit(*existing) : !mayChangeVersion()) return nullptr;

  oxaImplant candidate(quadrant, position);
  takeArticle(candidate, selection);
  const bool known = completeFromCatalogue(candidate);
  // The partner's implants may be missing from the catalogue and go on without it; any other
  // unknown article ends here, with the case unchanged.
  if (!known && selection.company != "Faltrum") return nullptr;
  std::optional<RidgeSite> site;
  if (!existing && standing == Standing::InBone) {
    site = siteForNewImplant(candidate, point);
    if (!site) return nullptr;
  }

  oxaImplant& implant = existing ? *existing : getOrCreateImplant(quadrant, position);
  takeArticle(implant, selection);
  if (source) {
    implant.setOrderCodeAbutment(source->getOrderCodeAbutment());
    implant.setAbutment(source->getAbutment());
  }
  if (known) {
    completeFromCatalogue(implant);
  } else {
    // Nothing was filled in from the catalogue, so the sleeve distance comes from the source, and
    // the pilot drills are updated after it.
    implant.setDistSleeve(source ? source->getDistSleeve() : implant.getDistSleeve());
    implant.updatePilotDrills();
  }
  // Unlike in insertImplantAtPosition, the step changes only after every refusal has been passed.
  m_doc.workflow().setGuiCommand(Implants);
  selectSurgicalKit(implant);
  if (existing) {
    refreshInViews(implant);
  } else {
    standNewImplant(implant, site, point, standing);
  }
  m_doc.session().SetModifiedFlag(true);
  return &implant;
}

int ImplantPlanner::updateAllImplants() {
  oxaDentalNotationWidget* chart = m_doc.anatomy().getDentalNotationWidget();
  if (!chart) return 0;
  // Gathered before anything is inserted, so that the user is not asked for an article when no
  // marked tooth is free, and the chart's marks are not walked while implants are being made.
  std::vector<std::pair<ToothPosition, Point3d>> free;
  for (const auto& marked : chart->markedTeeth()) {
    if (!findImplantByPosition(marked.first.quadrant, marked.first.position))
      free.push_back(marked);
  }
  if (free.empty()) return 0;
  // The article of the active implant, or else the one that the user chooses once for all.
  const oxaImplant* model = m_doc.selection().getActiveImplant();
  ImplantSelection selection = model ? selectionOf(*model) : defaultSelection();
  if (!model && !selectImplant(selection, {.noMorePins = !canInsertFixationPin(true)})) return 0;
  int made = 0;
  oxaImplant* last = nullptr;
  // A refusal at one tooth does not stop the others. With four teeth marked, one of them occupied
  // and one without bone, two implants are made and 2 is returned.
  for (const auto& [tooth, point] : free) {
    oxaImplant* implant = insertImplantFromDescription(tooth.quadrant, tooth.position, selection,
                                                       Standing::InBone, &point);
    if (!implant) continue;
    last = implant;
    ++made;
  }
  if (made) {
    // As after a click on one tooth: the new implant is the one that the user goes on with.
    m_doc.selection().activateImplant(last, true, false);
    chart->updateTeeth();
    m_doc.ui().request(Refresh::MiddleToolbars | Refresh::BottomToolbar | Refresh::TeethList |
                       Refresh::RenderAll);
  }
  return made;
}

bool ImplantPlanner::deleteImplantAtPosition(int quadrant, int position) {
  oxaImplant* implant = findImplantByPosition(quadrant, position);
  if (!implant) return false;
  // The removal below tells a partner.
  if (CTarveluneView* volume = m_doc.sliceViews().getVolumeView()) {
    // The label's key joins both numbers: quadrant 3, position 6 clears "ipl:36". It has to match
    // the key under which the label was set.
    volume->setTextLabel({}, "ipl:" + std::to_string(quadrant) + std::to_string(position), {});
  }
  // The parts are found through the implant, so they go first, while it is still in the case.
  m_catalogueAbutments.removeObjectsOf(*implant);
  ONX_Model_Object record;
  m_doc.objects().removeObjectById(record, implant->ModelObjectId());
  if (oxaDentalNotationWidget* chart = m_doc.anatomy().getDentalNotationWidget())
    chart->updateTeeth();
  m_doc.ui().request(Refresh::TeethList | Refresh::MiddleToolbars | Refresh::BottomToolbar);
  return true;
}

// Only checks and hands over: the numbers are changed by the undo command, not here. The tooth
// must be free beforehand, since a tooth holds one implant at most.
bool ImplantPlanner::renumberImplant(oxaImplant& implant, int quadrant, int position) {
  if (!mayEdit(implant) || (implant.quadrant == quadrant && implant.position == position))
    return false;
  const oxaImplant* there = findImplantByPosition(quadrant, position);
  if (there && there != &implant) return false;
  // On the stack of the deletions and insertions of the step: undone in turn with them, the
  // implant leaves a tooth before an undone deletion brings its former implant back there.
  m_doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoRenumberImplant>(m_doc, implant, quadrant, position));
  return true;
}

// --- Views ---

void ImplantPlanner::showInViews(oxaImplant& implant) {
  if (!implant.mesh.getMesh()) return;
  MeshDisplay& display = buildPipeline(implant.mesh);
  const CaseOptions& options = m_doc.session().options();
  for (CTarveluneView* view : viewsOf(m_doc.sliceViews())) {
    // Looked up first, so that calling this again for the same implant adds no second widget or
    // callback; it then only switches the existing one on or off.
    oxaBoxWidget* widget = display.widgets().findBoxWidget(*view);
    if (!widget) {
      widget = &display.widgets().addWidget(*view, m_doc.selection().widgetHost());
      attachBoxWidgetCallback(m_doc, *widget);
      oxaAbutmentWidget::attach(*widget, implant, m_doc.selection().widgetHost());
    }
    widget->SetEnabled(options.m_bShowImplants);
  }
  // Its abutment's turn against the arch is known before it first moves.
  if ((implant.quadrant >= 3) == m_doc.session().isLowerJaw())
    updateAbutmentSplineRelation(m_doc, &implant);
  // An implant inserted with a catalogue abutment gets its surface; a reopened one has it already,
  // and puts it back on itself where a case kept it elsewhere.
  if (!catalogueAbutmentCode(implant).empty() &&
      !m_catalogueAbutments.findAnchorPolyDataOf(implant) &&
      m_doc.session().model().findObjectByUuid(implant.ModelObjectId())) {
    // Built only for an implant that has an abutment code, has no surface yet and is already in
    // the model; this keeps repeated calls from building a second surface.
    m_catalogueAbutments.buildAbutment(&implant);
  }
  // After the building above, so that a surface made just now is placed as well.
  m_catalogueAbutments.placeAtImplant(implant);
  m_doc.ui().request(Refresh::RenderAll);
}

void ImplantPlanner::refreshInViews(oxaImplant& implant) {
  // Without a display there are no widgets to refresh, so the implant is shown in full instead.
  // Callers may therefore use this for new and existing implants alike.
  if (!MeshDisplay::of(&implant.mesh)) return showInViews(implant);
  m_doc.selection().refreshObjectBoxWidgets(&implant.mesh);
  m_doc.ui().request(Refresh::RenderAll);
}

bool ImplantPlanner::areImplantsConsistent() const {
  return ImplantConsistencyCheck::checkImplants(placedImplants());
}
