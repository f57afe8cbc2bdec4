#pragma once

#include <memory>
#include <string_view>

#include "kernel/archive/uuid.h"
#include "kernel/archive/xform.h"
#include "planning/undo/undo_command.h"

class CTarveluneDoc;
class UndoActionReaders;

/// A move of a case object from one placement to another. A glued model or wax-up goes along by
/// the same motion, and in the partner edition so do they with the brick.
class oxaUndoXForm : public oxaUndoCommandBase {
 public:
  /// An empty `text` keeps "movement.".
  oxaUndoXForm(CTarveluneDoc& doc, const ON_UUID& id, const ON_Xform& before, const ON_Xform& after,
               const QString& text = {});
  void redo() override;
  void undo() override;
  /// Kind and sequence, then 272 bytes: the id and both placements, sixteen doubles each.
  void writeToStream(std::ostream& stream) const override;

  const ON_UUID& objectId() const { return m_id; }
  const ON_Xform& before() const { return m_before; }
  const ON_Xform& after() const { return m_after; }

 private:
  bool apply(const ON_Xform& from, const ON_Xform& to, const char* failure);

  CTarveluneDoc& m_doc;
  ON_UUID m_id;
  ON_Xform m_before;
  ON_Xform m_after;
};

/// Lets a partner's moves be rebuilt from their texts.
void addXFormReader(CTarveluneDoc& doc, UndoActionReaders& readers);
