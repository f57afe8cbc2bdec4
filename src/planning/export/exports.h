#pragma once

#include <QDateTime>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "planning/export/exported_template.h"
#include "planning/hooks.h"

class CTarveluneDoc;
class ServiceOrders;
class oxaDocument;
struct ON_Xform;
struct PlanningCadInput;
struct PrintoutGrid;
struct TemplateFiles;

/// How one kind of export marks the version that it was made from: the date under its own key,
/// and on the version's first export for production the "export" flag, a suffix to the version's
/// name, a line of the comment, the save stamp and the lock.
struct ExportMark {
  const char* dateKey;
  bool utc = true;
  bool milliseconds = false;
  /// Appended to the version's name on its first export; none when empty.
  const char* nameSuffix = "";
  /// Appended to the version's comment on its first export (translated in "Export_LockVersion").
  const char* lockText = nullptr;
  /// Flags the version as exported, stamps it and locks it on every export, not on the first only.
  bool everyTime = false;
  bool save = true;
  bool lock = true;
  bool upload = true;
};

inline const ExportMark kStentExportMark{.dateKey = "stentExportDate", .everyTime = true};
inline const ExportMark kPlanningExportMark{.dateKey = "cadexportdate",
                                            .nameSuffix = " exported for production (CAD)",
                                            .lockText = "Locked by exporting surgical plan."};
inline const ExportMark kSurgicalPlanExportMark{.dateKey = "surgicalexportdate",
                                                .utc = false,
                                                .milliseconds = true,
                                                .everyTime = true,
                                                .upload = false};
/// The first FQ plan of a version; every FQ plan locks the version and saves the case after it.
inline const ExportMark kFqPlanExportMark{.dateKey = "FQexportdate",
                                          .nameSuffix = " FQ exported for production",
                                          .lockText = "Locked by exporting FQ plan. ",
                                          .save = false,
                                          .upload = false};
inline const ExportMark kX1ExportMark{.dateKey = "x1exportdate",
                                      .nameSuffix = " exported for production",
                                      .lockText = "Locked by exporting drill plan. ",
                                      .everyTime = true};
inline const ExportMark kPurchaseOrderExportMark{.dateKey = "POexportdate",
                                                 .nameSuffix = " exported for production (CAD)",
                                                 .lockText = "Locked by executing PO Order."};

/// The Export step: its commands, the template and planning exports, and the bookkeeping of what
/// left the program for production.
class Exports {
 public:
  explicit Exports(CTarveluneDoc& doc);
  ~Exports();

  /// Not owned; null stands for a case without a template design.
  struct Subjects {
    IExportedTemplate* templateDesign = nullptr;
  } subjects;
  IExportedTemplate& templateDesign() const;

  /// Whether the current version may go to production as it is: false, with the reason told,
  /// while the case is damaged, or the version mixes the Tandel kit with others or holds more than
  /// one implant at a tooth.
  bool mayLeaveForProduction();
  /// Tells the user that an export failed: its file and reason first, then the likely cause.
  void showExportFailure(bool stent) const;

  /// The template (`stent` true) as STL in the model scan's coordinates, with the radiological
  /// guide; or the planning as STL and CAD data. The version is marked and locked only after every
  /// file was written. False for a failure, which `exportAttempted` says whether to report:
  /// one that the export told itself leaves it 0. `exportFailure` then holds what failed where.
  bool exportStentStl(bool stent);

  /// The planning of the active version as one STL at `path` with a file per component beside it,
  /// all in one frame: the brick's, else the model scan's, else (or with `dicomCoordinates`) the
  /// case's; `frame` receives that transformation. Nothing is counted or marked here: an export
  /// marks the version only once all its files are written. The lab's scan posts and abutments
  /// follow beside it ("-scanposts.stl", "-abutments.stl") where the planning has what they hold;
  /// an earlier export's files of those names go before anything is written, and one that cannot
  /// be removed leaves everything unwritten. One that cannot be written fails the export, naming
  /// it, and leaves nothing of itself. False for an empty path, and with the reason in `error` for
  /// a failed write, also where a template file would keep fine facets in its coordinates.
  bool writePlanningStl(const QString& path, const QString& exportName, bool addDesignSurfaces,
                        bool dicomCoordinates, ON_Xform& frame, QString& error);

  /// The model scan with the scan abutments (and scan bodies) of the active version, moved by
  /// `frame` if given, as a combined STL with its components. True without writing anything when
  /// there is no scan body. An implant's scan body whose mesh could not be read is named to the
  /// user as missing from the file, and one whose mesh lost polygons on reading as holed. Why a
  /// file was not written goes to `error` if given, else to the debug output.
  bool exportScanPostsStl(const QString& path, const QString& exportName, const ON_Xform* frame,
                          QString* error = nullptr);
  /// The model scan with closed stand-ins of the implants (and their abutments), moved by `frame`
  /// if given, as one STL; `error` as there.
  bool exportAbutmentsStl(const QString& path, const QString& exportName, const ON_Xform* frame,
                          QString* error = nullptr);

  /// What the CAD export of the active version takes of the document.
  PlanningCadInput planningCadInput(bool dicomCoordinates);

  /// The surgical plan of the active version: written as a page with its pictures, printed to
  /// "SurgicalPlan.pdf" beside the case and shown; the version is then marked and locked. The PDF
  /// is printed through the event loop after the return. True also when the export gate refuses;
  /// false, with the reason told, when the page could not be written, and nothing is marked.
  bool exportSurgicalPlan();
  /// The FQ edition's plan of the current jaw: with `surgical` the surgeon's, else the lab's
  /// milling coordinates in the frame of the jaw's brick, whose position the user confirms and
  /// which is then locked. Written beside the case as a PDF through the event loop after the
  /// return. Nothing is written or marked when there is no brick or bite spline, or the user does
  /// not confirm; the version is marked and locked only once the page was written. False, with
  /// the reason told, for any of these.
  bool exportFqPlan(bool surgical);
  /// The drilling plan of the six-legged device for the plaster configurations numbered in
  /// `configurations`, printed to "oxaStewartPlan.pdf" beside the case. Without any, it first
  /// works out every configuration and lets the user choose them (`choosePrintout`). A missing or
  /// refused brick, a missing bite spline, an unsaved case or a plan that cannot be written stop
  /// it with a message, before anything is marked; the version is marked and locked only once the
  /// page was written. The PDF is printed through the event loop after the return.
  bool exportX1DrillingPlan(const std::set<int>& configurations);
  /// Asks which configurations of the grid to print; none for Cancel. The printout dialog
  /// unless replaced.
  std::function<std::optional<std::set<int>>(const PrintoutGrid&)> choosePrintout;
  /// The Travex edition's surgical plan, as `exportSurgicalPlan` writes, marks and prints it.
  /// The sleeve lengths that a kit requires are settled first, each change told.
  bool exportTravexSurgicalPlan();
  /// Starts the edition's surgical plan, and keeps the Export step's button off for five seconds
  /// so that a second click does not start a second plan.
  bool scheduleReportExport();
  /// The pause of the Export step's button after a plan was started. Tests shorten it.
  QTimer& reportButtonPause() { return m_reportButtonPause; }
  /// The bone surface that the 3-D view shows, as STL in the case's coordinates. Offers to show
  /// the surface when there is none. Only a written file counts as an export.
  bool exportIsoSurfaceStl();
  /// The moment of a surgical plan's export, to the second. Tests give their own.
  std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
  /// How a printed plan is shown; the system's viewer unless replaced. False when nothing showed
  /// it: the user is then told where the plan was written.
  std::function<bool(const QString&)> showReport;
  /// After a plan's PDF was written and shown (true), or could not be.
  Hooks<bool> reportPrinted;

  /// Not 0 once a file was chosen for the export in progress.
  int32_t exportAttempted() const { return m_exportAttempted; }
  const QString& exportFailure() const { return m_exportFailure; }

  // Counters of the case, on its own layer.
  int getExportCount() const;
  int incrementExportCount();
  int incrementStentExportCount();
  int incrementPlanCount();
  /// Counts the export that is about to be written. Always true.
  bool registerExport(unsigned flags, bool ask, bool stent, int exportType);
  /// "stentExportDate" and, the first time, "export"; the version is stamped and locked, and with
  /// `save` the case is saved. False if the save failed.
  bool markStentExported(bool save);
  /// Marks the current version as `mark` says, with the time `when` under its date key. Without a
  /// version layer nothing is written, and only a mark of `everyTime` stamps and locks the active
  /// version. False if the lock's save failed.
  bool markExported(const ExportMark& mark, const QDateTime& when = QDateTime::currentDateTime());
  /// The marks of a purchase order that has been placed: counted, and on the version's first
  /// export locked, or, while `earlyPurchaseOrder` is set, saved and uploaded but left open.
  bool markPoExport();
  /// The order, the message and the question to the web service.
  ServiceOrders& serviceOrders() const { return *m_serviceOrders; }
  /// Gives each implant of the version the sleeve length its kit requires, telling the user of
  /// each change, before a plan, an order, the template or the CAD data is written with it, and
  /// before a template is computed.
  void settleKitSleeveLengths();
  /// A sentence for each implant of the current version that the template holds no sleeve for,
  /// named in the case's tooth notation.
  QStringList sleevesLeftOutTexts() const;
  /// One sentence naming what changed in the planning after the current jaw's template was
  /// calculated, for the first page of a printed plan; empty while the template still fits.
  QStringList staleTemplateTexts() const;
  /// Says that the current version has no implants, so that its template guides no drill; empty
  /// while it has one.
  QStringList borelessTemplateTexts() const;
  /// Why the current jaw's template is not written where nobody can be asked, as the export in
  /// the window would ask: what changed in the planning since it was computed, an implant that it
  /// holds no sleeve for, a version without implants and, with `withScan`, a model scan never
  /// matched to the CT. None where the template fits its planning.
  std::optional<QString> templateRefusalUnasked(bool withScan = true) const;
  /// Why nothing of the current version leaves for production, where the exports in the window
  /// refuse it too: a mix of kits that is not allowed, or implants that share a tooth. None where
  /// it may leave.
  std::optional<QString> productionRefusalUnasked() const;

  /// Set when a new case asks for its order at once: its first order leaves the version open.
  /// Cleared by the order that marks a version first.
  bool earlyPurchaseOrder = false;

  /// What the template export writes, taken from the current version; none without exactly one
  /// template with triangles besides the other jaw's.
  std::optional<TemplateFiles> collectTemplateFiles() const;
  /// Why the template export would write no template: empty when it would write one, none
  /// without a template. The order and the computation judge a template closed by this.
  std::optional<QString> templateFileFault() const;
  /// The same, as told where no file was tried: without its "Nothing was written".
  std::optional<QString> untriedTemplateFileFault() const;

 private:
  void addCommands();
  bool exportTemplate();
  bool exportPlanning();
  /// What the template export asks about, a list each; all empty where the template fits.
  struct TemplateDoubts {
    QStringList changes, boreless, leftOut, unmatched;
    bool empty() const;
    /// A paragraph each, without a question.
    QString text() const;
  };
  TemplateDoubts templateDoubts(bool withScan) const;
  /// The teeth of the current version that more than one implant stands at, told; empty if none.
  QString sharedTeethOfVersion() const;
  /// Where the planning changed after the template was computed, or the template holds no sleeve
  /// for an implant, or, with `withScan`, the model scan was never matched to the CT, the user is
  /// told and asked whether to export the template all the same. True to go on.
  bool confirmTemplateFitsPlanning(bool withScan = true);
  /// A model scan never matched to the CT is exported in the planning only when the user says so.
  bool confirmModelMatched();
  /// "-LJ" or "-UJ", the current jaw's, for the template file's proposed name where the case
  /// holds a template on each jaw; else empty.
  QString jawOfProposedFile() const;
  std::optional<std::set<int>> askForPrintout(const PrintoutGrid& grid);
  /// How a printed plan is shown: `showReport`, or the system's viewer, and where neither shows
  /// it, where the plan was written.
  std::function<bool(const QString&)> planViewer(const QString& pdfPath, const QString& title);
  int incrementCounter(const char* key);

  bool markPlanningExported() { return markExported(kPlanningExportMark); }
  /// Saves the case when the export left marks in a locked version. False if the save failed.
  bool saveMarksOfLockedVersion();
  /// Lets the slice views follow the active implant's axis, as a surgical plan's pictures show
  /// them; they stay so after the plan.
  void showSlicesAlongImplants();
  /// Prints the written plan to `pdfPath`, keeps it as the case's surgical plan and shows it;
  /// the case goes to the shell after.
  void printSurgicalPlan(const QString& htmlPath, const QString& pdfPath);

  CTarveluneDoc& m_doc;
  int32_t m_exportAttempted = 0;
  /// Which file of the last template or planning export could not be written, and why.
  QString m_exportFailure;
  QTimer m_reportButtonPause;
  /// The order, the message and the question to the web service.
  std::unique_ptr<ServiceOrders> m_serviceOrders;
};
