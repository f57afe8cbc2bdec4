#pragma once

#include <cstdint>
#include <string>

/// The kinds of element of a template design. Their names also name the nodes of the design
/// document: a group node is the kind's name with "s", an element node the name, '-' and a number.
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
};

/// Below 0 gives the name of 0, above 11 that of 11.
std::string getKindName(int kind);
std::string getGroupName(int kind);
/// The name that the user sees, untranslated; translate it in the context "propnames".
const char* getKindDisplayName(int kind);
/// Whether the design's element objects are rebuilt for the kind when a design is read.
bool isRebuiltKind(int kind);
