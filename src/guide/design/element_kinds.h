#pragma once

#include <string>

#include "support/dental/template_elements.h"

/// Below 0 gives the name of 0, above 11 that of 11.
std::string getKindName(int kind);
std::string getGroupName(int kind);
/// The name that the user sees, untranslated; translate it in the context "propnames".
const char* getKindDisplayName(int kind);
/// Whether the design's element objects are rebuilt for the kind when a design is read.
bool isRebuiltKind(int kind);
