/*
 * Finds a case's surfaces by name or role, and locks, colours, adds and removes them. Look-ups ask
 * the session's document afresh on each call, so no pointer to an object is kept here in between.
 * Locks are integer attributes on the objects themselves. When the class changes an object or the
 * set of objects, it marks the session as modified. Removal also has to keep the selection in step
 * with the document, which is why it looks at the selection before it takes the object out.
 */
#include "planning/case/case_objects.h"

#include <vtkPolyData.h>

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <memory>

#include "casefile/document.h"
#include "casefile/poly_data.h"
#include "casefile/user_data.h"
#include "casefile/user_strings.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"
#include "widgets/objects/mesh_display.h"

namespace {

// Both lock attributes are written as 1 or 0, and only 1 reads as locked, so another number counts
// as unlocked.
constexpr const char* kLockPosition = "LockPosition";
constexpr const char* kLocked = "Locked";

// The colours that user meshes take in turn.
const std::array<QColor, 21> kUserMeshPalette = {
    QColor(242, 145, 0),   QColor(221, 255, 0),   QColor(73, 242, 61),   QColor(0, 255, 255),
    QColor(0, 119, 255),   QColor(255, 0, 255),   QColor(178, 0, 60),    QColor(191, 153, 48),
    QColor(185, 191, 143), QColor(61, 242, 170),  QColor(48, 172, 191),  QColor(153, 156, 204),
    QColor(230, 0, 230),   QColor(255, 128, 170), QColor(229, 230, 115), QColor(119, 179, 89),
    QColor(163, 217, 202), QColor(54, 152, 217),  QColor(102, 64, 255),  QColor(230, 115, 214),
    QColor(191, 0, 13)};

// The numbered colours of the analysis surfaces, in the order in which they are handed out.
const std::array<QColor, 9> kVCSurfaceColors = {
    QColor(249, 214, 22), QColor(86, 142, 20),  QColor(201, 206, 196),
    QColor(252, 181, 20), QColor(96, 175, 221), QColor(71, 214, 193),
    QColor(247, 127, 0),  QColor(239, 43, 45),  QColor(153, 33, 53)};
const QColor kVCSurfaceAColor(0, 81, 186);

QString nameOf(const ON_Object* object) { return getObjectUserDataNameW(object); }

// The text may stand anywhere in the name, but upper and lower case must match.
bool isReductionSurfaceName(const QString& name) { return name.contains("red.surf-"); }

}  // namespace

// Unlike the lock setters, this leaves the session's modified flag alone, so a caller that changes
// the open case has to set it. A null object gives false.
bool setObjectUserString(ON_Object* object, const QString& value, const QString& key) {
  return object && setAttribute(object, value, AttributeKey(key));
}

// --- Look-ups ---

oxaPolyData* CaseObjects::getModel() const {
  return m_doc.session().model().findObjectByName(getModelObjectName(m_doc.session().currentJaw()));
}

oxaPolyData* CaseObjects::getWaxup() const {
  return m_doc.session().model().findObjectByName(getWaxupObjectName(m_doc.session().currentJaw()));
}

oxaPolyData* CaseObjects::getLegoBrick(int jaw) const {
  // The name depends on the account's edition as well as on the jaw, so the brick is looked for
  // under the current edition's name only.
  return m_doc.session().model().findObjectByName(getLegoObjectName(jaw, m_doc.account().edition));
}

oxaPolyData* CaseObjects::getStentSurface() const {
  // The first match in the order of the list wins, and further ones are not reported. The template
  // and the edition's reference object are found in the same way.
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (isStent(m_doc.session(), object)) return object;
  return nullptr;
}

oxaPolyData* CaseObjects::getTemplateSurface() const {
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (isTemplate(m_doc.session(), object)) return object;
  return nullptr;
}

oxaPolyData* CaseObjects::getEditionReferenceObject() const {
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (nameOf(object).contains("FaltrumReference")) return object;
  return nullptr;
}

oxaPolyData* CaseObjects::getCheckSurface() const {
  // All matches are collected, because two check surfaces must give null just as none does.
  // Stopping at the first would hide that the choice is ambiguous.
  std::vector<oxaPolyData*> found;
  for (oxaPolyData* object : m_doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (isCheckSurface(object)) found.push_back(object);
  if (found.size() != 1 || !getLegoBrick(m_doc.session().currentJaw())) return nullptr;
  return found.front();
}

oxaPolyData* CaseObjects::getReductionSurface(bool quiet) const {
  oxaPolyData* candidate = nullptr;
  for (oxaPolyData* object : m_doc.session().model().getUserDefinedStlObjects()) {
    if (!isReductionSurfaceName(nameOf(object))) continue;
    if (candidate) {
      if (!quiet)
        m_doc.prompts().infoSlot("More than one reduction surface found. Can not continue", {},
                                 true);
      // Returning at the second match means that the user is told once, however many there are.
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

// --- Locks ---

bool CaseObjects::setPositionLocked(ON_Object* object, bool lock) {
  if (!object) return false;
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
  return intAttributeOr(object, kLockPosition, 0) == 1;
}

bool CaseObjects::isObjectLocked(const ON_Object* object) const {
  int locked = 0;
  // A stored "Locked" value is final: an implant with "Locked" 0 counts as unlocked even if its
  // body has "LockPosition" 1. The body is asked only when the object itself yields no such value.
  if (getIntAttribute(object, locked, kLocked)) return locked == 1;
  // An implant keeps its lock on its body.
  const auto* implant = oxaImplant::Cast(object);
  return implant && intAttributeOr(&implant->mesh, kLockPosition, 0) == 1;
}

bool CaseObjects::setJawBrickLocked(bool lock, int jaw) {
  // Jaw 2 is resolved here, because getLegoBrick takes the jaw as it is given.
  oxaPolyData* brick = getLegoBrick(jaw == 2 ? m_doc.session().currentJaw() : jaw);
  return brick && setPositionLocked(brick, lock);
}

bool CaseObjects::isJawBrickLocked(int jaw, bool* brickExists) const {
  const oxaPolyData* brick = getLegoBrick(jaw == 2 ? m_doc.session().currentJaw() : jaw);
  // Set before the lock is read, so the caller learns whether there is a brick whatever the result
  // is.
  if (brickExists) *brickExists = brick != nullptr;
  return isPositionLocked(brick);
}

int CaseObjects::lockAll(const std::vector<oxaPolyData*>& objects, bool lock) {
  int changed = 0;
  for (oxaPolyData* object : objects) {
    // Objects already in the wanted state are skipped, so they neither count nor mark the case as
    // modified. Locking three markers of which one is locked returns 2.
    if (isPositionLocked(object) == lock) continue;
    setPositionLocked(object, lock);
    // TODO(updateObjectMoveHandles): show the box widgets' move handles when unlocked, hide them
    // when locked.
    ++changed;
  }
  return changed;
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
  // Three unlocked markers give 2 here. One and none both give 0, so only the return value tells
  // these two apart.
  if (unlockedBeyondFirst) *unlockedBeyondFirst = std::max(unlocked - 1, 0);
  return unlocked == 0;
}

// --- Colours ---

QColor CaseObjects::getDefaultSurfaceColor(const QString& name) const {
  const oxaDocument& model = m_doc.session().model();
  // This must be tested before the shorter prefix below, which such a name also matches; otherwise
  // the surface would take one of the numbered colours.
  if (name.startsWith("VCSurface-A")) return kVCSurfaceAColor;
  if (name.startsWith("VCSurface")) {
    const auto count = model.collectNumberedMeshes("VCSurface", true).size();
    // The count of numbered surfaces picks the colour and wraps round after nine: a count of 0
    // gives the first colour, 8 the last, and 10 the second, at index 1.
    return kVCSurfaceColors[count % kVCSurfaceColors.size()];
  }
  const struct {
    const char* name;
    const QString& color;
  } jawColors[] = {{"CommonUJ", m_colorModelUJ},
                   {"CommonLJ", m_colorModelLJ},
                   {"WaxupUJ", m_colorWaxupUJ},
                   {"WaxupLJ", m_colorWaxupLJ}};
  // These names must match in full, unlike the prefixes above, so "CommonUJ-2" goes on to the
  // palette of the user meshes.
  for (const auto& [jawName, color] : jawColors)
    if (name == jawName) return QColor(color);
  return kUserMeshPalette[model.countUserDefinedStlObjects() % 19];
}

bool CaseObjects::setColorFromText(ON_Object* object, const QString& text) {
  auto* surface = dynamic_cast<oxaPolyData*>(object);
  if (!surface) return false;
  const QStringList parts = text.split(';');
  auto channel = [&](int index) {
    // A missing or unreadable part gives 0, and numbers are held between 0 and 255, so "300;-5"
    // becomes red 255, green 0 and blue 0.
    return std::clamp(parts.value(index).trimmed().toInt(nullptr, 10), 0, 255);
  };
  const ON_Color color(channel(0), channel(1), channel(2));
  // The colour goes both to the surface and to the model's entry for it; setting only one would
  // leave the two apart.
  surface->setColor(color);
  m_doc.session().model().setObjectColor(surface, color);
  m_doc.session().SetModifiedFlag(true);
  // TODO(renderAllViews): render the views again.
  return true;
}

void CaseObjects::setColorModelUJ(const QString& color) {
  // An empty text keeps the colour in force, so a setting without a value does not wipe out the
  // default. The three setters below do the same.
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
  for (const ONX_Model_Object& candidate : model.m_object_table) {
    // Copied before the removal, so that the caller still has the record once the table has lost
    // it.
    record = candidate;
    const ON_Object* object = candidate.m_object.get();
    if (!object || object->ModelObjectId() != id) continue;
    // The record holds the object itself, so its display can be dropped through it.
    if (auto* mesh = oxaPolyData::Cast(candidate.m_object.get())) removeWidgets(*mesh);
    // TODO(ImplantPlanner): an implant's notation is refreshed.
    // TODO(sendRemoteXForm): the remote partner is told.
    Selection& selection = m_doc.selection();
    // The selection and the object's kind are read before the object is moved, because the steps
    // below change both the document and the selection.
    const oxaPolyData* chosen = selection.getExplicitlyActiveObject();
    const bool wasUserMesh = oxaDocument::isUserDefinedStl(object);
    const bool wasChosen = chosen && chosen->ModelObjectId() == id;
    model.moveObjectToRemoved(object);
    if (wasChosen) selection.deactivate();
    if (wasChosen && wasUserMesh) {
      // Another user mesh that is now the active one gets the user meshes' look.
      oxaPolyData* next = selection.getActiveObject();
      if (oxaDocument::isUserDefinedStl(next)) selection.activateObject(next, false, true);
    }
    m_doc.session().SetModifiedFlag(true);
    // The walk ends here because the removal has changed the table that the loop runs over.
    break;
  }
  return record;
}

bool CaseObjects::restoreObject(const ON_Object* object, int layerIndex) {
  // A refused restore returns before the modified flag is touched.
  if (!m_doc.session().model().restoreRemovedObject(object, layerIndex)) return false;
  // TODO(reinsertObject): show it again in the views with its widgets.
  m_doc.session().SetModifiedFlag(true);
  return true;
}

// --- Insertion ---

oxaPolyData* CaseObjects::addPolyData(vtkPolyData* mesh, const QString& name, const QColor& color) {
  if (!mesh) return nullptr;
  m_doc.session().SetModifiedFlag(true);
  // Name and mesh are set before addObject, so the surface is complete when the model receives it.
  auto object = std::make_shared<oxaPolyData>();
  getOxaUserData(object.get(), "oxaPolyData");
  setObjectUserDataName(object.get(), name.toStdString());
  object->setPolyData(mesh);
  if (color.isValid()) object->setColor255(color.red(), color.green(), color.blue());
  oxaDocument& model = m_doc.session().model();
  // If the model refuses the surface, the local pointer releases it on return and the caller gets
  // null. On success the caller gets a plain pointer that does not own the surface, so it must not
  // delete it.
  if (!model.addObject(object, false, "oxaPolyData")) return nullptr;
  // The model can colour the object only once it holds it, hence the second test after addObject.
  // An invalid colour, which is the default, skips both steps.
  if (color.isValid()) model.setObjectColor(object.get(), object->color());
  // TODO(addSurfaceObjectToViews): build the display pipeline, a box widget in each view, the
  // initial placement in the volume, and the activation.
  return object.get();
}
