/*
 * Finds the case's objects by name, kind or id on each call rather than keeping pointers to them,
 * so a look-up follows the current jaw and the model's present content. Locks are integer
 * attributes on the objects themselves, and the bulk lock calls go through one helper that also
 * switches the move handles. Removal and restoring run in a fixed order: displays and dependants
 * are dropped while the object is still in the model, and the hooks run once the model has
 * changed. The constructor ties this to slice clicks, case loading and version changes.
 */
#include "planning/objects/case_objects.h"

#include <vtkPolyData.h>

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <memory>

#include "casefile/document/document.h"
#include "casefile/objects/digital_waxup.h"
#include "casefile/objects/note.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "kernel/base/log.h"
#include "planning/account_settings.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/idle_subjects.h"
#include "planning/objects/surface_palette.h"
#include "planning/refresh_queue.h"
#include "planning/remote_mirror.h"
#include "planning/selection/selection.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "support/prompts/user_prompts.h"
#include "widgets/objects/mesh_display.h"

namespace {

// Two separate attributes: an object can carry either, both or none. Saved cases hold these keys,
// so changing the text would make existing locks unreadable.
constexpr const char* kLockPosition = "LockPosition";
constexpr const char* kLocked = "Locked";

QString nameOf(const ON_Object* object) { return getObjectUserDataNameW(object); }

// Matches anywhere in the name, not just at its start, and is case-sensitive.
bool isReductionSurfaceName(const QString& name) { return name.contains("red.surf-"); }

}  // namespace

// The handlers capture `this`, so they may run only while this object lives.
CaseObjects::CaseObjects(CTarveluneDoc& doc) : m_doc(doc) {
  // With Shift, a click in a slice puts the active safety pin or brick there.
  m_doc.sliceViews().onSliceClicked.add([this](CTarveluneView&, const Point3d& point) {
    oxaPolyData* active = m_doc.selection().getActiveObject();
    if (!isReferenceObject(m_doc.session(), active) || !m_doc.window().isKeyHeld(Qt::Key_Shift))
      return;
    // The labels are redrawn only after a move that took place; a locked object leaves them as
    // they are.
    if (moveObjectToPickedPoint(active, point)) m_doc.ui().request(Refresh::ObjectLabels);
  });
  m_doc.loading().add(LoadStage::Start, [this] { removeScanAbutments(); });
  // Shows the surfaces without resetting the cameras.
  m_doc.loading().add(LoadStage::Surfaces, [this] { enableAllObjects(true, false); });
  // The surfaces of the version left leave the views; those of the next come with its set-up.
  m_doc.storage().versions().beforeVersionLeft.add([this] {
    // The active object is let go first, while its widgets still exist; after that the displays
    // are taken down.
    m_doc.selection().deactivate();
    for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion))
      removeWidgets(*object);
  });
  // Here the displays of every version go, not just the current one's as when a version is left.
  m_doc.session().onRemoveFromViews.add([this] {
    const oxaDocument& model = m_doc.session().model();
    for (oxaPolyData* object : model.getPolyDataList(Scope::AllVersions)) removeWidgets(*object);
    // An implant's body is a member of the implant, so it is reached through its owner.
    for (oxaImplant* implant : model.objectsOf<oxaImplant>(Scope::AllVersions))
      removeWidgets(implant->mesh);
  });
}

bool setObjectUserString(ON_Object* object, const QString& value, const QString& key) {
  return object && setAttribute(object, value, AttributeKey(key));
}

// --- Look-ups ---

oxaPolyData* CaseObjects::getModel() const {
  // The name is built from the current jaw, so the same call finds another object once the jaw
  // changes, and a renamed model is not found.
  return m_doc.session().model().findObjectByName(getModelObjectName(m_doc.session().currentJaw()));
}

oxaPolyData* CaseObjects::getWaxup() const {
  return m_doc.session().model().findObjectByName(getWaxupObjectName(m_doc.session().currentJaw()));
}

// The brick's name depends on the account's edition as well as on the jaw.
oxaPolyData* CaseObjects::getLegoBrick(int jaw) const {
  return m_doc.session().model().findObjectByName(getLegoObjectName(jaw, m_doc.account().edition));
}

oxaPolyData* CaseObjects::getStentSurface() const {
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (isStent(m_doc.session(), object)) return object;
  return nullptr;
}

oxaPolyData* CaseObjects::getActiveUserDefinedMesh() const {
  for (oxaPolyData* object : m_doc.session().model().getUserDefinedStlObjects())
    if (oxaDocument::isActiveObject(object)) return object;
  return nullptr;
}

// Gives a reference even when no subject is set, so callers need no null test.
IObjectImplants& CaseObjects::implants() const { return orIdle(subjects.implants); }

IObjectTemplate& CaseObjects::templateDesign() const { return orIdle(subjects.templateDesign); }

oxaPolyData* CaseObjects::getTemplateSurface() const {
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (isTemplate(m_doc.session(), object)) return object;
  return nullptr;
}

oxaPolyData* CaseObjects::getEditionReferenceObject() const {
  return findEditionReference(m_doc.session().model());
}

oxaPolyData* CaseObjects::getCheckSurface() const {
  std::vector<oxaPolyData*> found;
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (isCheckSurface(object)) found.push_back(object);
  // Two check surfaces are as useless as none here, since nothing tells which one is meant.
  if (found.size() != 1 || !getLegoBrick(m_doc.session().currentJaw())) return nullptr;
  return found.front();
}

oxaPolyData* CaseObjects::getReductionSurface(bool quiet) const {
  oxaPolyData* candidate = nullptr;
  // The loop goes on after the first match, because only a second one shows that the choice is
  // ambiguous. With "red.surf-1" and "red.surf-2" present the result is null.
  for (oxaPolyData* object : m_doc.session().model().getUserDefinedStlObjects()) {
    if (!isReductionSurfaceName(nameOf(object))) continue;
    if (candidate) {
      if (!quiet)
        m_doc.prompts().infoSlot("More than one reduction surface found. Can not continue", {},
                                 true);
      return nullptr;
    }
    candidate = object;
  }
  return candidate;
}

bool CaseObjects::getReferenceObjects(std::vector<oxaPolyData*>& list) const {
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (isReferenceObject(m_doc.session(), object)) list.push_back(object);
  return !list.empty();
}

std::vector<oxaImplant*> CaseObjects::getImplantList() const {
  return getImplants(m_doc.session().model(), Scope::CurrentVersion);
}

std::vector<oxaImplant*> CaseObjects::getJawImplantList() const {
  std::vector<oxaImplant*> implants = getImplantList();
  // A case whose jaw was never chosen has no other jaw to leave out.
  const int jaw = m_doc.session().currentJaw();
  if (jaw != kLowerJaw && jaw != kUpperJaw) return implants;
  const bool lower = jaw == kLowerJaw;
  // Works on the copied list, so the case keeps its implants. For the lower jaw, implants of
  // quadrants 1, 3 and 0 leave 3 and 0: only 1 and 2 belong to the upper jaw.
  std::erase_if(implants, [lower](const oxaImplant* implant) {
    const int quadrant = implant->quadrant;
    return lower ? quadrant == 1 || quadrant == 2 : quadrant == 3 || quadrant == 4;
  });
  return implants;
}

oxaImplant* CaseObjects::findModelObject(const oxaPolyData* surface) const {
  return findImplantOfBody(m_doc.session().model(), surface);
}

oxaImplant* CaseObjects::findImplantOfGeometry(const oxaPolyData* surface) const {
  if (!surface) return nullptr;
  // Compares ids rather than addresses, and searches every version, so a body from a version that
  // is not current is found too.
  for (oxaImplant* implant : m_doc.session().model().objectsOf<oxaImplant>(Scope::AllVersions))
    if (implant->mesh.ModelObjectId() == surface->ModelObjectId()) return implant;
  return nullptr;
}

oxaImplant* CaseObjects::findImplantAtToothPosition(int quadrant, int position) const {
  return findImplantByNumbers(m_doc.session().model(), quadrant, position);
}

// --- Locks ---

bool CaseObjects::setPositionLocked(ON_Object* object, bool lock) {
  if (!object) return false;
  // Unlocking writes 0 rather than removing the attribute.
  setIntAttribute(object, lock ? 1 : 0, kLockPosition);
  m_doc.session().SetModifiedFlag(true);
  return true;
}

bool CaseObjects::setObjectLocked(ON_Object* object, bool lock) {
  if (!object) return false;
  setIntAttribute(object, lock ? 1 : 0, kLocked);
  m_doc.session().SetModifiedFlag(true);
  return true;
}

bool CaseObjects::isPositionLocked(const ON_Object* object) const {
  // An object without the attribute counts as unlocked.
  return intAttributeOr(object, kLockPosition, 0) == 1;
}

bool CaseObjects::isObjectLocked(const ON_Object* object) const {
  int locked = 0;
  // A "Locked" attribute that is present decides alone, even when it is 0. With "Locked" at 0 on
  // an implant and "LockPosition" at 1 on its body, the answer is false; the body is asked only
  // when the implant has no such attribute.
  if (getIntAttribute(object, locked, kLocked)) return locked == 1;
  // An implant keeps its lock on its body.
  const auto* implant = oxaImplant::Cast(object);
  return implant && intAttributeOr(&implant->mesh, kLockPosition, 0) == 1;
}

bool CaseObjects::setJawBrickLocked(bool lock, int jaw) {
  oxaPolyData* brick = getLegoBrick(jaw == 2 ? m_doc.session().currentJaw() : jaw);
  return brick && setPositionLocked(brick, lock);
}

bool CaseObjects::isJawBrickLocked(int jaw, bool* brickExists) const {
  const oxaPolyData* brick = getLegoBrick(jaw == 2 ? m_doc.session().currentJaw() : jaw);
  if (brickExists) *brickExists = brick != nullptr;
  return isPositionLocked(brick);
}

// Objects already in the wanted state are skipped, so the count tells real changes: locking three
// bodies of which one is locked returns 2.
int CaseObjects::lockAll(const std::vector<oxaPolyData*>& objects, bool lock) {
  int changed = 0;
  for (oxaPolyData* object : objects) {
    if (isPositionLocked(object) == lock) continue;
    setPositionLocked(object, lock);
    // The handles show whether the object can be moved, so they must change along with the
    // attribute.
    m_doc.selection().updateObjectMoveHandles(object, !lock);
    ++changed;
  }
  return changed;
}

bool CaseObjects::setDigitalWaxupLocked(bool lock) {
  oxaDocument& model = m_doc.session().model();
  const std::vector<int> records =
      model.findObjectIndicesByName("DigitalWaxup", Scope::CurrentVersion);
  ON_Object* waxup = nullptr;
  for (const int index : records) {
    // When several records pass the test, the last one is taken.
    ON_Object* object = model.m_object_table[index].m_object.get();
    // The teeth are surfaces; the wax-up itself is not.
    if (object && !oxaPolyData::Cast(object)) waxup = object;
  }
  // The teeth are handled before the test for the wax-up, so they get their lock even when the
  // result is false.
  for (oxaPolyData* tooth : model.getPolyDataList(Scope::CurrentVersion)) {
    if (isDigitalWaxup(tooth)) setIntAttribute(tooth, lock ? 1 : 0, kLockPosition);
  }
  if (!waxup) return false;
  setObjectLocked(waxup, lock);
  return true;
}

int CaseObjects::lockAllImplants(bool lock) {
  std::vector<oxaPolyData*> bodies;
  for (oxaImplant* implant : m_doc.session().model().objectsOf<oxaImplant>(Scope::CurrentVersion))
    bodies.push_back(&implant->mesh);
  return lockAll(bodies, lock);
}

int CaseObjects::lockAllReferenceMarkers(bool lock) {
  return lockAll(m_doc.session().model().getReferenceMarkers(Scope::CurrentVersion), lock);
}

int CaseObjects::lockAllUserMeshes(bool lock) {
  return lockAll(m_doc.session().model().getUserDefinedStlObjects(), lock);
}

bool CaseObjects::areAllReferenceMarkersLocked(int* unlockedBeyondFirst) const {
  int unlocked = 0;
  for (const oxaPolyData* marker :
       m_doc.session().model().getReferenceMarkers(Scope::CurrentVersion))
    if (!isPositionLocked(marker)) ++unlocked;
  // With three unlocked markers this gives 2, with one it gives 0. A count of 0 therefore does not
  // mean that all are locked; the return value tells that.
  if (unlockedBeyondFirst) *unlockedBeyondFirst = std::max(unlocked - 1, 0);
  return unlocked == 0;
}

// --- Colours ---

QColor CaseObjects::getDefaultSurfaceColor(const QString& name) const {
  const oxaDocument& model = m_doc.session().model();
  // Must stay ahead of the shorter prefix below, which would match these names too.
  if (name.startsWith("VCSurface-A")) return kVCSurfaceAColor;
  if (name.startsWith("VCSurface")) {
    const auto count = model.collectNumberedMeshes("VCSurface", true).size();
    // The number of such surfaces already in the case picks the colour, and the modulo starts
    // again at the first one when the list is used up.
    return kVCSurfaceColors[count % kVCSurfaceColors.size()];
  }
  // The table refers to the members, so it gives the colours as last set. It must not outlive this
  // call.
  const struct {
    const char* name;
    const QString& color;
  } jawColors[] = {{"CommonUJ", m_colorModelUJ},
                   {"CommonLJ", m_colorModelLJ},
                   {"WaxupUJ", m_colorWaxupUJ},
                   {"WaxupLJ", m_colorWaxupLJ}};
  for (const auto& [jawName, color] : jawColors) {
    if (name != jawName) continue;
    if (name == "CommonLJ")
      logfile::diagnostics() << "setting CommonLJ color from string=" << color.toStdString()
                             << '\n';
    return QColor(color);
  }
  // Nineteen colours are used in turn: with 18 user meshes in the case the index is 18, with 19 it
  // is 0 again. The palette must hold at least 19 entries.
  return kUserMeshPalette[model.countUserDefinedStlObjects() % 19];
}

bool CaseObjects::setColorFromText(ON_Object* object, const QString& text) {
  auto* surface = dynamic_cast<oxaPolyData*>(object);
  if (!surface) return false;
  const QStringList parts = text.split(';');
  // A part that is missing or is no number becomes 0, and the rest is limited to 0 to 255:
  // "300;-5" gives 255, 0, 0.
  auto channel = [&](int index) {
    return std::clamp(parts.value(index).trimmed().toInt(nullptr, 10), 0, 255);
  };
  const ON_Color color(channel(0), channel(1), channel(2));
  surface->setColor(color);
  // The colour is set on the surface and in the model, so that both agree.
  m_doc.session().model().setObjectColor(surface, color);
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::RenderAll);
  return true;
}

void CaseObjects::setColorModelUJ(const QString& color) {
  // An empty text keeps the present colour, as in the three setters below.
  if (!color.isEmpty()) m_colorModelUJ = color;
}
void CaseObjects::setColorModelLJ(const QString& color) {
  if (!color.isEmpty()) m_colorModelLJ = color;
}
void CaseObjects::setColorWaxupUJ(const QString& color) {
  if (!color.isEmpty()) m_colorWaxupUJ = color;
}
void CaseObjects::setColorWaxupLJ(const QString& color) {
  if (!color.isEmpty()) m_colorWaxupLJ = color;
}

// --- Removal ---

ONX_Model_Object& CaseObjects::removeObjectById(ONX_Model_Object& record, const ON_UUID& id) {
  oxaDocument& model = m_doc.session().model();
  ON_Object* object = nullptr;
  for (const ONX_Model_Object& candidate : model.m_object_table) {
    // The record is copied before the object leaves the table. It shares the object, which keeps
    // `object` valid for the steps after the move.
    record = candidate;
    if (candidate.m_object && candidate.m_object->ModelObjectId() == id) {
      object = candidate.m_object.get();
      break;
    }
  }
  if (!object) return record;
  // A tooth's record stays with the wax-up, by its surface, for the undo of the removal.
  if (oxaDWaxup* waxup = getWaxupOnLayer(model, model.currentLayerIndex()))
    waxup->removeToothByPolyData(oxaPolyData::Cast(object));
  Selection& selection = m_doc.selection();
  // The record holds the object itself, so its display can be dropped through it.
  oxaPolyData* body = bodyMeshOf(object);
  // Both facts are read while the object is still in the case and selected; the steps below change
  // what these calls would answer.
  const bool wasChosen = body && selection.getExplicitlyActiveObject() == body;
  const bool wasUserMesh = oxaDocument::isUserDefinedStl(object);
  if (body) removeWidgets(*body);
  if (const oxaImplant* implant = oxaImplant::Cast(object)) {
    // Its catalogue abutment and add-on go with it; shown again, it builds them anew.
    implants().removeParts(*implant);
    templateDesign().forgetImplant(*implant);
  }
  // The partner gets the id alone, and before the object is moved.
  if (IRemoteMirror* partner = m_doc.remoteMirror()) partner->sendRemoteRemoveObject(id);
  oxaNote* note = oxaNote::Cast(object);
  model.moveObjectToRemoved(object);
  if (note) onNoteRemoved(*note);
  // Comes after the object has left the model, so the look-up of the next active object below
  // cannot find the removed one.
  if (wasChosen) selection.deactivate();
  if (wasChosen && wasUserMesh) {
    // Another user mesh that is now the active one gets the user meshes' look.
    oxaPolyData* next = selection.getActiveObject();
    if (oxaDocument::isUserDefinedStl(next)) selection.activateObject(next, false, true);
  }
  m_doc.session().SetModifiedFlag(true);
  m_doc.ui().request(Refresh::RenderAll | Refresh::MiddleToolbars | Refresh::BottomToolbar);
  // Listeners run last, when the implant is out of the model and they can count those that remain.
  if (oxaImplant::Cast(object)) onImplantsChanged();
  return record;
}

int CaseObjects::removeScanAbutments() {
  oxaDocument& model = m_doc.session().model();
  // The ids are collected first, because each deletion changes the object table and would make the
  // remaining indices point elsewhere.
  std::vector<ON_UUID> found;
  for (const int index : model.findObjectIndicesByName("ScanAbutments", Scope::AllVersions)) {
    if (index >= 0 && index < std::ssize(model.m_object_table)) {
      if (const ON_Object* object = model.m_object_table[index].m_object.get())
        found.push_back(object->ModelObjectId());
    }
  }
  for (const ON_UUID& id : found)
    m_doc.executeCommand(oxaGuiCommand::eDeleteObject, kCommandToggle, id);
  return static_cast<int>(found.size());
}

bool CaseObjects::restoreObject(const ON_Object* object, int layerIndex) {
  // The model decides first: if it does not hold the object as removed, nothing else is touched
  // and no hook runs.
  if (!m_doc.session().model().restoreRemovedObject(object, layerIndex)) return false;
  m_doc.session().SetModifiedFlag(true);
  if (auto* note = oxaNote::Cast(const_cast<ON_Object*>(object))) onNoteRestored(*note);
  // Must follow the model's restore, since it shows an object that is in the case again. The
  // implant hook comes after it, so its listeners find the implant back in the views.
  reinsertObject(const_cast<ON_Object*>(object));
  if (oxaImplant::Cast(object)) onImplantsChanged();
  return true;
}
