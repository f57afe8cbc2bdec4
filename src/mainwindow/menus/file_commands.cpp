#include "mainwindow/menus/file_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "guide/stent.h"
#include "mainwindow/main_window.h"
#include "planning/case/case_session.h"
#include "planning/refresh_queue.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "support/files/files.h"
#include "support/prompts/user_prompts.h"

namespace {

class Text {
  Q_DECLARE_TR_FUNCTIONS(MainWindow)
};

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString chooseFile(CTarveluneDoc& doc, FileRequest request) {
  request.parent = doc.window().widget();
  return doc.prompts().chooseFile(request);
}

}  // namespace

void importStentConstruction(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  const QString path = chooseFile(
      doc, {.kind = FileRequest::OpenFile,
            .title = QStringLiteral("import Stent"),
            .start = doc.window().settings().openDemoCaseDir,
            .filter = QStringLiteral(
                "Stent definitions (*.stent);;all (*.wrl;*.vrml;*.3dm;*.stl;*.pol)")});
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    doc.prompts().warn(Text::tr("The template design %1 could not be read: %2")
                           .arg(shown(path), file.errorString()));
    return;
  }
  const QByteArray text = file.readAll();
  oxaStent* stent = doc.templateWorkflow().getStent(true);
  if (!stent) return;
  if (!stent->readDesignText(text)) {
    doc.prompts().warn(Text::tr("%1 holds no template design; the design stays as it was.")
                           .arg(shown(path)));
    return;
  }
  stent->parseDesign();
  doc.templateWorkflow().storeDesign();
  doc.session().SetModifiedFlag(true);
  doc.ui().request(Refresh::MiddleToolbars | Refresh::Render3D);
}

void exportStentConstruction(MainWindow& window) {
  CTarveluneDoc& doc = window.document();
  oxaStent* stent = doc.templateWorkflow().getStent(true);
  if (!stent) return;
  const QString path = chooseFile(
      doc, {.kind = FileRequest::SaveFile,
            .title = QStringLiteral("export Stent"),
            .start = doc.window().settings().openDemoCaseDir,
            .filter = Text::tr(
                "Stent geometry file (*.stent);;all (*.wrl;*.vrml;*.3dm;*.stl;*.pol)")});
  if (path.isEmpty()) return;
  if (QString error; !replaceFile(path, stent->writeDesignText(), &error)) {
    doc.prompts().warn(
        Text::tr("The template design could not be written to %1: %2").arg(shown(path), error));
  }
}
