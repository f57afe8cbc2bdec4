#pragma once

#include "catalogue/catalogue_policy.h"
#include "catalogue/database/catalogue_survey.h"
#include "catalogue/database/connections.h"
#include "catalogue/database/database.h"

namespace db {

/// The catalogue in a plain or encrypted SQLite file. It owns the connection `kConnectionName`,
/// which the DAOs share, so there is one at a time.
class SqlDB final : public IDatabase {
 public:
  /// An empty path means "oxaDentalData.db" beside the program.
  explicit SqlDB(const QString& path, CataloguePolicy policy = {});

  /// Why the file did not open, in which case the catalogue is empty; empty when it did.
  QString getOpenError() const { return m_connection.error(); }

  /// Reads every table and model once: what damage has taken from the catalogue.
  CatalogueDamage surveyDamage() const;

  QString getDatabasePath() const override { return m_databasePath; }
  QString getVersion() const override;

  // sql_db_lists.cpp
  std::vector<QString> getCompanies() const override;
  std::vector<QString> getSeries(const QString& company) const override;
  std::vector<QString> getOrderCodesByRange(const QString& company, const QString& series,
                                            const QString& surface, double diameter,
                                            double length) const override;
  std::vector<QString> getOrderCodes(const QString& company, const QString& series) const override;
  std::vector<SizeAndColor> getDiameters(const QString& company,
                                         const QString& series) const override;
  std::vector<SizeAndColor> getLengths(const QString& company, const QString& series,
                                       double diameter, int kit) const override;
  QStringList getSurfaceSpecs(const QString& company, const QString& series, double diameter,
                              double length) const override;
  std::vector<PolFileEntry> getPolFiles(const QString& company, const QString& series,
                                        const QString& surface, double diameter,
                                        double length) const override;
  QString getSeriesOfOrderCode(const QString& orderCode) const override;

  // sql_db_abutments.cpp
  std::vector<AbutmentAddOn> getAbutmentAddOns(const QString& abutmentOrderCode) const override;
  std::vector<std::string> getAbutmentsOfImplant(const std::string& company,
                                                 const std::string& implantOrderCode,
                                                 int kit) const override;
  std::optional<AbutmentGeometry> getAbutmentGeometry(
      const std::string& company, const std::string& abutmentOrderCode) const override;

  // sql_db_implants.cpp
  bool getImplantsOfSeries(const std::string& company, const std::string& series,
                           const std::string& surface, SizeTable& table) const override;
  std::optional<SteppedImplant> stepLength(const std::string& company, const std::string& series,
                                           const std::string& lengthText,
                                           const std::string& diameterText,
                                           const std::string& surface, int step) const override;
  std::optional<SteppedImplant> stepDiameter(const std::string& company, const std::string& series,
                                             const std::string& lengthText,
                                             const std::string& diameterText,
                                             const std::string& surface, int step) const override;
  bool fillImplantFromCatalogue(IPlannedImplant& implant, bool addRing,
                                bool reloadSizeTable) const override;
  std::string getOrderCodeOfImplant(const IPlannedImplant& implant) const override;
  bool matchImplantToCatalogue(IPlannedImplant& implant) const override;

  bool updateImplantModel(const QString& orderCode, const QString& polPath) override;
  bool updateScanbodyOrderCode(const QString& oldOrderCode, const QString& newOrderCode) override;
  bool executeSQL(const QString& statement, const QString& placeholder,
                  const QString& value) override;

 private:
  const QSqlDatabase& database() const { return m_connection.database(); }

  CataloguePolicy m_policy;
  QString m_databasePath;
  NamedConnection m_connection;
};

}  // namespace db
