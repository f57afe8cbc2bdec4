#pragma once

#include "kernel/archive/uuid.h"
#include "planning/undo/undo_command.h"

class CTarveluneDoc;
class ON_Object;

/// A case object taken out of the case; undo puts it back into the version it was in. The object
/// itself lives on in the model's removed objects, so mesh, colour and placement come back as they
/// were.
class oxaUndoDelete : public oxaUndoCommandBase {
 public:
  oxaUndoDelete(CTarveluneDoc& doc, const ON_Object& object);
  void redo() override;
  void undo() override;

 private:
  CTarveluneDoc& m_doc;
  const ON_Object* m_object;
  ON_UUID m_id;
  int m_layerIndex;
};

/// An object that the caller has just added to the case; undo takes it out again, and a later
/// redo puts the same object back.
class oxaUndoInsertObject : public oxaUndoCommandBase {
 public:
  oxaUndoInsertObject(CTarveluneDoc& doc, const ON_Object& object);
  void redo() override;
  void undo() override;

 private:
  CTarveluneDoc& m_doc;
  const ON_Object* m_object;
  int m_layerIndex;
  int m_redoCount = 0;
};
