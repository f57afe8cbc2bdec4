#include <algorithm>

#include "catalogue/database/implant_query.h"
#include "catalogue/database/sql_db.h"
#include "catalogue/makers/offered_implants.h"

namespace db {
namespace {

std::vector<QString> texts(const std::vector<Row>& rows, const char* column) {
  return readEach(rows, [column](const Row& row) { return row.text(column); });
}

std::vector<SizeAndColor> sizes(const std::vector<Row>& rows, const char* column) {
  return readEach(
      rows, [column](const Row& row) { return SizeAndColor(row.real(column), row.text("color")); });
}

QString companiesStatement(const CataloguePolicy& policy) {
  if (policy.isTravexEdition) return "SELECT company FROM company WHERE company='Pif'";
  if (policy.isFaltrumEdition) return "SELECT company FROM company WHERE company='Faltrum'";
  return "SELECT company.company FROM company JOIN implant ON implant.company_id = company.id"
         " WHERE company.hidden = 0 GROUP BY company.company";
}

}  // namespace

std::vector<QString> SqlDB::getCompanies() const {
  auto companies = texts(select(database(), companiesStatement(m_policy)), "company");
  std::erase_if(companies, [this](const QString& company) {
    return (company.contains("Faltrum") && !m_policy.isFaltrumEdition) ||
           m_policy.blackList.isCompanyBlackListed(company.toStdString());
  });
  return companies;
}

std::vector<QString> SqlDB::getSeries(const QString& company) const {
  auto series = texts(ImplantQuery()
                          .where("company", company)
                          .select(database(), "DISTINCT series", "series_priority DESC, series"),
                      "series");
  if (m_policy.isFaltrumEdition) return catalogue::faltrumSizeClasses(series);
  std::erase_if(series, [&](const QString& name) {
    return !catalogue::isSeriesOffered(company, name, m_policy);
  });
  return series;
}

std::vector<QString> SqlDB::getOrderCodesByRange(const QString& company, const QString& series,
                                                 const QString& surface, double diameter,
                                                 double length) const {
  ImplantQuery query(company, series, surface);
  query.near("diameter", diameter).near("length", length).notDeleted();
  return texts(query.select(database(), "order_code"), "order_code");
}

std::vector<QString> SqlDB::getOrderCodes(const QString& company, const QString& series) const {
  ImplantQuery query;
  if (!company.isEmpty()) query.where("company", company);
  if (!series.isEmpty() || company.isEmpty()) query.where("series", series);
  return texts(query.select(database(), "DISTINCT order_code"), "order_code");
}

std::vector<SizeAndColor> SqlDB::getDiameters(const QString& company, const QString& series) const {
  ImplantQuery query(company, series);
  query.notDeleted();
  return sizes(query.select(database(), "DISTINCT diameter, color", "diameter"), "diameter");
}

std::vector<SizeAndColor> SqlDB::getLengths(const QString& company, const QString& series,
                                            double diameter, int kit) const {
  ImplantQuery query(company, series);
  query.near("diameter", diameter).notDeleted();
  auto lengths = sizes(query.select(database(), "DISTINCT length, color", "length"), "length");
  std::erase_if(lengths, [&](const SizeAndColor& length) {
    return !catalogue::isLengthOffered(series, length.first, kit);
  });
  return lengths;
}

QStringList SqlDB::getSurfaceSpecs(const QString& company, const QString& series, double diameter,
                                   double length) const {
  ImplantQuery query(company, series);
  query.near("diameter", diameter).near("length", length).notDeleted();
  QStringList surfaces;
  for (const Row& row : query.select(database(), "DISTINCT surface_spec")) {
    if (const QString surface = row.text("surface_spec"); !surface.isEmpty()) surfaces << surface;
  }
  return surfaces;
}

std::vector<PolFileEntry> SqlDB::getPolFiles(const QString& company, const QString& series,
                                             const QString& surface, double diameter,
                                             double length) const {
  ImplantQuery query(company, series, surface);
  query.near("diameter", diameter).near("length", length);
  return readEach(query.select(database(), "color, order_code, polfile"), [](const Row& row) {
    return PolFileEntry{row.text("color"), row.text("order_code"),
                        row.bytes("polfile").toStdString()};
  });
}

QString SqlDB::getSeriesOfOrderCode(const QString& orderCode) const {
  const auto rows = ImplantQuery().where("order_code", orderCode).select(database(), "series");
  return rows.empty() ? QString() : rows.back().text("series");
}

}  // namespace db
