#pragma once

#include <QString>

/// The kinds of element that a drilling template is designed from.
enum class oxaListOfStentConstructionSubProcesses {
  NoProcess,
  Clamp,
  BuccalWire,
  LingualWire,
  Bridge,
  MucosaSupport,
  SleeveSupport,
  TrimRegion,
  Waxup,
  Label,
  WorkingDir,
  ComputeStent,
  oxaListOfStentConstructionSubProcesses_Max = ComputeStent,
};
using TemplateElement = oxaListOfStentConstructionSubProcesses;

enum class oxaListOfStentConstructionOp {
  NoOp,
  CreateClamp,
  CreateBuccalWire,
  CreateLingualWire,
  CreateBridge,
  CreateMucosaSupport,
  CreateSleeveSupport,
  CreateTrimRegion,
  CreateWaxup,
  CreateName,
  CreateWorkingDir,
  DeleteStentObject,
  StentInsertPick,
  oxaListOfStentConstructionOp_Max = StentInsertPick,
};

/// The untranslated key and the name shown to the user. A kind out of range counts as the nearest.
const char* getTemplateElementKey(TemplateElement kind);
QString getTemplateElementName(TemplateElement kind);

// The ends of the sentences of the undo history; empty for a kind that has no such step.
QString getUndoInsertElementText(TemplateElement kind);
QString getUndoMoveContactPointText(TemplateElement kind);
/// A `number` above 0 means that whole element, any other one contact point.
QString getUndoDeleteElementText(TemplateElement kind, int number);
QString getUndoDeleteElementTextFromName(TemplateElement kind, const QString& elementName);
