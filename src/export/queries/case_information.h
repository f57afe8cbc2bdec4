#pragma once

#include <string>

class oxaDocument;
struct Catalogue;

// Both give one line of JSON in which every value is a text.

/// Every version with its surfaces and implants. The model ends as it was. Without a catalogue no
/// kit has a name.
std::string getCaseInformation(oxaDocument& model, const Catalogue* catalogue);

/// The implants of the current version, for the shell's export.
std::string getPlanningSummary(const oxaDocument& model);
