/*
 * Picks the implants that a navigator table covers, groups them into pages as JSON and fills a
 * text template with them. buildBiomet3iProtocolData filters through
 * qualifiesForNavigatorProtocol, and its result goes to renderBiomet3iProtocol together with the
 * template text. That one JSON value is rendered twice by the same code, first into a built-in
 * check table for the diagnostics, then into the caller's template, so both templates need a
 * "pages" block with an "implants" block inside. An exception while rendering ends in a log line
 * and an empty string.
 */
#include "export/report/navigator_protocol.h"

#include <cmath>

#include "catalogue/makers/navigator_params.h"
#include "export/report/text_template.h"
#include "kernel/base/log.h"
#include "support/dental/surgical_kits.h"
#include "support/files/resources.h"

namespace {

constexpr std::size_t kImplantsPerPage = 5;
constexpr double kShortDistance = 5;
constexpr double kDistanceTolerance = 0.0001;
constexpr const char* kCompany = "BIOMET 3i";

/// What each navigator entry is expected to hold, as the check table names it.
struct CheckRow {
  const char* caption;
  const char* field;  // of the implant, or of its entry after "info."
};

// The order here is the order of the printed rows. Each field must equal a name that
// setImplantFields sets, such as "diameter" or "info.Tap"; captions may repeat, since the fields
// tell the rows apart.
constexpr CheckRow kPlacementRows[] = {
    {"Implant Label", "label"},
    {"Implant Catalog Code", "order_code"},
    {"Implant Catalog Diameter (mm)", "diameter"},
    {"Implant Catalog Length (mm)", "length"},
    {"Prolongation", "Prolongation"},
    {"Tissue Punch", "info.Tissue_Punch"},
    {"Cortical Perforator", "info.Cortical_Perforator"},
    {"Twist Drill / Handle - Side", "info.Twist_Drill_Handle_Side"},
    {"Countersink Drill", "info.Countersink_Drill"},
    {"Shaping Drill^", "info.Shaping_Drill1"},
    {"Shaping Drill^", "info.Shaping_Drill2"},
    {"Shaping Drill", "info.Shaping_Drill3"},
    {"Shaping Drill", "info.Shaping_Drill4"},
    {"Tap^", "info.Tap"},
    {"Implant Mount", "info.Implant_Mount"},
};

constexpr CheckRow kAnalogRows[] = {
    {"Bone Profiler", "info.Bone_Profiler"},
    {"Analog Mount", "info.Analog_Mount"},
    {"Analog Type", "info.Analog_Type"},
};

/// The properties an implant's rows may name: its own fields and every field of its entry.
void setImplantFields(NL::Template::Node& node, const nlohmann::json& implant) {
  // Strings are taken without the quotes that dump() would add, null becomes an empty text, and a
  // number such as 36 becomes "36".
  const auto text = [](const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
  };
  for (const auto& [key, value] : implant.items()) {
    if (key != "info") node.set(key, text(value));
  }
  // The entry is null when the table has none for this prolongation; the implant then keeps its
  // own fields and sets no "info." names.
  if (!implant.contains("info") || !implant["info"].is_object()) return;
  for (const auto& [key, value] : implant["info"].items()) node.set("info." + key, text(value));
}

std::string captioned(const CheckRow& row) {
  std::string caption = row.caption;
  caption.resize(std::max<std::size_t>(caption.size(), 30), ' ');
  return caption + "| {{ " + row.field + " }}\n";
}

/// The data as a plain table, for the diagnostics.
std::string checkTemplate() {
  const std::string rule(60, '=');
  const std::string thin(60, '-');
  std::string text = "Table\n" + rule + "\n{% block pages %}" + captioned({"Page #", "page"}) +
                     "{% block implants %}" + thin + "\nImplant Placement\n" + thin + "\n";
  for (const CheckRow& row : kPlacementRows) text += captioned(row);
  text += thin + "\nAnalog Placement\n" + thin + "\n";
  for (const CheckRow& row : kAnalogRows) text += captioned(row);
  return text + rule + "\n{% endblock %}{% endblock %}";
}

/// Renders `text` with one copy of "pages" per page and of its "implants" per implant. Throws
/// `NL::Template::TemplateError` for a template without them.
std::string render(const std::string& text, const nlohmann::json& data) {
  NL::Template::LoaderString loader;
  NL::Template::Template page(loader);
  page.load(text.c_str());
  NL::Template::Block& pages = page.findBlock("pages");
  // Operator[] on a const value cannot add a missing key, so the data must hold "pages" and each
  // page "implants".
  const nlohmann::json& pageList = data["pages"];
  pages.repeat(static_cast<int>(pageList.size()));
  for (std::size_t p = 0; p < pageList.size(); ++p) {
    NL::Template::Node& node = pages.nodeAt(p);
    node.set("page", std::to_string(p + 1));
    NL::Template::Block& implants = node.findBlock("implants");
    const nlohmann::json& implantList = pageList[p]["implants"];
    implants.repeat(static_cast<int>(implantList.size()));
    for (std::size_t i = 0; i < implantList.size(); ++i)
      setImplantFields(implants.nodeAt(i), implantList[i]);
  }
  NL::Template::OutputString output;
  page.render(output);
  return output.stream.str();
}

}  // namespace

std::string navigatorProlongation(double sleeveDistance) {
  // With the tolerance, 5.00005 counts as short and 5.2 as long.
  return std::abs(sleeveDistance - kShortDistance) <= kDistanceTolerance ? "Short" : "Long";
}

bool qualifiesForNavigatorProtocol(const ProtocolImplant& implant, const nlohmann::json& table) {
  using namespace oxaSurgicalKit;
  if (implant.company != kCompany) return false;
  if (implant.kit != zarn_3i_japan && implant.kit != Zarn_3i_Kit &&
      implant.kit != Zarn_3i_Kit_Sleeve)
    return false;
  // Asked for with "Short" whatever the implant's own distance is, so a long one can qualify here
  // and still get null for its long entry.
  const nlohmann::json entry = getNavigatorParam(table, implant.orderCode, "Short");
  return !entry.is_null() && !((entry.is_object() || entry.is_array()) && entry.empty());
}

nlohmann::json buildBiomet3iProtocolData(const std::vector<ProtocolImplant>& implants,
                                         const nlohmann::json& table, int notationScheme) {
  nlohmann::json pages = nlohmann::json::array();
  for (const ProtocolImplant& implant : implants) {
    if (!qualifiesForNavigatorProtocol(implant, table)) continue;
    // A page is opened only when an implant needs it, so none stays empty: 12 qualifying implants
    // give pages of 5, 5 and 2. The empty() test comes first because back() needs an element.
    if (pages.empty() || pages.back()["implants"].size() == kImplantsPerPage)
      pages.push_back({{"implants", nlohmann::json::array()}});
    const std::string prolongation = navigatorProlongation(implant.sleeveDistance);
    nlohmann::json object = {{"order_code", implant.orderCode},
                             {"diameter", implant.diameter},
                             {"length", implant.length},
                             {"Prolongation", prolongation},
                             {"info", getNavigatorParam(table, implant.orderCode, prolongation)}};
    // Quadrant 3 and position 6 give "36", joined as text and not added. Scheme 2 stores a number,
    // which setImplantFields turns into text.
    if (notationScheme == 1)
      object["label"] = std::to_string(implant.quadrant) + std::to_string(implant.position);
    else if (notationScheme == 2)
      object["label"] = implant.universalNumber;
    pages.back()["implants"].push_back(std::move(object));
  }
  if (pages.empty()) return nullptr;
  return {{"pages", std::move(pages)}};
}

std::string readBiomet3iProtocolTemplate() {
  return readResourceBytes(QStringLiteral(":/CAD/Biomet3iProtocolTemplate")).toStdString();
}

std::string renderBiomet3iProtocol(const nlohmann::json& data, const std::string& pageTemplate) {
  auto log = logfile::diagnostics();
  // This runs outside the try block: the replace handler substitutes invalid UTF-8 where the
  // default handler would throw out of the function.
  log << data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  if (data.is_null() || data.empty()) return {};
  try {
    // Rendered first, so that the table is in the log even if the caller's template then throws.
    log << render(checkTemplate(), data) << '\n';
    std::string page = render(pageTemplate, data);
    log << page << '\n';
    return page;
  } catch (const std::exception& error) {
    log << "Biomet3i Protocol generation exception: " << error.what() << '\n';
    return {};
  }
}
