#include "export/report/pdf_printer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <memory>

#include "export/report/pdf_title.h"
#include "kernel/base/log.h"
#include "support/files/files.h"
#include "support/files/platform.h"
#include "support/prompts/user_prompts.h"

namespace {

// 12 mm.
constexpr double kMarginPoints = 34.0;

// A link to the page itself would become, in the PDF, a link to the page's file, which is a
// temporary one: the captions keep their look and lose the link.
constexpr char kUnlinkSelfLinks[] = R"(
  for (const anchor of document.querySelectorAll('a[href]')) {
    if (anchor.href.split('#')[0] === location.href.split('#')[0]) anchor.removeAttribute('href');
  }
)";

struct PdfPrintJob {
  QString pdfPath;
  QString htmlPath;
  bool isCaseReport = false;
  PdfPrintHooks hooks;

  /// A file that could not be written is named first, with the system's reason.
  void fail(const QString& reason = {}) const {
    const QString failed = QCoreApplication::translate("Message", "Creation of  PDF failed");
    if (hooks.prompts)
      hooks.prompts->show({.text = reason.isEmpty() ? failed : reason + "\n\n" + failed,
                           .title = QCoreApplication::translate("Message", "Drilling Plan"),
                           .icon = QMessageBox::Critical});
    hooks.openFile(htmlPath);
    if (hooks.finished) hooks.finished(false);
  }

  void writePdfAndOpen(QByteArray bytes, const QString& title) const {
    if (!bytes.isEmpty() && !title.isEmpty()) {
      if (std::optional<QByteArray> titled = withPdfTitle(bytes, title)) {
        bytes = std::move(*titled);
      } else {
        logfile::diagnostics() << "the PDF's trailer cannot be read: it goes out without a title\n";
      }
    }
    QString error;
    if (!bytes.isEmpty() && !replaceFile(pdfPath, bytes, &error)) {
      fail(QCoreApplication::translate("Message", "%1 cannot be written: %2")
               .arg(QDir::toNativeSeparators(pdfPath), error));
      return;
    }
    if (bytes.isEmpty() || QFileInfo(pdfPath).size() <= 0) {
      fail();
      return;
    }
    QString shown = pdfPath;
    if (isCaseReport) {
      const QString copy = getTempFolder() + "/tmp-" + QFileInfo(pdfPath).fileName();
      QFile::remove(copy);
      if (QFile::copy(pdfPath, copy)) shown = copy;
    }
    hooks.openFile(shown);
    if (hooks.finished) hooks.finished(true);
  }
};

// The page's <title>; empty without one, where the engine gives the address or the file's name
// instead.
QString documentTitle(const QWebEnginePage& page) {
  const QString title = page.title();
  const QUrl url = page.url();
  if (title == url.toString() || title == url.toDisplayString() || title == url.toLocalFile() ||
      title == url.fileName())
    return {};
  return title;
}

}  // namespace

bool openFileWithShell(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void convertHtmlToPdf(const QString& htmlPath, const QString& pdfPath, bool isCaseReport,
                      PdfPrintHooks hooks) {
  prepareWebEngine();
  if (!hooks.openFile) hooks.openFile = openFileWithShell;
  auto job = std::make_shared<const PdfPrintJob>(
      PdfPrintJob{pdfPath, htmlPath, isCaseReport, std::move(hooks)});
  auto* page = new QWebEnginePage();
  // Run as part of the load, so that loadFinished sees the page as it is printed.
  QWebEngineScript unlink;
  unlink.setSourceCode(kUnlinkSelfLinks);
  unlink.setInjectionPoint(QWebEngineScript::DocumentReady);
  unlink.setWorldId(QWebEngineScript::ApplicationWorld);
  page->scripts().insert(unlink);
  QObject::connect(page, &QWebEnginePage::loadFinished, page, [page, job](bool ok) {
    if (!ok) {
      job->fail();
      page->deleteLater();
      return;
    }
    // No printer reaches the edge of the paper: a figure there would be lost.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints),
                             QPageLayout::Point, QMarginsF());
    page->printToPdf(
        [page, job, title = documentTitle(*page)](const QByteArray& bytes) {
          job->writePdfAndOpen(bytes, title);
          page->deleteLater();
        },
        layout);
  });
  page->load(QUrl::fromLocalFile(htmlPath));
}
