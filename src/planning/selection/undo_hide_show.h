#pragma once

#include "kernel/archive/uuid.h"
#include "planning/undo/undo_command.h"

class CTarveluneDoc;
class ON_Object;

/// Hides or shows a surface: both its actors and its box widgets.
class oxaUndoHideShow : public oxaUndoCommandBase {
 public:
  /// `kind` is `UndoHide` or `UndoShow`; any other hides both ways.
  oxaUndoHideShow(CTarveluneDoc& doc, const ON_Object& object, oxaUndoKind kind);
  void redo() override;
  void undo() override;

 private:
  void setShown(bool shown);

  CTarveluneDoc& m_doc;
  ON_UUID m_id;
};
