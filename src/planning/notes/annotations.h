#pragma once

#include <QDateTime>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "dialogs/curve_on_mesh_dialog.h"
#include "dialogs/notes/notes_dialog.h"
#include "planning/commands/commands_to_document.h"
#include "planning/selection/selected_notes.h"

class CTarveluneDoc;
class oxaGetObject;
class oxaNote;
class oxaPickedCurve;
class oxaPolyData;

/// The notes of the case: making them with the views' state of the moment, their markers in the
/// views, bringing the views back to a note, the history of every note, comment and status change
/// in the case settings, the notes dialog and its commands. Markers are this collaborator's, one a
/// note, and never part of the model.
class Annotations final : public CommandsToDocument<INotesHost>, public ISelectedNotes {
 public:
  explicit Annotations(CTarveluneDoc& doc);
  ~Annotations();

  /// The moment of a change, to the second. Tests give their own.
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

  // The notes of the case, in the order of the model.
  std::vector<oxaNote*> notes() const;
  oxaNote* findNote(const oxaPolyData* marker) const;
  oxaNote* findNote(const ON_UUID& id) const;
  /// 0-based; -1 for a note that is not the case's.
  int indexOfNote(const oxaNote* note) const;
  /// In a circle; null for a note that is not the case's.
  oxaNote* getNextNote(const oxaNote* note) const;
  oxaNote* getPreviousNote(const oxaNote* note) const;

  // The views.
  /// Takes down where the slices, the planes and the cameras stand.
  void captureViews(oxaNote& note) const;
  /// Shows the note's sphere at its position, once.
  void createMarker(oxaNote& note);
  /// Brings slice-view mode, planes and cameras back to the note's, and stamps its marker.
  bool refresh(oxaNote& note);
  /// A note that left the case takes its marker along; one that came back gets it again.
  void noteRemoved(oxaNote& note);
  void noteRestored(oxaNote& note);

  // ISelectedNotes
  std::vector<oxaPolyData*> markers() const override;
  const oxaNote* noteOfMarker(const oxaPolyData* marker) const override { return findNote(marker); }
  void showActivated(oxaNote& note) override;

  // The history in the case settings. Each is skipped without the settings' "Notes".
  bool addNoteToSettings(const oxaNote& note);
  bool addCommentToSettings(const oxaNote& note, const QString& body, const QString& creator,
                            const QDateTime& date);
  bool setNoteStatus(const oxaNote& note, int status, const QDateTime& date);

  // The picked curve of the current version.
  /// Found by its name, or made, added to the version and the case marked modified.
  oxaPickedCurve* getOrCreatePickedCurve();
  /// Makes the tool's window on the picked curve once; returns whether it is visible, and marks
  /// the case modified when it is not.
  bool curveOnMesh();
  DlgCurveOnMesh* curveOnMeshDialog() const { return m_curveOnMesh.data(); }

  /// Null until the "Notes" command first ran.
  DlgNotes* notesDialog() const { return m_dialog.data(); }
  /// The point selection that waits for clicks in the slice views; null when none does.
  oxaGetObject* activeSelection() const;
  void setActiveSelection(oxaGetObject* selection);

  // INotesHost
  std::vector<NoteRow> noteRows() const override;
  std::vector<NoteCommentRow> noteComments(const ON_UUID& note) const override;
  bool mayCreateNotes() const override;
  int openMode() const override;
  bool isNoteMovementAllowed() const override;
  std::optional<Point3d> sliceCrossing() const override;
  ON_UUID createNote(const QString& keywords, const QString& description,
                     const Point3d& point) override;
  bool addComment(const ON_UUID& note, const QString& text) override;
  int noteNumber(const ON_UUID& note) const override;
  std::optional<Point3d> pickPoint() override;
  void cancelPick() override;

 private:
  void addCommands();
  void showNotesDialog();
  void reportToShell(const oxaNote& note, bool withKeywords);

  QPointer<DlgNotes> m_dialog;
  QPointer<DlgCurveOnMesh> m_curveOnMesh;
  std::map<ON_UUID, std::unique_ptr<oxaPolyData>> m_markers;
};
