#include "export/report/pdf_printer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QUrl>
#include <QWebEnginePage>
#include <memory>

#include "support/files/files.h"
#include "support/files/platform.h"
#include "support/prompts/user_prompts.h"

namespace {

// 12 mm.
constexpr double kMarginPoints = 34.0;

struct PdfPrintJob {
  QString pdfPath;
  QString htmlPath;
  bool isCaseReport = false;
  PdfPrintHooks hooks;

  void fail() const {
    if (hooks.prompts)
      hooks.prompts->show(
          {.text = QCoreApplication::translate("Message", "Creation of  PDF failed"),
           .title = QCoreApplication::translate("Message", "Drilling Plan"),
           .icon = QMessageBox::Critical});
    hooks.openFile(htmlPath);
    if (hooks.finished) hooks.finished(false);
  }

  void writePdfAndOpen(const QByteArray& bytes) const {
    if (bytes.isEmpty() || !replaceFile(pdfPath, bytes) || QFileInfo(pdfPath).size() <= 0) {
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
        [page, job](const QByteArray& bytes) {
          job->writePdfAndOpen(bytes);
          page->deleteLater();
        },
        layout);
  });
  page->load(QUrl::fromLocalFile(htmlPath));
}
