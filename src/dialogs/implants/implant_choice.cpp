/*
 * Holds the state of a choice that runs from company to abutment, where the rows of a column
 * depend on what is chosen to its left. A new choice passes through take, which copies it into
 * m_selection, and then refillFrom lists, matches and takes the columns to the right in order.
 * m_wanted remembers the last value of a column, so that nearestRow can find it or its neighbour
 * again in a new list. The order code is looked up once the surface is taken, and the abutments
 * are listed from that code. No widgets are involved, so whoever shows the rows reads them again
 * after choose.
 */
#include "dialogs/implants/implant_choice.h"

#include <QCoreApplication>

#include "catalogue/color_text.h"
#include "catalogue/database/database.h"
#include "catalogue/sizes.h"
#include "dialogs/implants/guide_numbers.h"
#include "kernel/base/log.h"
#include "support/texts/strings.h"

namespace {

using Row = ImplantChoice::Row;

// Empty texts are dropped, so a column whose entries are all empty counts as having no rows.
template <class Texts>
std::vector<Row> rowsOf(const Texts& texts) {
  std::vector<Row> rows;
  for (const QString& text : texts) {
    if (!text.isEmpty()) rows.push_back({text});
  }
  return rows;
}

std::vector<Row> sizeRows(const std::vector<db::SizeAndColor>& sizes) {
  std::vector<Row> rows;
  for (const auto& [size, colorText] : sizes) {
    // The text is what the implant is looked up by, so it may not round a size away.
    const bool twoDecimals = catalogue::toMicrometres(size) % 10 == 0;
    const ON_Color color = catalogue::parseColor(colorText.toStdString());
    // 4.25 mm is 4250 micrometres and gets two decimals, 3.375 mm is 3375 and gets three.
    rows.push_back({QString::number(size, 'f', twoDecimals ? 2 : 3),
                    QColor(color.Red(), color.Green(), color.Blue())});
  }
  return rows;
}

QString cleanAbutmentText(const std::string& entry) {
  const QByteArray bytes = QByteArray::fromStdString(entry);
  // Bytes that are not valid UTF-8 are read as Latin-1, in which every byte stands for a
  // character. The replacements then settle the spellings of the degree sign: "15 deg." becomes
  // "15°" and "17 degree angled" becomes "17° angled".
  QString text = isValidUtf8(bytes) ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
  return text.replace(QChar::ReplacementCharacter, "°")
      .replace(" deg.", "°")
      .replace(" degree ", "° ")
      .remove('?');
}

}  // namespace

ImplantChoice::ImplantChoice(const db::IDatabase& database, Options options,
                             const ImplantSelection& preset)
    : m_database(database), m_options(std::move(options)), m_presetOrderCode(preset.orderCode) {
  const QString company = preset.company == "Straumann-G1" ? "Straumann" : preset.company;
  // An abutment is stored as description and order code, as take writes it: of "Healing;A12" the
  // part after the last semicolon, "A12", is wanted.
  const QString abutment =
      preset.abutment.isEmpty() ? preset.abutmentOrderCode : preset.abutment.section(';', -1);
  // All wishes are set anew on each start, because take overwrites them with what the first pass
  // found.
  const auto start = [&](const QString& series) {
    m_wanted = {company, series, preset.diameter, preset.length, preset.surface, abutment};
    refillFrom(Company);
  };
  start(preset.series);
  // The preset's series is not in the list, perhaps under another name. The order code then leads
  // to the series that the database files it under, and the columns are filled a second time.
  if (m_selection.series != preset.series && !preset.orderCode.isEmpty()) {
    start(database.getSeriesOfOrderCode(preset.orderCode));
  }
}

void ImplantChoice::choose(Column column, int row) {
  // A table without a current row reports -1, which is ignored here, as is a click on the row that
  // is already chosen.
  if (row < 0 || row >= std::ssize(m_rows[column]) || row == m_current[column]) return;
  // A series name of the old company means nothing for the new one, so the match starts afresh.
  // Diameter and length keep their wishes, since the nearest size still makes sense.
  if (column == Company) m_wanted[Series].clear();
  // Up to the diameter a change also drops the abutment, and the column falls back to its first
  // row. A new length or surface keeps it if it is listed again.
  if (column <= Diameter) m_wanted[Abutment].clear();
  m_current[column] = row;
  take(column);
  refillFrom(column + 1);
}

void ImplantChoice::refillFrom(int first) {
  // The order from left to right matters: list reads the fields of m_selection that take has just
  // written for the columns before.
  for (int index = first; index < ColumnCount; ++index) {
    const auto column = static_cast<Column>(index);
    m_rows[column] = list(column);
    m_current[column] = nearestRow(column);
    take(column);
  }
}

std::vector<Row> ImplantChoice::list(Column column) const {
  const ImplantSelection& s = m_selection;
  switch (column) {
    case Company:
      return companies();
    case Series:
      return rowsOf(m_database.getSeries(s.company));
    case Diameter:
      if (isGuideNumberMode()) return rowsOf(gingivalDepths(s.series));
      return sizeRows(m_database.getDiameters(s.company, s.series));
    case Length:
      if (isGuideNumberMode()) return rowsOf(boneDepths(s.series, s.diameter.toInt()));
      return sizeRows(
          m_database.getLengths(s.company, s.series, s.diameter.toDouble(), m_options.kit));
    case Surface:
      return rowsOf(m_database.getSurfaceSpecs(s.company, s.series, s.diameter.toDouble(),
                                               s.length.toDouble()));
    default:
      return abutments();
  }
}

std::vector<Row> ImplantChoice::companies() const {
  std::vector<Row> rows = rowsOf(m_database.getCompanies());
  // The pair is compared as a whole in descending order: the most used company comes first, and
  // equal counts run from Z to A.
  std::ranges::sort(rows, std::greater(), [&](const Row& row) {
    return std::pair(m_options.counters.readUserSetting(kImplantCompanyUses, row.text),
                     row.text.toLower());
  });
  return rows;
}

std::vector<Row> ImplantChoice::abutments() const {
  if (isGuideNumberMode() || m_selection.orderCode.isEmpty()) return {};
  std::vector<Row> rows;
  for (const std::string& entry : m_database.getAbutmentsOfImplant(
           m_selection.company.toStdString(), m_selection.orderCode.toStdString(), m_options.kit)) {
    // An entry reads "name;order code". One without a semicolon serves as the row's text as it is,
    // under a general description.
    const QStringList parts = cleanAbutmentText(entry).split(';');
    if (parts.size() < 2) {
      rows.push_back({parts[0], {}, "Abutment"});
      continue;
    }
    const QString description = catalogText(parts[1], "Description");
    rows.push_back({parts[1], {}, description.isEmpty() ? parts[0] : description});
  }
  // The row for none is added only where there are abutments, so an empty column stays empty and
  // its current row is -1.
  if (!rows.empty())
    rows.insert(rows.begin(), {"-", {}, QCoreApplication::translate("DlgImplant", "None")});
  return rows;
}

int ImplantChoice::nearestRow(Column column) const {
  const std::vector<Row>& rows = m_rows[column];
  const QString& wanted = m_wanted[column];
  if (rows.empty()) return -1;
  // With a fixed company the last row is taken, whatever the preset asked for.
  if (column == Company && isCompanyFixed()) return static_cast<int>(rows.size()) - 1;

  // The smaller the miss, the better the row. For sizes it is the distance in micrometres: with
  // 4.1 wanted, 3.75, 4.00 and 4.30 miss by 350, 100 and 200, so 4.00 is taken. Other columns know
  // a match or a miss, apart from the series with its one preferred fallback.
  const auto miss = [&](const Row& row) -> int {
    if (column == Diameter || column == Length) {
      return catalogue::toMicrometres(
          std::abs(row.text.toDouble() - toDoubleCLocaleQString(wanted)));
    }
    if (column != Series) return row.text != wanted;
    if (guideKitName(row.text) == wanted) return 0;
    return m_selection.company == "Pif" && row.text == "Fenwa" ? 1 : 2;
  };
  // Of equal misses min_element returns the first, so a text that is not found leads to the top
  // row.
  return static_cast<int>(std::ranges::min_element(rows, {}, miss) - rows.begin());
}

void ImplantChoice::take(Column column) {
  const Row row = m_current[column] < 0 ? Row{} : m_rows[column][m_current[column]];
  const QString text = column == Series ? guideKitName(row.text) : row.text;
  // An empty column leaves the wish alone, so that the value can return when a later choice fills
  // the column again.
  if (m_current[column] >= 0) m_wanted[column] = text;

  ImplantSelection& s = m_selection;
  if (column == Abutment) {
    // Row 0 stands for none and -1 for an empty column; both clear the abutment.
    const bool chosen = m_current[Abutment] > 0;
    s.abutmentOrderCode = chosen ? text : QString();
    s.abutment = chosen ? row.description + ";" + text : QString();
    return;
  }
  // The fields must stand in the order of the Column enum, whose value is the index.
  QString* const fields[] = {&s.company, &s.series, &s.diameter, &s.length, &s.surface};
  *fields[column] = text;
  // The code depends on all five fields, and every change up to the surface passes through here,
  // so it cannot lag behind them.
  if (column == Surface) s.orderCode = findOrderCode();
}

QString ImplantChoice::findOrderCode() const {
  const ImplantSelection& s = m_selection;
  // The surface may be empty, as some series have none; without a series or a length there is
  // nothing to look up.
  if (s.series.isEmpty() || s.length.isEmpty()) return {};
  if (isGuideNumberMode()) return guideOrderCode(s.series, s.diameter, s.length);

  const auto codes = m_database.getOrderCodesByRange(s.company, s.series, s.surface,
                                                     s.diameter.toDouble(), s.length.toDouble());
  if (codes.size() > 1) {
    logfile::diagnostics() << "list of implants not unique: "
                           << QStringList(codes.begin(), codes.end()).join(", ").toStdString()
                           << '\n';
  }
  // Of several implants for one choice, the one that the implant had stays; else the last listed,
  // which is the one that the preview shows.
  if (std::ranges::count(codes, m_presetOrderCode)) return m_presetOrderCode;
  return codes.empty() ? QString() : codes.back();
}

QString ImplantChoice::implantDescription() const {
  const ImplantSelection& s = m_selection;
  QStringList parts{s.company, s.series, s.diameter, s.length, s.surface};
  // Empty parts go first, so that no separator stands next to a gap.
  parts.removeAll({});
  return parts.join(" - ");
}

QString ImplantChoice::catalogText(const QString& orderCode, const QString& field) const {
  return m_options.catalogText ? m_options.catalogText(orderCode, field) : QString();
}

void ImplantChoice::countUse() const {
  m_options.counters.incrementUserSetting(kImplantCompanyUses, m_selection.company);
  m_options.counters.incrementUserSetting(kImplantSeriesUses, m_selection.series);
}
