#pragma once

// The maker's surgical protocol for BIOMET 3i implants planned with a navigator kit: for each
// implant the drills, punch, tap and mounts of the navigator table, five implants to a page. The
// surgical plan puts the rendered page in place of its hidden element.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

/// An implant of the case as the protocol looks at it.
struct ProtocolImplant {
  std::string company;
  std::string orderCode;
  std::string diameter;
  std::string length;
  int kit = 0;
  double sleeveDistance = 0;
  int quadrant = 0;
  int position = 0;
  int universalNumber = 0;
};

/// "Short" for the navigator's short sleeve distance of 5 mm, else "Long".
std::string navigatorProlongation(double sleeveDistance);

/// Whether the implant takes part: BIOMET 3i's own, planned with a navigator kit, and with a
/// short entry in `table`.
bool qualifiesForNavigatorProtocol(const ProtocolImplant& implant, const nlohmann::json& table);

/// The pages of the qualifying implants in their order, each with its navigator entry ("info",
/// null when the table has none). Null when none qualifies. `notationScheme` 1 labels the implants
/// with their two-digit number as a text, 2 with the universal number; 0 gives no label.
nlohmann::json buildBiomet3iProtocolData(const std::vector<ProtocolImplant>& implants,
                                         const nlohmann::json& table, int notationScheme);

/// The protocol page's template, ":/CAD/Biomet3iProtocolTemplate"; empty when there is none.
std::string readBiomet3iProtocolTemplate();

/// The page for `data` from `pageTemplate`, the data and a check table written to the
/// diagnostics. Empty for no data or a template that cannot be rendered, which is said on the
/// diagnostics: the plan then has no protocol section.
std::string renderBiomet3iProtocol(const nlohmann::json& data, const std::string& pageTemplate);
