#pragma once

// What the tests of the printed plans share: a case saved through the shell, the window's
// stand-in, the wait for a plan's PDF and what outside tools read of it.

#include <QString>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "implants/implant_environment.h"
#include "planning/commands/command_router.h"
#include "planning/export/exports.h"
#include "planning/window_interfaces.h"
#include "tests/catalogue/scratch_catalogue.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/case_store.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "tests/support/test_files.h"

namespace test {

struct NoWindow : IWindowShell {};

inline std::string squeezed(const std::string& text) {
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

/// The printed plan as pdftotext reads it, its blanks collapsed.
inline std::string printedText(const QString& pdf) {
  return squeezed(runCommand("pdftotext -raw '" + pdf.toStdString() + "' -").output);
}

/// The pages of the printed plan as pdfinfo counts them.
inline int printedPages(const QString& pdf) {
  const std::string info = runCommand("pdfinfo '" + pdf.toStdString() + "'").output;
  std::smatch pages;
  return std::regex_search(info, pages, std::regex("Pages: +(\\d+)")) ? std::stoi(pages[1]) : 0;
}

/// What outside tools make of a printed plan and its page: pdfinfo gives the plan the page's
/// title, and xmllint finds the page well-formed. Both are kept as "plans/<name>.pdf" and
/// "plans/<name>.html".
inline void expectPlanFilesWhole(const QString& pdf, const QString& html, const std::string& name) {
  const std::string page = readBytes(html.toStdString());
  std::smatch title;
  ASSERT_TRUE(std::regex_search(page, title, std::regex("<title>([^<]+)</title>"))) << page;
  const std::string info = runCommand("pdfinfo '" + pdf.toStdString() + "' 2>&1").output;
  EXPECT_TRUE(std::regex_search(info, std::regex("(^|\n)Title: +" + title[1].str() + "\n")))
      << info;
  const CommandResult lint =
      runCommand("xmllint --noout --nonet '" + html.toStdString() + "' 2>&1");
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
  EXPECT_EQ(lint.output, "");
  keepOutput(pdf.toStdString(), "plans/" + name + ".pdf");
  keepOutput(html.toStdString(), "plans/" + name + ".html");
}

/// Waits for the plans that a document prints. It hangs on the document's hook once, since the
/// document keeps its hooks: a wait of its own for each plan would leave the earlier ones behind.
class PlanPrints {
 public:
  explicit PlanPrints(Exports& exports) {
    exports.reportPrinted.add([this](bool written) { m_written = written; });
  }
  PlanPrints(const PlanPrints&) = delete;
  PlanPrints& operator=(const PlanPrints&) = delete;

  /// Runs `start`, and while `started` says that a plan is on its way, waits a minute at most for
  /// its PDF. Whether the PDF was written; none when no printing ended.
  std::optional<bool> run(
      const std::function<void()>& start,
      const std::function<bool()>& started = [] { return true; }) {
    m_written.reset();
    start();
    if (started()) {
      EXPECT_TRUE(test::waitUntil([this] { return m_written.has_value(); }));
    }
    return m_written;
  }

 private:
  std::optional<bool> m_written;
};

/// The phantom's CT in the views of a document that makes its cases through the shell, in
/// `folder`/cases, with the sample catalogue; what the plans show is recorded in `shown`.
class PlanExportTest : public ScratchCatalogue {
 protected:
  PlanExportTest() {
    open();
    environment.catalogue = &catalogue;
    environment.prompts = &viewed.prompts;
    shell->store = qPath(folder / "cases");
    makeCasesThrough(doc, shell);
    doc.surroundings().window = &window;
    doc.exports().showReport = [this](const QString& path) {
      shown.push_back(path);
      return true;
    };
  }

  /// Saves the document as the shell's new case of the lower jaw.
  void saveNewCase() {
    session.setCurrentJaw(kLowerJaw);
    session.SetModifiedFlag(true);
    doc.executeCommand(oxaGuiCommand::CreateCase);
  }

  ScopedImplantEnvironment environment;
  ViewedDocument viewed;
  CTarveluneDoc& doc = viewed.doc;
  CaseSession& session = viewed.session;
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  NoWindow window;
  std::vector<QString> shown;
  PlanPrints prints{doc.exports()};
};

}  // namespace test
