#pragma once

#include <QString>
#include <string>

#include "kernel/archive/color.h"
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
  /// What the deletion leaves the user with: the next implant or pin in hand, or the help that
  /// tells how to import a scan again.
  void carryOn(bool implant, bool reference, bool scan, bool waxup, bool userMesh);

  CTarveluneDoc& m_doc;
  const ON_Object* m_object;
  ON_UUID m_id;
  int m_layerIndex;
  /// A deleted template design takes the version's design text along.
  QString m_designText;
  /// A deleted implant takes its sleeve support's values along.
  std::string m_sleeveSupport;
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

/// A surface's colour, given as "red;green;blue". The previous colour is taken again at each redo.
class oxaUndoChangeColor : public oxaUndoCommandBase {
 public:
  oxaUndoChangeColor(const ON_UUID& id, const QString& color, CTarveluneDoc& doc);
  void redo() override;
  void undo() override;
  /// A partner learns colours by a message of their own.
  void writeToStream(std::ostream&) const override {}

 private:
  CTarveluneDoc& m_doc;
  ON_UUID m_id;
  QString m_color;
  ON_Color m_previous;
};

/// A surface's opacity, in percent. Going to 0 hides it as the active object; coming back from 0
/// shows it again.
class oxaUndoChangeOpacity : public oxaUndoCommandBase {
 public:
  oxaUndoChangeOpacity(const ON_UUID& id, double opacity, CTarveluneDoc& doc);
  void redo() override { apply(m_opacity, m_previous); }
  void undo() override { apply(m_previous, m_opacity); }
  /// A partner learns opacities by a message of their own.
  void writeToStream(std::ostream&) const override {}

 private:
  void apply(double opacity, double before);

  CTarveluneDoc& m_doc;
  ON_UUID m_id;
  double m_opacity;
  double m_previous;
};
