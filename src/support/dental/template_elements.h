#pragma once

#include <QString>

#include <cstdint>

/// The kinds of element that a drilling template is designed from. Their names also name the nodes
/// of the design document: a group node is the kind's name with "s", an element node the name, '-'
/// and a number.
enum oxaListOfStentConstructionSubProcesses : std::int32_t {
  NoProcess = 0,
  Clamp = 1,
  BuccalWire = 2,
  LingualWire = 3,
  Bridge = 4,
  MucosaSupport = 5,
  SleeveSupport = 6,
  TrimRegion = 7,
  Waxup = 8,
  Label = 9,
  WorkingDir = 10,
  ComputeStent = 11,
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
