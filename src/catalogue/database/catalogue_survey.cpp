// A damaged page of the file fails every statement that reads it, and each query reads as no rows:
// a catalogue so damaged would offer empty lists, or leave out models one by one, without a word.
// Reading every table and model once when the catalogue opens finds what it has lost.

#include "catalogue/database/catalogue_survey.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>

#include "catalogue/database/connections.h"
#include "catalogue/database/sql_db.h"
#include "kernel/base/beside.h"
#include "kernel/base/log.h"
#include "kernel/mesh/files/pol_report.h"
#include "kernel/mesh/flat_mesh.h"

namespace db {
namespace {

/// Each table, and what it holds in the words of the user, who reads which of them is lost.
struct Table {
  // The table's name in SQL. Messages never show it unless the table is not in `kTables`.
  const char* name;
  // English source text. The macro only marks it for translation under the context "Catalogue";
  // `tr` looks it up when a message is made.
  const char* holds;
};

// The survey goes through the tables in this order, so a message names the lost ones in this order
// too.
constexpr Table kTables[] = {
    {"version_history", QT_TRANSLATE_NOOP("Catalogue", "its edition")},
    {"company", QT_TRANSLATE_NOOP("Catalogue", "the makers")},
    {"surgical_kit", QT_TRANSLATE_NOOP("Catalogue", "the surgical kits")},
    {"sleeve", QT_TRANSLATE_NOOP("Catalogue", "the sleeves")},
    {"sleeve_model", QT_TRANSLATE_NOOP("Catalogue", "the sleeves' models")},
    {"implant_series", QT_TRANSLATE_NOOP("Catalogue", "the implant series")},
    {"implant", QT_TRANSLATE_NOOP("Catalogue", "the implants")},
    {"implant_model", QT_TRANSLATE_NOOP("Catalogue", "the implants' models")},
    {"implant_sleeve", QT_TRANSLATE_NOOP("Catalogue", "the sleeves that fit each implant")},
    {"abutment", QT_TRANSLATE_NOOP("Catalogue", "the abutments")},
    {"abutment_model", QT_TRANSLATE_NOOP("Catalogue", "the abutments' models")},
    {"implant_abutment", QT_TRANSLATE_NOOP("Catalogue", "the abutments that fit each implant")},
    {"abutment_addon", QT_TRANSLATE_NOOP("Catalogue", "the abutment add-ons")},
    {"abutment_addon_model", QT_TRANSLATE_NOOP("Catalogue", "the add-ons' models")},
    {"abutment_abutment_addon",
     QT_TRANSLATE_NOOP("Catalogue", "the add-ons that fit each abutment")},
    {"scanbody_series", QT_TRANSLATE_NOOP("Catalogue", "the scan body series")},
    {"scanbody", QT_TRANSLATE_NOOP("Catalogue", "the scan bodies")},
    {"scanbody_model", QT_TRANSLATE_NOOP("Catalogue", "the scan bodies' models")},
    {"implant_scanbody", QT_TRANSLATE_NOOP("Catalogue", "the scan bodies that fit each implant")},
    {"scanbody_abutment", QT_TRANSLATE_NOOP("Catalogue", "the abutments that fit each scan body")},
};

// How to get from a table of models to the order codes of what they depict: `key` is the column of
// `models` that holds the `id` of a row in `owners`.
struct ModelTable {
  const char* kind;
  const char* models;
  const char* owners;
  const char* key;
};

constexpr ModelTable kModels[] = {
    {"implant", "implant_model", "implant", "implant_id"},
    {"sleeve", "sleeve_model", "sleeve", "sleeve_id"},
    {"abutment", "abutment_model", "abutment", "abutment_id"},
    {"abutment add-on", "abutment_addon_model", "abutment_addon", "abutment_addon_id"},
    {"scan body", "scanbody_model", "scanbody", "scanbody_id"},
};

/// Rows that no list offers because a row they name is gone: the lists join through those. As in
/// a join, a reference that damage left empty reaches no row.
struct Reference {
  // What the row is called in the message, before its order code.
  const char* kind;
  const char* table;
  // True for a row to report. Inside a subquery a bare `id` means that of the inner table, so the
  // outer row's columns carry their table's name, as in `implant.company_id`.
  const char* condition;
};

// Rows marked deleted are left out where the table has that mark, since no list would offer them
// anyway. A sleeve reaches its maker through its kit, so the loss of either one reports it.
constexpr Reference kReferences[] = {
    {QT_TRANSLATE_NOOP("Catalogue", "implant"), "implant",
     "deleted = 0 AND (NOT EXISTS (SELECT 1 FROM company WHERE id = implant.company_id) OR"
     " NOT EXISTS (SELECT 1 FROM implant_series WHERE id = implant.series_id))"},
    {QT_TRANSLATE_NOOP("Catalogue", "sleeve"), "sleeve",
     "NOT EXISTS (SELECT 1 FROM surgical_kit JOIN company ON company.id = surgical_kit.company_id"
     " WHERE surgical_kit.id = sleeve.surgical_kit_id)"},
    {QT_TRANSLATE_NOOP("Catalogue", "abutment"), "abutment",
     "deleted = 0 AND NOT EXISTS (SELECT 1 FROM company WHERE id = abutment.company_id)"},
};

/// Flags that the lists compare with 0: any other value hides or shows the row.
struct Flag {
  // `kind` and the value in column `name` make up how the message calls the row; `column` is the
  // flag that is checked.
  const char* kind;
  const char* table;
  const char* name;
  const char* column;
};

// An implant has two flags and so two entries here: one with both flags wrong is named twice, each
// time with the column at fault.
constexpr Flag kFlags[] = {
    {QT_TRANSLATE_NOOP("Catalogue", "maker"), "company", "company", "hidden"},
    {QT_TRANSLATE_NOOP("Catalogue", "implant"), "implant", "order_code", "deleted"},
    {QT_TRANSLATE_NOOP("Catalogue", "implant"), "implant", "order_code", "is_fixation_pin"},
    {QT_TRANSLATE_NOOP("Catalogue", "abutment"), "abutment", "order_code", "deleted"},
    {QT_TRANSLATE_NOOP("Catalogue", "scan body"), "scanbody", "order_code", "deleted"},
};

// The context must be the one in the `QT_TRANSLATE_NOOP` marks, or the lookup finds nothing and
// the English text stays.
QString tr(const char* text) { return QCoreApplication::translate("Catalogue", text); }

/// The rows of a statement, each as the texts of its columns.
std::vector<QStringList> rowsOf(const QSqlDatabase& database, const QString& statement) {
  QSqlQuery query(database);
  query.setForwardOnly(true);
  std::vector<QStringList> rows;
  // A statement that fails looks the same to the caller as one that finds no rows.
  if (!query.exec(statement)) return rows;
  while (query.next()) {
    QStringList row;
    for (int column = 0; column < query.record().count(); ++column)
      row << query.value(column).toString();
    rows.push_back(row);
  }
  return rows;
}

// Must run after the tables have been read, for it skips the ones already in `damage.lists`: their
// loss is told once, as a whole, and not again row by row.
void surveyReferences(const QSqlDatabase& database, CatalogueDamage& damage) {
  for (const Reference& reference : kReferences) {
    if (damage.lists.contains(reference.table)) continue;
    for (const QStringList& row :
         rowsOf(database, QString("SELECT order_code FROM %1 WHERE %2 ORDER BY order_code")
                              .arg(reference.table, reference.condition))) {
      damage.unreached << QString("%1 %2").arg(tr(reference.kind), row.value(0));
    }
  }
  for (const Flag& flag : kFlags) {
    if (damage.lists.contains(flag.table)) continue;
    // The type is checked as well as the value, since a stored real 1.0 equals 1 and would pass
    // `NOT IN (0, 1)`. A stored 2 is an integer and is caught by its value.
    const QString statement =
        QString(
            "SELECT %1, %2 FROM %3 WHERE %2 IS NULL OR typeof(%2) <> 'integer' OR"
            " %2 NOT IN (0, 1) ORDER BY %1")
            .arg(flag.name, flag.column, flag.table);
    for (const QStringList& row : rowsOf(database, statement)) {
      // An implant with 2 in `deleted` reads as "implant", its order code and "(deleted: 2)". A
      // NULL flag leaves nothing after the colon.
      damage.flags
          << QString("%1 %2 (%3: %4)").arg(tr(flag.kind), row.value(0), flag.column, row.value(1));
    }
  }
}

// Whether the table can be read to its last row. One that does not exist fails as well, since its
// statement cannot be prepared.
bool readsWhole(const QSqlDatabase& database, const QString& table) {
  QSqlQuery query(database);
  query.setForwardOnly(true);
  // Every column of every row, so that a damaged page anywhere in the table is read.
  if (!query.exec("SELECT * FROM " + table)) return false;
  while (query.next()) {
  }
  // `next` returns false both at the end of the rows and at a page that cannot be read; only the
  // error tells the two apart.
  return !query.lastError().isValid();
}

/// The models of one table that cannot be read whole, by their order codes.
void surveyModels(const QSqlDatabase& database, const ModelTable& table, QStringList& damaged) {
  QSqlQuery query(database);
  query.setForwardOnly(true);
  // The left join keeps a model whose owner is gone. It has no order code then, and is named with
  // "?" in its place.
  const QString statement = QString(
                                "SELECT o.order_code AS code, m.polfile AS polfile FROM %1 m"
                                " LEFT JOIN %2 o ON o.id = m.%3")
                                .arg(table.models, table.owners, table.key);
  if (!query.exec(statement)) return;
  while (query.next()) {
    const QString code = query.value(0).toString();
    const QByteArray bytes = query.value(1).toByteArray();
    // A new mesh for each row, so that no polygon of the model before it counts for this one.
    CFlatMesh mesh;
    int invalid = 0;
    std::string reason;
    const QString name = QString("%1 %2").arg(tr(table.kind), code.isEmpty() ? "?" : code);
    // The first of three cases that applies is told: the bytes are no readable mesh, some polygons
    // name no vertex, or there are no polygons. A mesh that reads but has 3 bad polygons is thus
    // reported with "3", whatever else it lacks.
    if (!Mesh::readPolBytesCountingInvalid(mesh, {bytes.data(), std::size_t(bytes.size())}, invalid,
                                           &reason)) {
      damaged << QString("%1 (%2)").arg(name, QString::fromStdString(reason));
    } else if (invalid > 0) {
      damaged << tr("%1 (%2 of its polygons name no vertex)").arg(name).arg(invalid);
    } else if (mesh.getNumberOfPolygons() == 0) {
      damaged << tr("%1 (it holds no polygon)").arg(name);
    }
  }
}

// Keeps a message short enough to read: 12 names are all given, while 15 become the first 12 "and
// 3 more".
QString listed(const QStringList& names) {
  constexpr int kNamed = 12;
  if (names.size() <= kNamed) return names.join(", ");
  return tr("%1 and %2 more").arg(names.mid(0, kNamed).join(", ")).arg(names.size() - kNamed);
}

}  // namespace

// One paragraph for each kind of damage that was found, parted by empty lines; without damage the
// text is empty.
QString CatalogueDamage::describe() const {
  QStringList parts;
  if (!lists.isEmpty()) {
    QStringList lost;
    for (const QString& name : lists) {
      // `lists` holds SQL names, because the survey looks tables up in it by them. They become the
      // user's words only here.
      const auto table = std::ranges::find_if(
          kTables, [&](const Table& each) { return name == QLatin1String(each.name); });
      lost << (table == std::end(kTables) ? name : tr(table->holds));
    }
    parts << tr("Parts of it cannot be read, and what they hold is not offered: %1.")
                 .arg(listed(lost));
  }
  if (!models.isEmpty()) {
    parts << tr("These of its models cannot be read whole, and are not shown or are shown with "
                "holes: %1.")
                 .arg(listed(models));
  }
  if (!unreached.isEmpty()) {
    parts << tr("These are not offered, for the maker, series or kit that they belong to is "
                "missing from it: %1.")
                 .arg(listed(unreached));
  }
  if (!flags.isEmpty()) {
    parts << tr("These hold a flag other than 0 or 1, and may be hidden or offered wrongly: %1.")
                 .arg(listed(flags));
  }
  return parts.join("\n\n");
}

CatalogueDamage surveyCatalogue(const QSqlDatabase& database) {
  CatalogueDamage damage;
  // A file that did not open would fail for every table. It counts as undamaged here, since its
  // failure to open is another matter than damage.
  if (!database.isOpen()) return damage;
  for (const Table& table : kTables) {
    if (!readsWhole(database, table.name)) damage.lists << table.name;
  }
  // The tables come first: a table of models that cannot be read is already in `lists`, and its
  // models are not gone through again.
  for (const ModelTable& table : kModels) {
    if (!damage.lists.contains(table.models)) surveyModels(database, table, damage.models);
  }
  surveyReferences(database, damage);
  if (!damage.empty()) {
    // The log gets the same text as the user, and so the same limit on names.
    logfile::diagnostics() << "The catalogue is damaged: " << damage.describe().toStdString()
                           << '\n';
  }
  return damage;
}

// Runs on the calling thread and returns when all is read, unlike `CatalogueSurvey::start`.
CatalogueDamage SqlDB::surveyDamage() const { return surveyCatalogue(database()); }

std::shared_ptr<CatalogueSurvey> CatalogueSurvey::start(const QString& path,
                                                        const QString& password, Report onDamage) {
  // `std::make_shared` cannot reach the private constructor.
  std::shared_ptr<CatalogueSurvey> survey(new CatalogueSurvey(std::move(onDamage)));
  static std::atomic<int> surveys = 0;
  // Qt keeps connections by name for the whole process, and adding a name twice drops the earlier
  // connection. The counter gives each survey its own, even when several start at once.
  const QString name = QString("catalogue survey %1").arg(++surveys);
  // The task holds the survey only weakly. Were it to hold the last strong pointer, the destructor
  // would run on the survey's own thread and wait there for itself.
  survey->m_running = startBeside([path, password, name, survey = std::weak_ptr(survey)] {
    CatalogueDamage damage;
    {
      // Qt allows a connection only on the thread that made it, so this one is made here. The
      // block closes it before the report is posted, so that after `wait` the survey no longer has
      // the file open.
      const NamedConnection connection(name, path, password, NamedConnection::Mode::Existing);
      damage = surveyCatalogue(connection.database());
    }
    // Without an application object there is no event loop to take the report; the log has it
    // already.
    if (damage.empty() || !QCoreApplication::instance()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [survey, damage] {
          // The pointer is locked only here, on the application's thread. A survey destroyed
          // between posting and delivery drops its report.
          if (const auto alive = survey.lock()) alive->m_onDamage(damage);
        },
        Qt::QueuedConnection);
  });
  // Where no thread could start, the survey runs here and now: the window shows later, but no
  // damage goes untold.
  if (survey->m_running.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
    survey->m_running.wait();
  return survey;
}

// Once this returns, no thread of the survey is still reading the file.
CatalogueSurvey::~CatalogueSurvey() { wait(); }

void CatalogueSurvey::wait() const {
  // The future is not valid until `start` has assigned it, and waiting on such a one is undefined.
  if (m_running.valid()) m_running.wait();
}

}  // namespace db
