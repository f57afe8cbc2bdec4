// The main window's developer entries for scan abutments and scan bodies.

#include <QCoreApplication>
#include <QFile>

#include "catalogue/catalogue.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/modelling/scan_body_fit_mesh.h"
#include "mainwindow/combination_test.h"
#include "mainwindow/main_window.h"
#include "mainwindow/menus/window_menus.h"
#include "planning/application_services.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"

// Offers three separate developer actions on scan abutments and scan bodies, which share no state
// of their own. One reads a JSON file of combinations, places them in the case and then asks for
// the views and toolbars to be refreshed. Another deletes the scan abutments of the case and
// reports how many went. The last builds a fixed set of fit meshes and writes them to the debug
// folder, and does so only while logging is on.
void MainWindow::menuSlot7() {
  const QStringList files = m_doc.prompts().chooseFiles({.kind = FileRequest::OpenFile,
                                                         .title = tr("json file"),
                                                         .filter = "*.json",
                                                         .parent = this});
  if (files.isEmpty()) return;
  QFile file(files.front());
  if (!file.open(QIODevice::ReadOnly)) {
    m_doc.prompts().warn(tr("Cannot read %1: %2").arg(files.front(), file.errorString()));
    return;
  }
  const Catalogue* catalogue = m_doc.application().catalogue();
  // Yields either a QString with the reason for refusal or the parsed request, so the reason is
  // tested before the request is taken out. Without a catalogue the reader gets a null database.
  auto request =
      readCombinationRequest(file.readAll(), catalogue ? catalogue->database.get() : nullptr);
  if (const auto* reason = std::get_if<QString>(&request)) {
    m_doc.prompts().warn(
        tr("The combinations of %1 cannot be laid out: %2").arg(files.front(), *reason));
    return;
  }
  const CombinationRequest& read = std::get<CombinationRequest>(request);
  // Skipped entries only cause a warning; the remaining ones are still placed.
  if (!read.skipped.isEmpty()) {
    m_doc.prompts().warn(tr("These entries name no implant or no abutment and are left out:\n%1")
                             .arg(read.skipped.join('\n')));
  }
  // Hidden while the scan bodies are placed, shown again with every view rendered.
  placeCombinations(m_doc, read, [this] { hide(); });
  m_doc.ui().request(Refresh::RenderAll | Refresh::MiddleToolbars | Refresh::BottomToolbar |
                     Refresh::TeethList);
  show();
}

void MainWindow::menuSlot5() {
  const int removed = m_doc.objects().removeScanAbutments();
  // Hides MainWindow::tr within this function, so the texts are looked up in the "Message"
  // translation context.
  const auto tr = [](const char* text) { return QCoreApplication::translate("Message", text); };
  menus().tell(removed == 0   ? tr("The case holds no scan abutments to delete.")
               : removed == 1 ? tr("The scan abutment is deleted.")
                              : tr("The %1 scan abutments are deleted.").arg(removed));
}

void MainWindow::pr_fitAstraScanbody() {
  struct Body {
    // Handed to makeScanBodyFitMesh in this order.
    double a, b, c, d;
    const char* file;
  };
  const Body bodies[] = {{6, 5, 9, 3, "astra-scanbody-chamfer.pol"},
                         {5, 5, 12, 3, "astra-scanbody-rot.pol"},
                         {5, 5, 10, 3, "astra-scanbody-rot35.pol"},
                         {5, 4.5, 9, 3, "Straumann-Antirot.pol"},
                         {5, 4.5, 9, 3, "Straumann-Synocta.pol"}};
  if (!logfile::isLogging()) return;
  for (const Body& body : bodies) {
    const auto mesh = makeScanBodyFitMesh(body.a, body.b, body.c, body.d, false);
    std::string reason;
    // With no mesh the write is never tried, so the log line then has an empty reason. Either
    // failure moves on to the next body.
    if (!mesh || !mesh->writePolFile(logfile::debugPath(body.file), &reason))
      logfile::diagnostics() << "no fit mesh " << body.file << ' ' << reason << '\n';
  }
}
