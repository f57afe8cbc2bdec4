#pragma once

#include <QString>
#include <functional>

class UserPrompts;

/// What a conversion needs of the program around it.
struct PdfPrintHooks {
  /// Says that the PDF could not be made. Must outlive the conversion.
  UserPrompts* prompts = nullptr;
  /// Shows a file to the user; the system's viewer unless replaced.
  std::function<bool(const QString& path)> openFile;
  /// Called once at the end, with whether the PDF was written and checked. A case report saves
  /// the case to the shell from here.
  std::function<void(bool written)> finished;
};

/// Renders the XHTML page off screen, prints it on A4 into `pdfPath` and shows the PDF: for a case
/// report a temporary copy, so that the viewer does not hold the case's file open. When the page
/// cannot be loaded or the PDF cannot be written, the user is told and the page is shown instead;
/// an older PDF of the same name is never shown in place of the new one. Returns at once; runs on
/// through the event loop of the GUI thread.
void convertHtmlToPdf(const QString& htmlPath, const QString& pdfPath, bool isCaseReport,
                      PdfPrintHooks hooks);

/// Opens a file in the program the system chooses for it.
bool openFileWithShell(const QString& path);
