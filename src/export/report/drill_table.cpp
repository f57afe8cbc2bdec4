/*
 * Builds the HTML table of the drills for one implant: a row for the implant, one for the
 * abutment, and then one for each drill with a box to tick. The overload for an implant gathers
 * codes, descriptions and the drill list from the catalogue texts and hands them to the overload
 * that fills the template. That one takes its data from its arguments, so it can be used with
 * other input.
 */
#include "export/report/drill_table.h"

#include <QCoreApplication>

#include "export/report/html_writer.h"
#include "export/report/text_template.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "kernel/base/log.h"
#include "support/dental/surgical_kits.h"
#include "support/files/resources.h"

namespace {

/// An empty box to tick.
constexpr const char* kBallotBox = "&#x2610;";

std::string utf8(const QString& text) { return text.toStdString(); }

QString describe(const QString& code) {
  return ImplantEnvironment::current().getCatalogText(code, QStringLiteral("Description"));
}

// The name of the description field is a parameter because the two fixed rows fill "drillName" and
// the drill rows "drillname".
void setRow(NL::Template::Node& row, const std::string& first, const QString& code,
            const char* descriptionKey, const QString& description) {
  row.set("firstcoll", first);
  row.set("drill", utf8(code));
  row.set(descriptionKey, utf8(description));
}

}  // namespace

// Other kits give an empty list, and the table then has only its two fixed rows. The catalogue key
// joins both order codes: "A1" and "B2" are looked up as "A1-B2".
QString getImplantDrillList(const oxaImplant& implant) {
  if (implant.getSurgicalKitEnum() != oxaSurgicalKit::Travex_Tandel) return {};
  const QString key = QString::fromStdString(implant.getOrderCode()) + '-' +
                      QString::fromStdString(implant.getOrderCodeAbutment());
  return ImplantEnvironment::current().getCatalogText(key, QStringLiteral("drill"));
}

std::string buildDrillTableHtml(const DrillTableInput& input, const std::string& templateText) {
  QStringList drills = input.drillList.split(';', Qt::KeepEmptyParts, Qt::CaseSensitive);
  // Empty parts come from doubled or closing semicolons, and from an empty list, which splits into
  // one empty part. "D1;;D2;" leaves D1 and D2.
  drills.removeAll(QString());
  try {
    NL::Template::LoaderString loader;
    NL::Template::Template table(loader);
    table.load(templateText.c_str());
    NL::Template::Block& items = table.findBlock("items");
    // Two more rows than drills, for the implant and the abutment: three drills make five rows,
    // with the drills at 2 to 4.
    items.repeat(static_cast<int>(drills.size()) + 2);
    setRow(items.nodeAt(0), "implant", input.implantCode, "drillName", input.implantCode);
    setRow(items.nodeAt(1), "Multi-Unit Abutment", input.abutmentCode, "drillName",
           input.abutmentDescription);
    for (qsizetype k = 0; k < drills.size(); ++k) {
      NL::Template::Node& row = items.nodeAt(static_cast<std::size_t>(k) + 2);
      setRow(row, {}, drills[k], "drillname",
             input.describe ? input.describe(drills[k]) : QString());
      // Must follow setRow, which sets the same field to an empty text. The box is an HTML entity,
      // so it goes in as markup; escaped, it would show as its code.
      row.setMarkup("firstcoll", kBallotBox);
    }
    NL::Template::OutputString output;
    table.render(output);
    return output.stream.str();
  } catch (const NL::Template::TemplateError& error) {
    // The technical reason goes to the log, and the page gets a visible notice in place of the
    // table, so a reader sees that the drills are not listed.
    logfile::diagnostics() << error.what() << '\n';
    const QString missing = QCoreApplication::translate(
        "SurgicalHTML",
        "The drill table is missing: check the drill sequence in the maker's "
        "documentation.");
    return "<p class='notice'>" + escapeHtml(utf8(missing)) + "</p>";
  }
}

// Reads the drill list and the descriptions through the current ImplantEnvironment, so that must
// hold the right catalogue when this is called.
std::string buildDrillTableHtml(const oxaImplant& implant) {
  const QString abutment = QString::fromStdString(implant.getOrderCodeAbutment());
  return buildDrillTableHtml(
      {.implantCode = QString::fromStdString(implant.getOrderCode()),
       .abutmentCode = abutment,
       .abutmentDescription = describe(abutment),
       .drillList = getImplantDrillList(implant),
       .describe = describe},
      readResourceBytes(QString::fromLatin1(kDrillTableTemplate)).toStdString());
}
