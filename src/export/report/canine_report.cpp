/*
 * Fills a text template with the results of a canine study and returns the finished page. The
 * heading fields are set once, and the block "items" is repeated for each cell of the grid. Errors
 * of the template library are caught here and come back as an empty page with a reason.
 */
#include "export/report/canine_report.h"

#include <QCoreApplication>

#include "export/report/text_template.h"

std::string writeCanineReportHtml(const CanineReport& report, const std::string& templateText,
                                  QString* failure) {
  try {
    NL::Template::LoaderString loader;
    NL::Template::Template page(loader);
    page.load(templateText.c_str());
    page.set("pagetitle", QCoreApplication::translate("CanineHTML", "Canine Study").toStdString());
    page.set("CaseAndVersion", report.caseAndVersion.toStdString());
    page.set("Volume", std::to_string(report.volumeNumber));
    page.set("Params", report.parameters.toStdString());
    NL::Template::Block& items = page.findBlock("items");
    // The rows must exist before nodeAt can hand them out, one for each cell in the order of the
    // list.
    items.repeat(static_cast<int>(report.cells.size()));
    for (std::size_t i = 0; i < report.cells.size(); ++i) {
      const CanineReport::Cell& cell = report.cells[i];
      NL::Template::Node& row = items.nodeAt(i);
      row.set("cell", cell.label.toStdString());
      row.set("blockcolor", cell.colour.toStdString());
      // Six significant digits with a decimal point, whatever the user's locale. A cell without a
      // value shows "na", which keeps it apart from a volume of 0.
      row.set("volume", cell.volume ? QString::number(*cell.volume, 'g', 6).toStdString()
                                    : std::string("na"));
    }
    NL::Template::OutputString output;
    page.render(output);
    return output.stream.str();
  } catch (const NL::Template::TemplateError& error) {
    // The caller may pass no failure text; the empty result is then the only sign.
    if (failure)
      *failure = QCoreApplication::translate("CanineHTML", "The report's template is damaged: %1")
                     .arg(QString::fromStdString(error.what()));
    return {};
  }
}
