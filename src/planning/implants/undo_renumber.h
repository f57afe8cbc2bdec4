#pragma once

#include <QUndoCommand>

#include "kernel/archive/uuid.h"

class CTarveluneDoc;
class oxaImplant;

/// An implant's move to another tooth of the chart; undo takes it back to the tooth it left. Either
/// way it moves only to a tooth that no other implant of the version holds, so the tooth of a
/// deletion undone after it is free again. Not mirrored: a partner learns the numbers by a message
/// of their own.
class oxaUndoRenumberImplant : public QUndoCommand {
 public:
  oxaUndoRenumberImplant(CTarveluneDoc& doc, const oxaImplant& implant, int quadrant, int position);
  void redo() override { moveTo(m_to); }
  void undo() override { moveTo(m_from); }

 private:
  struct Tooth {
    int quadrant = 0;
    int position = 0;
  };
  void moveTo(Tooth tooth);

  CTarveluneDoc& m_doc;
  ON_UUID m_id;
  Tooth m_from;
  Tooth m_to;
};
