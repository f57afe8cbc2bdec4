/*
 * Bundles commands, texts and pointers to member functions, so that shared alignment steps can
 * serve either kind of scan without branching on it.
 */
#pragma once

#include <QString>

#include "planning/alignment/scan_alignment.h"
#include "support/commands/gui_command.h"
#include "support/texts/texts.h"

class CaseObjects;
class DisplayState;
class oxaPolyData;

// What differs between the model scan and the wax-up in their steps.
struct ScanAlignment::ScanKind {
  oxaGuiCommand step, import, align, fit;
  // Naming getters rather than objects means each use looks the object up afresh in a CaseObjects
  // instance.
  oxaPolyData* (CaseObjects::*object)() const;
  oxaPolyData* (CaseObjects::*partner)() const;
  QString (*objectName)(int jaw);
  MessageId deleteText, deleteTitle;
  int polygons;
  const char* caption;
  int faltrumFlag;
  const char* samePlacementText;
  const char* samePlacementTitle;
  const char* remoteText;
  const char* pyramidText;
  const char* lockedText;
  bool (DisplayState::*setShow)(bool);
  bool (DisplayState::*setMoveAllowed)(bool);
};
