/*
 * Undoes and redoes the hiding or showing of one surface through the selection's
 * `setObjectVisible`. The object is kept by its id and looked up at each run, so no pointer can go
 * stale between runs.
 */
#include "planning/selection/undo_hide_show.h"

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "planning/case/case_session.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"

oxaUndoHideShow::oxaUndoHideShow(CTarveluneDoc& doc, const ON_Object& object, oxaUndoKind kind)
    : oxaUndoCommandBase(kind), m_doc(doc), m_id(object.ModelObjectId()) {
  setText(kind == UndoHide       ? "hide"
          : kind == UndoShow     ? "show"
          : kind == UndoDelete   ? "delete"
          : kind == UndoUndelete ? "undelete"
                                 : "unknown");
}

void oxaUndoHideShow::setShown(bool shown) {
  // Null if the id is not found or is no surface; `setObjectVisible` then does nothing.
  auto* object = dynamic_cast<oxaPolyData*>(m_doc.session().model().findObjectByUuid(m_id));
  m_doc.selection().setObjectVisible(object, shown);
}

void oxaUndoHideShow::redo() { setShown(kind() == UndoShow); }
void oxaUndoHideShow::undo() { setShown(kind() == UndoHide); }
