#pragma once

#include <memory>
#include <string>
#include <vector>

class oxaDocument;
class oxaImplant;
enum class Scope;

/// By universal tooth number, the order of all lists and plans. Of several at one tooth of the
/// current version, only the first is listed.
std::vector<oxaImplant*> getImplants(const oxaDocument& document, Scope scope);

/// In the current version; null if that tooth has none.
oxaImplant* findImplantByNumbers(const oxaDocument& document, int quadrant, int position);

/// Counts the current version's fixation pins from 1, and on through its fixation screws. 0 for any
/// other implant.
int getFixationPinNumber(const oxaDocument& document, const oxaImplant& implant);

// These two give a new implant without a kit. One that the catalogue lacks becomes a generic
// cylinder of 4 by 8 mm without a model, with the order code "unknown": tell the user.

std::unique_ptr<oxaImplant> createImplantFromCatalogue(const std::string& company,
                                                       const std::string& series,
                                                       const std::string& lengthText,
                                                       const std::string& diameterText,
                                                       int quadrant, int position);
std::unique_ptr<oxaImplant> createImplantByOrderCode(const std::string& orderCode, int quadrant,
                                                     int position);
