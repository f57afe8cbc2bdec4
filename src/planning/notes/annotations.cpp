/*
 * Keeps a case's notes in step with the marker spheres in the views, the history in the case
 * settings and the shell's case comments. Making a note captures the slice planes and cameras,
 * adds the note to the model, writes its history and then puts up its marker; activating it later
 * plays the captured state back into the views. Markers are owned here in a map by note id while
 * notes hold plain pointers to them, so a marker's pointers must be cleared before it is
 * destroyed. The constructor ties this to the case's life: markers go up when a case starts and
 * come down before a reset.
 */
#include "planning/notes/annotations.h"

#include <tinyxml2.h>
#include <vtkCamera.h>
#include <vtkPolyData.h>
#include <vtkRenderer.h>
#include <vtkSphereSource.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>

#include "casefile/document/document.h"
#include "casefile/objects/note.h"
#include "casefile/objects/picked_curve.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/archive_text.h"
#include "comm/shell_interface.h"
#include "dialogs/curve_on_mesh_dialog.h"
#include "dialogs/notes/notes_dialog.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_loading.h"
#include "planning/case/case_session.h"
#include "planning/case/case_status.h"
#include "planning/case/object_kinds.h"
#include "planning/commands/command_router.h"
#include "planning/display/display_state.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/point_selection.h"
#include "planning/views/slice_views.h"
#include "planning/window_interfaces.h"
#include "support/prompts/user_prompts.h"
#include "views/camera_state.h"
#include "views/view.h"
#include "views/view_group.h"
#include "widgets/image/image_viewer.h"

namespace {

using enum oxaGuiCommand;

constexpr double kMarkerRadius = 2.0;
// Months are written by their short name and hours run from 00 to 23. No time zone is written, so
// the text shows whatever zone the caller's QDateTime is in.
constexpr char kHistoryDate[] = "yyyy-MMM-dd hh:mm:ss";

// The new element goes after the parent's existing children. tinyxml2 copies the text, so the
// temporary UTF-8 buffer may die at the end of the statement.
void addTextChild(tinyxml2::XMLElement& parent, const char* name, const QString& value) {
  tinyxml2::XMLElement* child = parent.InsertNewChildElement(name);
  child->InsertNewText(value.toUtf8().constData());
}

Point3d pointOf(const ON_3dPoint& point) { return {point.x, point.y, point.z}; }
// A note keeps its normals in the same type as its points, so the target type has to be chosen by
// name here; in the other direction the argument picks the overload.
Vec3d vectorOf(const ON_3dPoint& point) { return {point.x, point.y, point.z}; }
ON_3dPoint onPoint(const Point3d& point) { return {point.x(), point.y(), point.z()}; }
ON_3dPoint onPoint(const Vec3d& vector) { return {vector.x(), vector.y(), vector.z()}; }

// The slice views with the normals that a note keeps of each.
std::array<std::pair<CTarveluneView*, Vec3d>, 3> slicePlanes(const SliceViews& views,
                                                             const oxaSliceInfo& slices) {
  // A view may be null, so callers check it before use. The normals are converted by value, and
  // the result does not refer back to the note.
  return {{{views.getSagittalView(), vectorOf(slices.sagittalNormal)},
           {views.getCoronalView(), vectorOf(slices.coronalNormal)},
           {views.getAxialView(), vectorOf(slices.axialNormal)}}};
}

// The slice-view mode, forced, and the three planes through the crossing.
void applySliceInfo(SliceViews& views, const oxaSliceInfo& slices) {
  // The mode comes before the planes: whatever switching it does to them, the note's own planes
  // are set last and stand.
  views.setSliceViewMode(slices.sliceViewMode, true);
  for (const auto& [view, normal] : slicePlanes(views, slices)) {
    if (view) view->setSlicePlane(pointOf(slices.crossingPoint), normal);
  }
}

// Each slice camera looks along its plane's normal again, from where it is focused, and from the
// side of the plane that its view is seen from: from the other side the slice shows mirrored.
void alignSliceCameras(const SliceViews& views, const oxaSliceInfo& slices) {
  for (const auto& [view, normal] : slicePlanes(views, slices)) {
    if (!view) continue;
    vtkCamera* camera = view->getRenderer()->GetActiveCamera();
    // Focus and distance are read from the camera as it stands, so the note's camera states must
    // have been applied before this runs.
    const Point3d focus(camera->GetFocalPoint());
    const int side = view->getImageViewer()->getViewSide();
    // With a unit normal the distance to the focus stays the same. For example, focus (0, 0, 10),
    // side -1, distance 200 and normal (0, 0, 1) give the position (0, 0, -190); side 1 would give
    // (0, 0, 210).
    const Point3d position = focus + side * camera->GetDistance() * normal;
    camera->SetPosition(position.x(), position.y(), position.z());
    view->updateOrientationLabels(false);
  }
}

}  // namespace

// The handlers registered here capture a plain `this`, so this object has to be alive whenever one
// of them runs.
Annotations::Annotations(CTarveluneDoc& doc) : CommandsToDocument(doc) {
  doc.selection().subjects.notes = this;
  doc.objects().onNoteRemoved.add([this](oxaNote& note) { noteRemoved(note); });
  doc.objects().onNoteRestored.add([this](oxaNote& note) { noteRestored(note); });
  addCommands();
  doc.loading().onStarted.add([this] {
    // The markers only show the notes that the case holds: an opened case is not changed by them.
    const bool modified = m_doc.session().isModified();
    for (oxaNote* note : notes()) createMarker(*note);
    // Puts the flag back to its earlier value rather than clearing it, so a case that was already
    // modified stays modified.
    m_doc.session().SetModifiedFlag(modified);
  });
  // Runs while the notes are still in the model. Their pointers are cleared first, since emptying
  // the map destroys the spheres they point to.
  doc.session().beforeReset.add([this] {
    for (oxaNote* note : notes()) note->marker = nullptr;
    m_markers.clear();
  });
}

Annotations::~Annotations() {
  // Only withdraws its own registration; if another object has taken the place meanwhile, that one
  // stays.
  if (m_doc.selection().subjects.notes == this) m_doc.selection().subjects.notes = nullptr;
  if (oxaGetObject* selection = activeSelection()) selection->cancel();
  // The dialog holds a reference to this object, so it must go first. If Qt has already destroyed
  // it along with its parent window, the QPointer is null and the delete does nothing.
  delete m_dialog.data();
  delete m_curveOnMesh.data();
}

// --- The picked curve ---

oxaPickedCurve* Annotations::getOrCreatePickedCurve() {
  oxaDocument& model = m_doc.session().model();
  // Only the current version is searched, so a curve of that name in another version does not
  // count and a new one is made for this version.
  const auto found =
      model.findObjectRecordsByName(oxaPickedCurve::kObjectName, Scope::CurrentVersion);
  // The name is the record's, and exact: the first such record is the curve.
  if (!found.empty()) return oxaPickedCurve::Cast(found.front().m_object.get());
  auto curve = std::make_shared<oxaPickedCurve>();
  // When the model refuses the curve, null is returned before the case is marked modified. After a
  // successful add the model's share keeps the curve alive, as the local one ends with this
  // function.
  if (!model.addObject(curve, false, oxaPickedCurve::kObjectName)) return nullptr;
  m_doc.session().SetModifiedFlag(true);
  return curve.get();
}

bool Annotations::curveOnMesh() {
  // The QPointer turns null when the window is destroyed, so a later call builds a new one.
  // Without a curve there is no window, and the result is false.
  if (!m_curveOnMesh) {
    oxaPickedCurve* curve = getOrCreatePickedCurve();
    if (!curve) return false;
    m_curveOnMesh = new DlgCurveOnMesh(m_doc.window().widget(), *curve);
  }
  const bool visible = m_curveOnMesh->isVisible();
  // A window that was made just now and is not shown yet counts as not visible, so the first call
  // marks the case modified too.
  if (!visible) m_doc.session().SetModifiedFlag(true);
  return visible;
}

// --- Finding notes ---

std::vector<oxaNote*> Annotations::notes() const { return getNotes(m_doc.session().model()); }

oxaNote* Annotations::findNote(const oxaPolyData* marker) const {
  // Needed for more than speed: a note without a marker holds null, so a null argument would
  // otherwise match the first such note.
  if (!marker) return nullptr;
  for (oxaNote* note : notes()) {
    if (note->marker == marker) return note;
  }
  return nullptr;
}

std::vector<oxaPolyData*> Annotations::markers() const {
  std::vector<oxaPolyData*> markers;
  for (const oxaNote* note : notes()) {
    if (note->marker) markers.push_back(note->marker);
  }
  return markers;
}

void Annotations::showActivated(oxaNote& note) {
  // The views are brought back whether or not the dialog is there. A dialog that is missing or
  // hidden is left so, and is not opened by an activation.
  refresh(note);
  if (DlgNotes* dialog = notesDialog(); dialog && dialog->isVisible()) dialog->showNote(note.id);
}

oxaNote* Annotations::findNote(const ON_UUID& id) const {
  for (oxaNote* note : notes()) {
    if (note->id == id) return note;
  }
  return nullptr;
}

int Annotations::indexOfNote(const oxaNote* note) const {
  const std::vector<oxaNote*> all = notes();
  // Compares addresses, not ids: a copy of a note with the same id gives -1.
  const auto found = std::find(all.begin(), all.end(), note);
  return found == all.end() ? -1 : static_cast<int>(found - all.begin());
}

oxaNote* Annotations::getNextNote(const oxaNote* note) const {
  const int index = indexOfNote(note);
  if (index < 0) return nullptr;
  const std::vector<oxaNote*> all = notes();
  // An index of 0 or more means that the list is not empty, so the modulo never divides by zero.
  // Of 3 notes, index 2 gives (2 + 1) % 3 = 0, the first; a single note is its own neighbour.
  return all[(index + 1) % all.size()];
}

oxaNote* Annotations::getPreviousNote(const oxaNote* note) const {
  const int index = indexOfNote(note);
  if (index < 0) return nullptr;
  const std::vector<oxaNote*> all = notes();
  // The size is added before 1 is taken off because index - 1 would fall below zero for the first
  // note. Of 3 notes, index 0 gives (0 + 3 - 1) % 3 = 2, the last.
  return all[(index + all.size() - 1) % all.size()];
}

// --- The views ---

void Annotations::captureViews(oxaNote& note) const {
  const SliceViews& views = m_doc.sliceViews();
  oxaSliceInfo& slices = note.sliceInfo;
  slices.sliceViewMode = m_doc.session().options().m_nSliceViewMode;
  const auto sliceOf = [](CTarveluneView* view) {
    // A missing view or viewer is recorded as slice 0, which cannot be told from a view that
    // really stands at slice 0.
    return view && view->getImageViewer() ? view->getImageViewer()->GetSlice() : 0;
  };
  slices.coronalSlice = sliceOf(views.getCoronalView());
  slices.axialSlice = sliceOf(views.getAxialView());
  slices.sagittalSlice = sliceOf(views.getSagittalView());
  const CTarveluneView* sagittal = views.getSagittalView();
  const oxaImageViewer* viewer = sagittal ? sagittal->getImageViewer() : nullptr;
  // -1.0 stands for a sagittal view that has no panorama spline.
  slices.panoramaSlicePosition =
      viewer && viewer->getPanoramaSpline() ? viewer->getPanoramaPosition() : -1.0;
  // Without a crossing the point and the three normals keep the values that the note already had.
  if (const std::optional<SliceCrossing> crossing = views.group().getSliceCrossing()) {
    slices.crossingPoint = onPoint(crossing->point);
    slices.sagittalNormal = onPoint(crossing->sagittalNormal);
    slices.coronalNormal = onPoint(crossing->coronalNormal);
    slices.axialNormal = onPoint(crossing->axialNormal);
  }

  oxaDocument& model = m_doc.session().model();
  const ON_Layer& layer = *model.getCurrentVersionLayer();
  note.versionLayerIndex = model.currentLayerIndex();
  // Capturing again replaces the earlier states instead of adding to them.
  note.cameraStates.clear();
  for (CTarveluneView* view : {views.getVolumeView(), views.getCoronalView(), views.getAxialView(),
                               views.getSagittalView()}) {
    // A missing view leaves no gap, so the place in the list does not tell which view a state
    // belongs to. This is why refresh() hands each state to the whole view group.
    if (!view) continue;
    // NUL bytes at the end are cut off below, so the note keeps plain text: "ab" followed by two
    // NULs is stored as "ab". NULs in the middle stay.
    std::string state = getCameraState(*view);
    while (!state.empty() && state.back() == '\0') state.pop_back();
    note.cameraStates.push_back(std::move(state));
  }
  note.copyVersionStrings(layer);
}

void Annotations::createMarker(oxaNote& note) {
  // Makes repeated calls harmless, but it trusts the pointer: a caller with a stale one has to
  // clear it first, as noteRestored() does.
  if (note.marker) return;
  vtkNew<vtkSphereSource> sphere;
  sphere->SetRadius(kMarkerRadius);
  sphere->SetThetaResolution(16);
  sphere->SetPhiResolution(8);
  // GetOutput() does not run the VTK pipeline by itself; without this the sphere would have no
  // points.
  sphere->Update();
  auto marker = std::make_unique<oxaPolyData>();
  oxaPolyData* shown = marker.get();
  note.marker = shown;
  // The map becomes the owner, and `shown` stays valid because moving the unique_ptr does not move
  // the object. An older marker under the same id is destroyed by this assignment.
  m_markers[note.id] = std::move(marker);
  shown->setPolyData(sphere->GetOutput());
  CaseObjects::Insertion how;
  how.newObject = false;
  // Hands over the object that the map already owns, so that the one shown is the one the note
  // points to.
  how.existing = shown;
  // A note whose position was never set holds openNURBS's unset value, which is not valid; then no
  // position is passed on. Testing x stands for the whole point.
  if (ON_IsValid(note.position.x)) how.position = pointOf(note.position);
  how.color = QColor::fromRgbF(0.418, 1.0, 0.0);
  m_doc.objects().addPolyData(sphere->GetOutput(), "NoteMarker", how);
  // Taken only after the marker was added, so the note records the id that the marker has from
  // then on.
  note.sliceInfo.markerId = shown->ModelObjectId();
}

bool Annotations::refresh(oxaNote& note) {
  createMarker(note);
  SliceViews& views = m_doc.sliceViews();
  applySliceInfo(views, note.sliceInfo);
  // Must come between the planes and the alignment: the states bring back focus and distance, from
  // which alignSliceCameras() then works out the final camera positions.
  for (const std::string& state : note.cameraStates) applyCameraState(views.group(), state);
  alignSliceCameras(views, note.sliceInfo);
  views.planesMoved();
  if (note.marker) note.marker->touch();
  m_doc.ui().request(Refresh::RenderAll);
  return true;
}

void Annotations::noteRemoved(oxaNote& note) {
  const auto found = m_markers.find(note.id);
  // A note that never got a marker ends here, and neither the selection nor the dialog is touched.
  if (found == m_markers.end()) return;
  Selection& selection = m_doc.selection();
  // The selection must let go of the marker before it is destroyed below, or it would keep a
  // pointer to freed memory.
  if (selection.getExplicitlyActiveObject() == found->second.get()) selection.deactivate();
  // Searches by marker, not by id, to catch any note still in the model that shares this pointer.
  // The removed note may no longer be in that list, so it is cleared separately.
  for (oxaNote* each : notes()) {
    if (each->marker == found->second.get()) each->marker = nullptr;
  }
  note.marker = nullptr;
  // Destroys the sphere, so it has to follow the clearing of the pointers above.
  m_markers.erase(found);
  if (m_dialog) m_dialog->selectRow(-1);
  m_doc.ui().request(Refresh::RenderAll);
}

void Annotations::noteRestored(oxaNote& note) {
  // The note may come back with the pointer it had before its marker was destroyed. Left in place,
  // it would make createMarker() return at once, with no sphere shown and a dangling pointer kept.
  note.marker = nullptr;
  createMarker(note);
  if (m_dialog) m_dialog->selectRow(-1);
}

// --- History ---

namespace {

tinyxml2::XMLElement* notesElement(tinyxml2::XMLDocument& settings) {
  tinyxml2::XMLElement* root = settings.RootElement();
  // Null both for settings without a root element and for a root without "Notes"; callers treat
  // the two alike.
  return root ? root->FirstChildElement("Notes") : nullptr;
}

tinyxml2::XMLElement* elementOf(tinyxml2::XMLDocument& settings, const oxaNote& note) {
  tinyxml2::XMLElement* all = notesElement(settings);
  for (tinyxml2::XMLElement* entry = all ? all->FirstChildElement() : nullptr; entry;
       entry = entry->NextSiblingElement()) {
    const char* id = entry->Attribute("id");
    // Compares parsed ids rather than their text, so upper or lower case in the attribute makes no
    // difference. The first match wins.
    if (ON_UuidFromString(id ? id : "") == note.id) return entry;
  }
  return nullptr;
}

}  // namespace

bool Annotations::addNoteToSettings(const oxaNote& note) {
  tinyxml2::XMLDocument& settings = m_doc.session().settingsXml();
  tinyxml2::XMLElement* all = notesElement(settings);
  // Skipping counts as success, so the result does not tell whether anything was written.
  if (!all) return true;
  // The element belongs to the document from here on but is not in its tree until InsertEndChild()
  // below.
  tinyxml2::XMLElement* entry = settings.NewElement("Note");
  entry->SetAttribute("id", ON_UuidToString(note.id).c_str());
  // The status at the time of making. Later changes are appended as "noteStatus" elements and
  // leave this one as it is.
  addTextChild(*entry, "status", note.getStatusName());
  addTextChild(*entry, "keyword", note.keywords);
  addTextChild(*entry, "creationDate", note.getDate().toString(kHistoryDate));
  oxaDocument& model = m_doc.session().model();
  const ON_Layer& layer = *model.getCurrentVersionLayer();
  addTextChild(*entry, "layer", QString::number(model.currentLayerIndex()));
  addTextChild(*entry, "layerID", toQString(layer.ModelObjectId()));
  // Only a version with a comment gets this element. The quotation marks are part of the stored
  // text: Draft is written as "Draft", quotes included.
  if (ON_wString comment; layer.GetUserString(u"comment", comment))
    addTextChild(*entry, "version", '"' + toQString(comment) + '"');
  all->InsertEndChild(entry);
  return true;
}

bool Annotations::addCommentToSettings(const oxaNote& note, const QString& body,
                                       const QString& creator, const QDateTime& date) {
  // The note's own entry has to exist already; without it the comment is left out of the history
  // and the result is still true.
  if (tinyxml2::XMLElement* entry = elementOf(m_doc.session().settingsXml(), note)) {
    tinyxml2::XMLElement* comment = entry->InsertNewChildElement("Comment");
    addTextChild(*comment, "creationDate", date.toString(kHistoryDate));
    addTextChild(*comment, "creator", creator);
    addTextChild(*comment, "body", body);
  }
  return true;
}

bool Annotations::setNoteStatus(const oxaNote& note, int status, const QDateTime& date) {
  // Writes the history only. The note's `status` is untouched, and the caller sets it.
  if (tinyxml2::XMLElement* entry = elementOf(m_doc.session().settingsXml(), note)) {
    tinyxml2::XMLElement* change = entry->InsertNewChildElement("noteStatus");
    addTextChild(*change, "creationDate", date.toString(kHistoryDate));
    addTextChild(*change, "Status", getCaseStatusName(status));
  }
  return true;
}

// --- Making notes ---

void Annotations::reportToShell(const oxaNote& note, bool withKeywords) {
  const auto& shell = m_doc.account().shell;
  if (!shell) return;
  QString message = "noteID=" + toQString(note.id);
  if (withKeywords) message += " keywords=" + note.keywords;
  // Sends the text of the last comment, so the comment must be on the note before this is called.
  // A message could read "noteID=... keywords=implant comment=Check the angle".
  if (shell->sendCaseComments(message + " comment=" + note.lastCommentText())) return;
  m_doc.prompts().warn(
      QCoreApplication::translate("DlgNotes",
                                  "The note is kept in the case, but the shell could not record it "
                                  "among the case's comments, so others who follow the case do not "
                                  "see it there."),
      QCoreApplication::translate("DlgNotes", "Notes"));
}

ON_UUID Annotations::createNote(const QString& keywords, const QString& description,
                                const Point3d& point) {
  CaseSession& session = m_doc.session();
  const QString author = m_doc.account().userDescription;
  auto note = std::make_shared<oxaNote>(author, QString(), clock());
  // The views are captured before the note enters the model, so the model never receives it
  // without them.
  captureViews(*note);
  note->keywords = keywords;
  // On a refusal nothing has been written to the settings, the shell or the views, and the caller
  // gets a value-initialized id.
  if (!session.model().addNote(note)) return {};
  // Must precede the comment, which addCommentToSettings() files under the entry made here.
  addNoteToSettings(*note);
  note->addComment(author, description, clock());
  const oxaComment& added = note->comments.back();
  // Creator and date are read back from the stored comment, so that the history and the note agree
  // instead of asking the clock again.
  addCommentToSettings(*note, description, added.creator, added.getDate());
  session.SetModifiedFlag(true);
  reportToShell(*note, true);
  // Has to come before createMarker(), which places the sphere by this position and does not move
  // it on a later call.
  note->setPosition(point.x(), point.y(), point.z());
  createMarker(*note);
  return note->id;
}

bool Annotations::addComment(const ON_UUID& id, const QString& text) {
  oxaNote* note = findNote(id);
  // An unknown id changes nothing and is reported by false.
  if (!note) return false;
  note->addComment(m_doc.account().userDescription, text, clock());
  const oxaComment& added = note->comments.back();
  addCommentToSettings(*note, text, added.creator, added.getDate());
  m_doc.session().SetModifiedFlag(true);
  reportToShell(*note, false);
  return true;
}

// --- The dialog's host ---

std::vector<NoteRow> Annotations::noteRows() const {
  std::vector<NoteRow> rows;
  for (const oxaNote* note : notes())
    rows.push_back({note->id, note->keywords, note->creator, note->getDate(), note->status});
  return rows;
}

std::vector<NoteCommentRow> Annotations::noteComments(const ON_UUID& id) const {
  std::vector<NoteCommentRow> rows;
  // An unknown id gives an empty list, the same as a note without comments.
  if (const oxaNote* note = findNote(id)) {
    for (const oxaComment& comment : note->comments)
      rows.push_back({comment.creator, comment.getDate(), comment.text});
  }
  return rows;
}

bool Annotations::mayCreateNotes() const {
  const auto& shell = m_doc.account().shell;
  // Without a connected shell anyone may make notes. With one, the account's user must be the user
  // of the case: user 7 may add notes to a case of user 7, but not to one of user 8.
  return !(shell && shell->isShellConnected()) ||
         m_doc.session().getUserID() == m_doc.account().getUserId();
}

int Annotations::openMode() const { return m_doc.application().getOpenMode(); }

bool Annotations::isNoteMovementAllowed() const {
  return m_doc.session().options().m_bMoveNoteMarkerAllowed;
}

std::optional<Point3d> Annotations::sliceCrossing() const {
  const std::optional<SliceCrossing> crossing = m_doc.sliceViews().group().getSliceCrossing();
  return crossing ? std::optional(crossing->point) : std::nullopt;
}

int Annotations::noteNumber(const ON_UUID& id) const {
  const oxaNote* note = findNote(id);
  // Counts from 1 for display: the first note has index 0 and number 1, and 0 means that there is
  // no such note.
  return note ? indexOfNote(note) + 1 : 0;
}

std::optional<Point3d> Annotations::pickPoint() {
  oxaGetObject selection(m_doc, oxaGetObject::kSlicePoints);
  // Any outcome but Completed, a cancelled pick among them, gives no point, so hits() is read only
  // after a completed one.
  if (selection.select(1) != oxaGetObject::Completed) return std::nullopt;
  return Point3d(selection.hits().front());
}

void Annotations::cancelPick() {
  if (oxaGetObject* selection = activeSelection()) selection->cancel();
}

oxaGetObject* Annotations::activeSelection() const {
  return m_doc.sliceViews().activePointSelection();
}

void Annotations::setActiveSelection(oxaGetObject* selection) {
  m_doc.sliceViews().setActivePointSelection(selection);
}

// --- Commands ---

void Annotations::showNotesDialog() {
  m_doc.help().hideHelpWindow();
  if (!m_dialog) m_dialog = new DlgNotes(*this, m_doc.window().widget());
  // The dialog is kept between calls, so its buttons are brought up to date each time it is
  // opened.
  m_dialog->updateButtons();
  m_dialog->setWindowModality(Qt::NonModal);
  // The second setting is the one that holds. It comes before show() because Qt applies a changed
  // modality only when the window is next shown.
  m_dialog->setWindowModality(Qt::ApplicationModal);
  m_dialog->show();
  m_dialog->adjustSize();
  if (const oxaNote* note = findNote(m_doc.selection().getCurrentObject()))
    m_dialog->showNote(note->id);
  DisplayState& display = m_doc.display();
  // Opening the dialog also turns the display of notes on, but only when it was off, so the option
  // is not applied again for nothing.
  if (!display.options().m_bShowNotes) {
    display.setShowNotes(true);
    display.apply(&CaseOptions::m_bShowNotes);
  }
  m_doc.ui().request(Refresh::BottomToolbar | Refresh::Render3D);
}

void Annotations::addCommands() {
  CommandRouter& commands = m_doc.commands();
  commands.add({Notes, [this](Command&) {
                  showNotesDialog();
                  return Ending::Stop;
                }});
  commands.add({NoteEnableModification,
                [this](Command& command) {
                  m_doc.display().setMoveNoteMarkerAllowed(command.on);
                  return Ending::Finish;
                },
                [this] { return isNoteMovementAllowed(); }});
  commands.add(
      {NoteSetStatus, [this](Command& command) {
         oxaNote* note = findNote(command.objectId);
         if (!note) {
           // With no such note, the ending depends on whether the id belongs to some other object
           // of the model.
           return m_doc.session().model().findObjectByUuid(command.objectId) ? Ending::Finish
                                                                             : Ending::Stop;
         }
         if (const auto& shell = m_doc.account().shell) {
           // Logged before the status is overwritten below, as the old value is gone afterwards.
           shell->writeLogLine("noteID=" + toQString(note->id) +
                               " oldNoteStatus=" + QString::number(note->status) +
                               " newNoteStatus=" + QString::number(command.state) + '\n');
         }
         setNoteStatus(*note, command.state, clock().toLocalTime());
         note->status = command.state;
         CaseSession& session = m_doc.session();
         session.SetModifiedFlag(true);
         // One note that requires attention raises the status of the whole case. Other statuses
         // leave the case alone, so changing the note back later does not lower it again.
         if (command.state == kRequiresAttention) {
           setCaseStatus(session, kRequiresAttention, true);
           setCaseStatusComment(session, QCoreApplication::translate(
                                             "Message", "One of the notes requires attention."));
           m_doc.ui().request(Refresh::TopToolbar);
         }
         // After the change, so that the dialog reads the new status.
         if (m_dialog) m_dialog->updateNote(note->id);
         return Ending::Finish;
       }});
  commands.add({NoteAddComment, [](Command&) { return Ending::Finish; }});
  // While a note's marker is active, the steps go from note to note.
  for (const oxaGuiCommand id : {NoteActivateNext, NoteActivatePrev}) {
    commands.guard(id, [this, id](Command&) {
      const oxaNote* note = findNote(m_doc.selection().getActiveObject());
      // Returning true leaves the step to its usual handling; false, further down, means that it
      // was dealt with here.
      if (!note) return true;
      // With a single note in the case, both steps lead back to that note and activate it again.
      const oxaNote* other = id == NoteActivateNext ? getNextNote(note) : getPreviousNote(note);
      if (other) m_doc.executeCommand(eActivateObject, 1, other->id);
      return false;
    });
  }
}
