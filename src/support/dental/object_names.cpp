/*
 * Looks a name up in a short fixed table and returns its English description, or the name itself
 * when it is not listed.
 */
#include "support/dental/object_names.h"

#include <utility>

std::string getObjectDescription(std::string_view name) {
  static constexpr std::pair<const char*, const char*> kDescriptions[] = {
      {kModelScanNames.upper, "Model scan of upper jaw"},
      {kModelScanNames.lower, "Model scan of lower jaw"},
      {kWaxupNames.upper, "Waxup scan of upper jaw"},
      {kWaxupNames.lower, "Waxup scan of lower jaw"},
      {kStentNames.upper, "Stent construction of upper jaw"},
      {kStentNames.lower, "Stent construction of lower jaw"},
      {kReferenceBrickNames.upper, "LEGO Reference of upper jaw"},
      {kReferenceBrickNames.lower, "LEGO Reference of lower jaw"},
      {kTemplateScanNames.upper, "Stent of upper jaw"},
      {kTemplateScanNames.lower, "Stent of lower jaw"},
      {"ScanAbutments", "Scan posts"},
  };
  for (const auto& [known, description] : kDescriptions) {
    // Compares the characters, not the pointers, and must match in full and in case:
    // "scanabutments" would come back unchanged.
    if (name == known) return description;
  }
  return std::string(name);
}
