#pragma once

// The drill table of an implant on the maker's Tandel kit: a check list of the implant, its
// multi-unit abutment and the drills of its sequence, each drill with a box for the surgeon to
// tick. The sequence is the catalogue's, stored per pair of implant and abutment.

#include <QString>
#include <functional>
#include <string>

class oxaImplant;

/// The resource that holds the table's template: a block "items" whose body is one row.
inline constexpr const char* kDrillTableTemplate = ":/IMAGES/drillTableHTMLTemplate";

/// The drill order codes of the implant's sequence, separated by ";": empty off the Tandel kit or
/// without a catalogue entry for the implant and its abutment.
QString getImplantDrillList(const oxaImplant& implant);

/// What one table shows. Descriptions come from the catalogue; `describe` gives one per code.
struct DrillTableInput {
  QString implantCode = {};
  QString abutmentCode = {};
  QString abutmentDescription = {};
  QString drillList = {};
  /// The catalogue's description of a drill's order code, empty when it has none.
  std::function<QString(const QString& code)> describe = {};
};

/// The rendered rows of `templateText`, the implant and abutment first, then one row per drill of
/// the list in its order; empty parts of the list give no row. Every value is escaped. A template
/// without the block "items" gives a paragraph that says the drill table is missing.
std::string buildDrillTableHtml(const DrillTableInput& input, const std::string& templateText);

/// The implant's table from the program's template and the catalogue.
std::string buildDrillTableHtml(const oxaImplant& implant);
