#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimer>

#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/report/fq_plan.h"
#include "export/report/html_writer.h"
#include "export/report/pdf_printer.h"
#include "export/report/report_blocks.h"
#include "export/report/surgical_plan.h"
#include "export/report/text_template.h"
#include "export/report/travex_plan.h"
#include "export/report/x1_drilling_plan.h"
#include "support/dental/surgical_kits.h"
#include "tests/export/plan_page.h"
#include "tests/support/event_waits.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// A page such as the plans write: resources beside it, the case form from the writer and a table
// from a template, both holding a patient name that looks like markup and like a placeholder.
void writePage(const QString& folder, const char* title = nullptr) {
  ASSERT_TRUE(copyReportResources(folder, false, Edition()));
  std::ofstream out((folder + "/plan.html").toStdString());
  HDocumentScope scope(out);
  out << "<!DOCTYPE html>\n<html><head><meta charset='utf-8'/>"
         "<link href='styles/style.css' rel='stylesheet' type='text/css'/>";
  if (title) out << "<title>" << title << "</title>";
  out << "</head>";
  {
    HTag body("body", nullptr, true);
    writeCaseDataForm({.title = "SURGICAL PLAN", .patient = "O'Neil <b>%2"}, "", "", false,
                      Edition());
    NL::Template::LoaderString loader;
    NL::Template::Template table(loader);
    table.load(
        "<table class='bordered'>{% block row %}<tr><td>{{ tooth }}</td>"
        "<td>{{ name }}</td><td><img src='images/tick.gif' alt=''/></td></tr>"
        "{% endblock %}</table>");
    NL::Template::Block& rows = table.findBlock("row");
    rows.repeat(1);
    rows.nodeAt(0).set("tooth", "36");
    rows.nodeAt(0).set("name", "O'Neil <b>%2");
    NL::Template::OutputString rendered;
    table.render(rendered);
    out << rendered.stream.str();
  }
  out << "</html>\n";
}

// Kills the engine's renderers that descend from this process, and no other test's. A renderer is
// forked by the engine's zygote and keeps its command line.
void killOurRenderers() {
  std::map<pid_t, pid_t> parents;
  std::map<pid_t, bool> zygotes;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    std::ifstream status(entry.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("PPid:", 0) == 0) parents[pid] = std::stoi(line.substr(5));
    std::ifstream cmdline(entry.path() / "cmdline");
    const std::string arguments((std::istreambuf_iterator<char>(cmdline)), {});
    zygotes[pid] = arguments.find("--type=zygote") != std::string::npos;
  }
  const auto parentOf = [&](pid_t pid) {
    const auto found = parents.find(pid);
    return found == parents.end() ? 0 : found->second;
  };
  const auto isZygote = [&](pid_t pid) {
    const auto found = zygotes.find(pid);
    return found != zygotes.end() && found->second;
  };
  for (const auto& [pid, zygote] : zygotes) {
    if (!zygote || !isZygote(parentOf(pid))) continue;
    for (pid_t up = pid; up > 1; up = parentOf(up)) {
      if (up == getpid()) {
        kill(pid, SIGKILL);
        break;
      }
    }
  }
}

struct Conversion {
  ScriptedPrompts prompts;
  std::vector<QString> opened;
  std::optional<bool> written;

  void run(const QString& html, const QString& pdf, bool isCaseReport) {
    QEventLoop loop;
    convertHtmlToPdf(html, pdf, isCaseReport,
                     {.prompts = &prompts,
                      .openFile =
                          [this](const QString& path) {
                            opened.push_back(path);
                            return true;
                          },
                      .finished =
                          [this, &loop](bool ok) {
                            written = ok;
                            loop.quit();
                          }});
    QTimer::singleShot(test::kHung, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(written.has_value()) << "no end: the conversion hangs";
  }
};

TEST(PdfPrinter, ThePrintedPageHoldsThePatientAsTyped) {
  test::ScratchFolder scratch;
  const QString folder = QString::fromStdString((scratch / "report").string());
  writePage(folder);
  Conversion conversion;
  conversion.run(folder + "/plan.html", folder + "/plan.pdf", true);
  EXPECT_TRUE(*conversion.written);
  EXPECT_TRUE(conversion.prompts.shown.empty());
  ASSERT_EQ(conversion.opened.size(), 1u);
  EXPECT_TRUE(QFileInfo(conversion.opened[0]).fileName() == "tmp-plan.pdf")
      << conversion.opened[0].toStdString();

  const std::string text =
      test::runCommand("pdftotext -layout '" + (folder + "/plan.pdf").toStdString() + "' -").output;
  size_t found = 0;
  for (auto at = text.find("O'Neil <b>%2"); at != std::string::npos;
       at = text.find("O'Neil <b>%2", at + 1))
    ++found;
  EXPECT_EQ(found, 2u) << text;  // in the form and in the table
  EXPECT_NE(text.find("36"), std::string::npos);
}

SurgicalPlan twoImplantPlan() {
  SurgicalPlan plan;
  plan.frame.texts.title = "Surgical plan";
  plan.entries = {test::plannedImplant(1, 36), test::plannedImplant(2, 46)};
  return plan;
}

// Prints `page` beside the plans' resources in `scratch`: the PDF's path, empty when none was
// written.
std::string printedPlan(const test::ScratchFolder& scratch, const std::string& page) {
  const QString folder = QString::fromStdString((scratch / "report").string());
  EXPECT_TRUE(copyReportResources(folder, false, Edition()));
  test::writeBytes((folder + "/plan.html").toStdString(), page);
  Conversion conversion;
  conversion.run(folder + "/plan.html", folder + "/plan.pdf", false);
  return conversion.written.value_or(false) ? (folder + "/plan.pdf").toStdString() : std::string();
}

// An implant's page is one sheet high and its picture gives way to the rest; warnings that its
// page has no room for go on to sheets after it, and the next implant's page still begins on a
// sheet of its own, not over them.
TEST(PlanFiles, AnImplantPageTallerThanItsSheetRunsOnWithoutCoveringTheNext) {
  test::ScratchFolder scratch;
  SurgicalPlan plan = twoImplantPlan();
  for (int i = 1; i <= 60; ++i)
    plan.entries[0].warnings << QString("Warning %1 of implant 36.").arg(i);
  const std::string pdf = printedPlan(scratch, writeSurgicalPlan(plan));
  ASSERT_FALSE(pdf.empty());
  const std::string text = test::runCommand("pdftotext -raw '" + pdf + "' -").output;
  EXPECT_NE(text.find("Warning 60 of implant 36."), std::string::npos) << text;
  // Sheets are parted by form feeds.
  const size_t next = text.find("2 | Implant Position 46");
  ASSERT_NE(next, std::string::npos) << text;
  const size_t sheetStart = text.rfind('\f', next);
  const std::string sheet = text.substr(sheetStart, text.find('\f', next) - sheetStart);
  EXPECT_EQ(sheet.find("Warning"), std::string::npos) << sheet;
}

// A kit's fixed drill follows the sum in the drill's check, and a kit's drill that is not the sum
// of the terms has the difference as a term of its own: the longer texts wrap in their cells,
// whole, and each implant's page keeps to its sheet.
TEST(PlanFiles, TheDrillCheckWithAFixedDrillStandsWholeInItsCell) {
  test::ScratchFolder scratch;
  const QString folder = QString::fromStdString((scratch / "report").string());
  ASSERT_TRUE(copyReportResources(folder, false, Edition()));
  SurgicalPlan plan =
      test::surgicalPlanOf({test::plannedImplant(1, 36), test::plannedImplant(2, 46, 58)});
  const std::pair<const char*, const char*> checks[] = {
      {"24", "11.5 + 5 (+0.5) + 6.5 = 23.5, fixed drill 24"},
      {"27.47", "18 + 4 + 4 +  1.47 +0.54(tip) (-0.01)  = 28, Remove Guide"}};
  for (size_t i = 0; i < std::size(checks); ++i) {
    plan.entries[i].plan.drillLength = checks[i].first;
    plan.entries[i].plan.drillFormula = checks[i].second;
  }
  test::writeBytes((folder + "/plan.html").toStdString(), writeSurgicalPlan(plan));
  Conversion conversion;
  conversion.run(folder + "/plan.html", folder + "/plan.pdf", false);
  ASSERT_TRUE(*conversion.written);
  const std::string pdf = (folder + "/plan.pdf").toStdString();
  test::keepOutput(pdf, "plans/fixed-drill.pdf");
  const std::string info = test::runCommand("pdfinfo '" + pdf + "'").output;
  ASSERT_NE(info.find("Pages:"), std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(info.find("Pages:") + 6)), surgicalPlanPageCount(plan));
  // The cell's lines follow each other in reading order; the printer ligates "fi".
  std::string text = test::runCommand("pdftotext -raw '" + pdf + "' -").output;
  std::replace(text.begin(), text.end(), '\n', ' ');
  for (size_t at; (at = text.find("\xef\xac\x81")) != std::string::npos;) text.replace(at, 3, "fi");
  size_t check = 0;
  for (const auto& [drill, formula] : checks) {
    // The page shows a run of blanks as one.
    const std::string shown = QString(formula).simplified().toStdString();
    check = text.find("CHECK", check);
    ASSERT_NE(check, std::string::npos) << text;
    EXPECT_EQ(text.find(shown, check), text.find_first_not_of(' ', check + 5)) << text;
    ++check;
  }
}

// Prints `page` and checks that the printer makes the `pages` sheets that its footers count,
// and that each of its first `summaries` sheets ends in its own footer. The `pictures` beside the
// page are of the size that the plans take of the views.
void expectEverySheetCounted(const std::string& page, Edition edition, bool tandel, int pages,
                             int summaries, const std::string& name,
                             const QStringList& pictures = {}, std::string* printed = nullptr) {
  test::ScratchFolder scratch;
  const QString folder = QString::fromStdString((scratch / "report").string());
  ASSERT_TRUE(copyReportResources(folder, tandel, edition));
  QImage picture(650, 497, QImage::Format_RGB32);
  picture.fill(Qt::darkGray);
  for (const QString& name : pictures) ASSERT_TRUE(picture.save(folder + "/" + name));
  test::writeBytes((folder + "/plan.html").toStdString(), page);
  Conversion conversion;
  conversion.run(folder + "/plan.html", folder + "/plan.pdf", false);
  ASSERT_TRUE(*conversion.written) << name;
  const std::string pdf = (folder + "/plan.pdf").toStdString();
  const std::string info = test::runCommand("pdfinfo '" + pdf + "'").output;
  ASSERT_NE(info.find("Pages:"), std::string::npos) << info;
  EXPECT_EQ(std::stoi(info.substr(info.find("Pages:") + 6)), pages) << name;
  // Sheets are parted by form feeds.
  const std::string text = test::runCommand("pdftotext -raw '" + pdf + "' -").output;
  if (printed) *printed = text;
  size_t start = 0;
  for (int sheet = 1; sheet <= summaries; ++sheet) {
    const size_t end = text.find('\f', start);
    const std::string shown = text.substr(start, end - start);
    EXPECT_NE(shown.find("Page: " + std::to_string(sheet) + "/" + std::to_string(pages)),
              std::string::npos)
        << name << ", sheet " << sheet << ":\n"
        << shown;
    start = end + 1;
  }
}

// The footers count the sheets that the printer makes: entries made taller by a surface type or a
// long abutment's name take a row less on a summary page instead of pushing its footer onto a
// sheet of its own.
TEST(PlanFiles, EverySheetOfTheSummaryCarriesItsOwnFooterWhateverTheEntriesHold) {
  const struct {
    const char* name;
    const char* type;
    QStringList abutment;
  } cases[] = {
      {"plain", "", {}},
      {"abutment", "", {"Abutment straight 4.5", "AB-45-S"}},
      {"long abutment", "", {"Abutment straight 4.5 GH 2.5 Ti with screw", "AB-45-S-25-TI"}},
      {"type and abutment", "SLA", {"Abutment straight 4.5", "AB-45-S"}},
      {"type and long abutment", "SLA", {"Abutment straight 4.5 GH 2.5 Ti with screw", "AB-45"}}};
  for (const auto& [name, type, abutment] : cases) {
    SurgicalPlan plan = test::surgicalPlanOf({});
    for (int i = 0; i < 11; ++i) {
      SurgicalPlanEntry entry = test::plannedImplant(i + 1, 11 + i);
      entry.surfaceType = type;
      entry.abutmentParts = abutment;
      plan.entries.push_back(entry);
    }
    expectEverySheetCounted(writeSurgicalPlan(plan), Edition(), false, surgicalPlanPageCount(plan),
                            static_cast<int>(surgicalPlanSummaryPages(plan).size()), name);
  }
  // The partner edition's plan lists kits and sleeves too, or only the implants on the Tandel kit.
  for (const bool tandel : {false, true}) {
    for (const bool abutment : {false, true}) {
      TravexPlan plan;
      plan.allTandel = tandel;
      plan.frame.texts.title = "Surgical plan";
      for (int i = 0; i < 11; ++i) {
        TravexPlanEntry entry = test::travexImplant(i + 1, 31 + i);
        if (tandel) entry.kitCode = entry.sleeveCode = QString();
        if (abutment) {
          entry.surfaceType = "SLA";
          entry.abutmentParts = QStringList{
              tandel ? "Abutment straight 4.5 GH 2.5 Ti with screw" : "Abutment straight 4.5",
              "AB-45-S"};
        }
        plan.entries.push_back(entry);
      }
      expectEverySheetCounted(
          writeTravexPlan(plan), Edition(2), tandel, travexPlanPageCount(plan),
          static_cast<int>(travexSummaryPages(plan).size()),
          std::string(tandel ? "Tandel" : "kits") + (abutment ? " with abutments" : ""));
    }
  }
}

// The partner's plans keep their footers' count however long the plan's warnings run: a canal
// guessed over several stretches on both sides, and a template that no longer fits the plan,
// take the room of entries on the first sheet, or sheets of their own.
// A guessed stretch of a canal, as the plans word one: of two lines.
QString guessedStretch(int k) {
  return QString(
             "%1 nerve: over 4.2 mm from (12.5, -31.25, 8.75) to (14.0, -27.5, 9.25) the canal "
             "could not be told from the bone; its course there is a guess.")
      .arg(k % 2 ? "Right" : "Left");
}

QStringList guessedStretches(int count) {
  QStringList stretches;
  for (int k = 0; k < count; ++k) stretches << guessedStretch(k);
  return stretches;
}

// How often the printed `text` says that a stretch's course is a guess, wherever its lines break.
size_t guessesShown(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return test::count(text, "its course there is a guess.");
}

// The partner's plans keep their footers' count however long the plan's warnings run: a canal
// guessed over several stretches on both sides, and a template that no longer fits the plan,
// take the room of entries on the first sheet, or sheets of their own. An implant's own warnings
// that fill more than a sheet go on the sheets before its entry.
TEST(PlanFiles, EverySheetOfAnFqPlanCarriesItsOwnFooterWhateverItsWarnings) {
  const struct {
    bool surgical;
    int guessed;
    int own;
  } cases[] = {{true, 0, 0},  {true, 4, 0},   {true, 10, 0},  {true, 30, 0}, {false, 0, 0},
               {false, 4, 0}, {false, 10, 0}, {false, 30, 0}, {true, 0, 15}, {false, 4, 40}};
  for (const auto& [surgical, guessed, own] : cases) {
    FqPlan plan;
    plan.surgical = surgical;
    plan.caseId = "4711";
    for (const int position : {36, 46, 47, 48}) plan.entries.push_back(test::fqImplant(position));
    plan.entries[1].warnings = guessedStretches(own);
    if (guessed > 0) plan.warnings << "The drilling template no longer fits the plan.";
    plan.warnings << guessedStretches(guessed);
    const int pages = fqPlanPageCount(plan);
    std::string text;
    const std::string name = std::string(surgical ? "surgical" : "milling") + ", " +
                             std::to_string(guessed) + " guessed stretches, " +
                             std::to_string(own) + " of an implant";
    expectEverySheetCounted(writeFqPlan(plan), Edition(8), false, pages, pages, name, {}, &text);
    EXPECT_EQ(guessesShown(text), static_cast<size_t>(guessed + own)) << name;
  }
}

// The surgical plans' footers count their sheets however long their warnings run: the plan's take
// the room of the list's first row, or sheets of their own, and an implant's that its page has no
// room for beside its data go on to sheets after it, under its heading. A notice, an abutment, a
// drill scheme or a drill table leave its page less room.
TEST(PlanFiles, EverySheetOfTheSurgicalPlansCarriesItsOwnFooterWhateverItsWarnings) {
  const struct {
    int guessed;
    int own;
    bool fuller;
  } cases[] = {{0, 12, false}, {12, 0, false}, {40, 30, false}, {0, 9, true}, {0, 0, true}};
  QStringList pictures;
  for (const int ordinal : {1, 2})
    pictures << screenshotFileName(ordinal) << sketchFileName(ordinal);
  for (const auto& [guessed, own, fuller] : cases) {
    const std::string name = std::to_string(guessed) + " guessed stretches, " +
                             std::to_string(own) + " of an implant" + (fuller ? ", fuller" : "");
    SurgicalPlan surgical =
        test::surgicalPlanOf({test::plannedImplant(1, 36, fuller ? oxaSurgicalKit::Thommen_Kit : 0),
                              test::plannedImplant(2, 46)});
    TravexPlan travex;
    travex.frame.texts.title = "Surgical plan";
    travex.entries = {test::travexImplant(1, 36), test::travexImplant(2, 46)};
    for (ReportFrame* frame : {&surgical.frame, &travex.frame}) {
      frame->warnings = guessedStretches(guessed);
      if (fuller) frame->notice = "The drilling template no longer fits the plan.";
    }
    surgical.entries[0].warnings = travex.entries[0].warnings = guessedStretches(own);
    if (fuller) {
      SurgicalPlanEntry& first = surgical.entries[0];
      first.surfaceType = "SLA";
      first.abutmentParts = QStringList{"Abutment straight 4.5 GH 2.5 Ti with screw", "AB-45-S"};
      travex.entries[0].drillTable =
          "<table><tr><td>implant</td></tr><tr><td>A</td></tr><tr><td>B</td></tr></table>";
    }
    QStringList printed = pictures;
    if (fuller) {
      // The maker's drill scheme beside the plan, as where its pictures are installed.
      surgical.schemePictures = kDrillSchemePictures;
      printed << kDrillSchemePictures;
    }
    std::string text;
    int pages = surgicalPlanPageCount(surgical);
    expectEverySheetCounted(writeSurgicalPlan(surgical), Edition(), false, pages, pages,
                            "surgical, " + name, printed, &text);
    EXPECT_EQ(guessesShown(text), static_cast<size_t>(guessed + own)) << name;
    pages = travexPlanPageCount(travex);
    expectEverySheetCounted(writeTravexPlan(travex), Edition(2), false, pages, pages,
                            "partner, " + name, pictures, &text);
    EXPECT_EQ(guessesShown(text), static_cast<size_t>(guessed + own)) << name;
  }
}

// The drilling plan's footers count its sheets however long its warnings run: the case's
// sentences take the room of the first configuration's page, or sheets of their own, and a
// sleeve's sentences go with it, or on to the sheets after it where they fill more than one. One
// sentence taller than a sheet is broken across sheets. The sleeves change their length from one
// to the next, so that each comes with its calibration.
TEST(PlanFiles, EverySheetOfTheDrillingPlanCarriesItsOwnFooterWhateverItsWarnings) {
  // A warning of 130 clauses, about two sheets tall.
  QStringList clauses;
  for (int k = 1; k <= 130; ++k)
    clauses << QString("over %1.5 mm from (12.5, -31.25, 8.75) on, its course is a guess;").arg(k);
  const QString tallest = "Left nerve: " + clauses.join(' ');
  const auto positioned = [](X1PlanRow row, int number, const QString& screenshot) {
    row.number = number;
    row.position.status = PositionStatus::Settable;
    row.position.readings = {6, 6, 6, 6, 6, 6};
    row.screenshot = screenshot;
    return row;
  };
  const struct {
    int guessed;
    int perSleeve;
    bool tall;
  } cases[] = {{0, 0, false}, {10, 0, false}, {30, 0, false},  {0, 3, false},
               {4, 3, false}, {0, 40, false}, {30, 40, false}, {4, 3, true}};
  for (const auto& [guessed, perSleeve, tall] : cases) {
    X1DrillingPlan plan;
    plan.frame.heading = "DRILLING PLAN";
    plan.frame.texts.title = "Drilling plan";
    X1ConfigurationPages pages;
    pages.number = 2;
    pages.settings = {5, 4, 7, 7, 4, 5};
    pages.frontLegs = "Legs FA";
    pages.pins = {positioned({}, 1, "safetypin1.png")};
    QStringList pictures{"safetypin1.png"};
    for (const int tooth : {35, 36, 37, 45, 46}) {
      X1PlanRow sleeve;
      sleeve.sleeve = true;
      sleeve.sleeveLength = tooth % 2 ? 5 : 7;
      sleeve.innerDiameter = 2.2;
      sleeve.outerDiameter = 5;
      sleeve.company = "Sample";
      sleeve.series = "Straight";
      sleeve.kitText = "Sample kit";
      for (int k = 0; k < perSleeve; ++k) {
        sleeve.warnings << QString(
                               "Implant %1: the canal of the left nerve comes nearest to it "
                               "where its course is a guess, not found in the CT; it may run "
                               "nearer than 1.5 mm.")
                               .arg(tooth);
      }
      if (tall && tooth == 36) sleeve.warnings << tallest;
      pictures << QString("pipl%1.png").arg(tooth);
      pages.sleeves.push_back(positioned(sleeve, tooth, pictures.back()));
    }
    plan.configurations = {pages};
    for (int k = 0; k < guessed; ++k) {
      plan.frame.warnings << QString(
                                 "%1 nerve: over 4.2 mm from (12.5, -31.25, 8.75) to (14.0, "
                                 "-27.5, 9.25) the canal could not be told from the bone; its "
                                 "course there is a guess.")
                                 .arg(k % 2 ? "Right" : "Left");
    }
    if (tall) plan.frame.warnings.insert(1, tallest);
    const int sheets = x1DrillingPlanPageCount(plan);
    const std::string name = std::to_string(guessed) + " guessed stretches, " +
                             std::to_string(perSleeve) + " sentences a sleeve" +
                             (tall ? ", one taller than a sheet" : "");
    std::string text;
    expectEverySheetCounted(writeX1DrillingPlan(plan), Edition(), false, sheets, sheets, name,
                            pictures, &text);
    // Broken between its words, the tall warning is printed whole.
    EXPECT_EQ(test::count(text, "guess;"), tall ? 260u : 0u) << name;
  }
}

// Viewers show a PDF's title, else its file's name.
TEST(PlanFiles, ThePdfCarriesThePagesTitleAndStaysWhole) {
  for (const char* title :
       {"SURGICAL PLAN 4711", "Plan f\u00fcr \u00d8deg\u00e5rd (36) \\ 46", ""}) {
    SCOPED_TRACE(title);
    test::ScratchFolder scratch;
    const QString folder = QString::fromStdString((scratch / "report").string());
    writePage(folder, *title ? title : nullptr);
    Conversion conversion;
    conversion.run(folder + "/plan.html", folder + "/plan.pdf", false);
    ASSERT_TRUE(*conversion.written);
    const std::string pdf = (folder + "/plan.pdf").toStdString();
    const test::CommandResult info = test::runCommand("pdfinfo '" + pdf + "' 2>&1");
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
    if (*title) {
      ASSERT_EQ(info.output.rfind("Title: ", 0), 0u) << info.output;
      const size_t value = info.output.find_first_not_of(' ', info.output.find("Title:") + 6);
      EXPECT_EQ(info.output.substr(value, info.output.find('\n', value) - value), title);
    } else {
      EXPECT_EQ(info.output.find("Title:"), std::string::npos) << info.output;
    }
    EXPECT_NE(info.output.find("Creator:         Chromium"), std::string::npos) << info.output;
    const std::string text = test::runCommand("pdftotext '" + pdf + "' - 2>&1").output;
    EXPECT_NE(text.find("O'Neil <b>%2"), std::string::npos) << text;
  }
}

// The plan's arrowed captions are links to the page they stand on. In the PDF such a link would
// lead to the page's temporary file, which is gone by the time the plan is read.
TEST(PlanFiles, NoLinkOfThePrintedPlanLeadsBackToThePageItWasPrintedFrom) {
  test::ScratchFolder scratch;
  const std::string page = writeSurgicalPlan(twoImplantPlan());
  ASSERT_NE(page.find("class='arrowed'"), std::string::npos) << "the page holds such links";
  const std::string pdf = printedPlan(scratch, page);
  ASSERT_FALSE(pdf.empty());
  const test::CommandResult links = test::runCommand("pdfinfo -url '" + pdf + "' 2>&1");
  ASSERT_EQ(links.exitCode, 0) << links.output;
  EXPECT_EQ(links.output.find("file:"), std::string::npos) << links.output;
  const std::string text = test::runCommand("pdftotext -raw '" + pdf + "' -").output;
  EXPECT_NE(text.find("Screenshot"), std::string::npos) << "the captions stay: " << text;
}

// The message names the file and the system's reason before the printer's own words.
TEST(PdfPrinter, APdfThatCannotBeWrittenShowsThePageNotTheOldPlan) {
  test::ScratchFolder scratch;
  const QString folder = QString::fromStdString((scratch / "report").string());
  writePage(folder);
  // The PDF's place is taken by a folder, so that it cannot be replaced; an old plan lies beside.
  ASSERT_TRUE(QDir().mkpath(folder + "/plan.pdf/x"));
  test::writeBytes(scratch / "report" / "tmp-plan.pdf", "%PDF old");
  Conversion conversion;
  conversion.run(folder + "/plan.html", folder + "/plan.pdf", true);
  EXPECT_FALSE(*conversion.written);
  const std::string told = conversion.prompts.text();
  const std::string named = folder.toStdString() + "/plan.pdf cannot be written: ";
  const std::string failed = "\n\nCreation of  PDF failed";
  EXPECT_TRUE(told.starts_with(named) && told.ends_with(failed) &&
              told.size() > named.size() + failed.size())
      << told;
  EXPECT_EQ(conversion.opened, std::vector<QString>{folder + "/plan.html"});
}

TEST(PdfPrinter, APageThatCannotBeLoadedIsReported) {
  test::ScratchFolder scratch;
  const QString missing = QString::fromStdString((scratch / "none.html").string());
  Conversion conversion;
  conversion.run(missing, missing + ".pdf", false);
  EXPECT_FALSE(*conversion.written);
  EXPECT_EQ(conversion.prompts.shown.size(), 1u);
  EXPECT_FALSE(QFile::exists(missing + ".pdf"));
}

TEST(PdfPrinter, ARendererThatDiesIsReportedNotWaitedFor) {
  test::ScratchFolder scratch;
  // The page's script never ends, so the load cannot finish before its renderer is killed.
  const fs::path page = scratch / "busy.html";
  test::writeBytes(page, "<html><body><script>for (;;) {}</script></body></html>");
  Conversion conversion;
  QTimer killer;
  QObject::connect(&killer, &QTimer::timeout, [] { killOurRenderers(); });
  killer.start(500);
  const QString html = QString::fromStdString(page.string());
  conversion.run(html, html + ".pdf", false);
  EXPECT_FALSE(*conversion.written);
  EXPECT_EQ(conversion.prompts.text(), "Creation of  PDF failed");
  EXPECT_EQ(conversion.opened, std::vector<QString>{html});
}

}  // namespace

// One warning taller than a sheet is broken across sheets in every plan, and a word wider than a
// line breaks at the sheet's edge: both ran past it, off the sheets that the footers count or off
// the sheet's side. What is printed is every word of them.
TEST(PlanFiles, AWarningTallerThanASheetOrWiderThanALineIsPrintedWhole) {
  QStringList clauses;
  for (int k = 1; k <= 130; ++k)
    clauses << QString("over %1.5 mm from (12.5, -31.25, 8.75) on, its course is a guess;").arg(k);
  const QString word(300, 'x');
  const QStringList warnings{"Left nerve: " + clauses.join(' '), "Named " + word + " once."};
  const auto expectPrintedWhole = [&](const std::string& page, Edition edition, int pages,
                                      const std::string& name, const QStringList& pictures) {
    std::string text;
    expectEverySheetCounted(page, edition, false, pages, pages, name, pictures, &text);
    EXPECT_EQ(test::count(text, "guess;"), 130u) << name;
    std::erase(text, '\n');
    EXPECT_EQ(test::count(text, word.toStdString()), 1u) << name;
  };
  QStringList pictures;
  for (const int ordinal : {1, 2})
    pictures << screenshotFileName(ordinal) << sketchFileName(ordinal);
  for (const bool own : {false, true}) {
    const std::string whose = own ? "an implant's" : "the plan's";
    FqPlan fq;
    fq.surgical = true;
    fq.caseId = "4711";
    for (const int position : {36, 46, 47, 48}) fq.entries.push_back(test::fqImplant(position));
    (own ? fq.entries[1].warnings : fq.warnings) = warnings;
    expectPrintedWhole(writeFqPlan(fq), Edition(8), fqPlanPageCount(fq), "FQ, " + whose, {});
    SurgicalPlan surgical =
        test::surgicalPlanOf({test::plannedImplant(1, 36), test::plannedImplant(2, 46)});
    TravexPlan travex;
    travex.frame.texts.title = "Surgical plan";
    travex.entries = {test::travexImplant(1, 36), test::travexImplant(2, 46)};
    (own ? surgical.entries[0].warnings : surgical.frame.warnings) = warnings;
    (own ? travex.entries[0].warnings : travex.frame.warnings) = warnings;
    expectPrintedWhole(writeSurgicalPlan(surgical), Edition(), surgicalPlanPageCount(surgical),
                       "surgical, " + whose, pictures);
    expectPrintedWhole(writeTravexPlan(travex), Edition(2), travexPlanPageCount(travex),
                       "partner, " + whose, pictures);
  }
}
