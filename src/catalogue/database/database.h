#pragma once

#include <vtkSmartPointer.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/database/planned_implant.h"
#include "catalogue/database/size_table.h"

struct PolFileEntry {
  QString color;
  QString orderCode;
  std::string polModel;
};

struct AbutmentAddOn {
  QString orderCode;
  QByteArray polModel;
  QString name;
  std::string transformation;
  std::int32_t seedPolygon = 0;
};

struct AbutmentGeometry {
  vtkSmartPointer<vtkPolyData> model;  ///< Null when it cannot be read.
  double diameter = 0;
  double height = 0;
  std::string color;
  std::string axis;
};

/// The catalogue implant that a size step arrives at.
struct SteppedImplant {
  vtkSmartPointer<vtkPolyData> model;  ///< Null when it cannot be read.
  std::string diameterText;
  std::string lengthText;
  ON_Color color;
  std::string orderCode;
};

namespace db {

/// A diameter or length in millimetres, with the colour text of its implants.
using SizeAndColor = std::pair<double, QString>;

/// The questions that dialogs and implants put to the catalogue, on the thread that opened it.
/// Sizes match within a micrometre. A statement that fails is logged and reads as no rows.
class IDatabase {
 public:
  virtual ~IDatabase() = default;

  virtual QString getDatabasePath() const = 0;
  /// The newest version with its date, or "DB: No Version Info".
  virtual QString getVersion() const = 0;

  // The lists with which a user narrows the catalogue down. Those of sizes and surfaces, and
  // `getOrderCodesByRange`, leave deleted implants out.

  /// Those that have implants and are neither hidden nor ruled out by the policy.
  virtual std::vector<QString> getCompanies() const = 0;
  /// By priority, then by name. In the Faltrum edition, ten size classes at fixed places instead,
  /// empty where the company has no series of the class.
  virtual std::vector<QString> getSeries(const QString& company) const = 0;
  virtual std::vector<QString> getOrderCodesByRange(const QString& company, const QString& series,
                                                    const QString& surface, double diameter,
                                                    double length) const = 0;
  /// One of the two may be empty, and then matches any.
  virtual std::vector<QString> getOrderCodes(const QString& company,
                                             const QString& series) const = 0;
  virtual std::vector<SizeAndColor> getDiameters(const QString& company,
                                                 const QString& series) const = 0;
  /// Without those too long to be guided with `kit`.
  virtual std::vector<SizeAndColor> getLengths(const QString& company, const QString& series,
                                               double diameter, int kit) const = 0;
  /// Without the empty one.
  virtual QStringList getSurfaceSpecs(const QString& company, const QString& series,
                                      double diameter, double length) const = 0;
  virtual std::vector<PolFileEntry> getPolFiles(const QString& company, const QString& series,
                                                const QString& surface, double diameter,
                                                double length) const = 0;
  virtual QString getSeriesOfOrderCode(const QString& orderCode) const = 0;

  // Abutments.

  virtual std::vector<AbutmentAddOn> getAbutmentAddOns(const QString& abutmentOrderCode) const = 0;
  /// Each as "series;order code". An empty company matches any.
  virtual std::vector<std::string> getAbutmentsOfImplant(const std::string& company,
                                                         const std::string& implantOrderCode,
                                                         int kit) const = 0;
  /// The catalogue's abutments cannot be deleted, so this refuses.
  virtual bool deleteAbutment(const QString& /*abutmentOrderCode*/) { return false; }
  virtual std::optional<AbutmentGeometry> getAbutmentGeometry(
      const std::string& company, const std::string& abutmentOrderCode) const = 0;

  // The sizes of a planned implant's series.

  /// Replaces `table`, and returns whether it then holds a size.
  virtual bool getImplantsOfSeries(const std::string& company, const std::string& series,
                                   const std::string& surface, SizeTable& table) const = 0;
  /// The implant `step` lengths further at the same diameter; none past either end.
  virtual std::optional<SteppedImplant> stepLength(const std::string& company,
                                                   const std::string& series,
                                                   const std::string& lengthText,
                                                   const std::string& diameterText,
                                                   const std::string& surface, int step) const = 0;
  /// The implant of the nearest length `step` diameters further; past the end comes the start.
  virtual std::optional<SteppedImplant> stepDiameter(
      const std::string& company, const std::string& series, const std::string& lengthText,
      const std::string& diameterText, const std::string& surface, int step) const = 0;

  // The link between a planned implant and its row, which must not be a deleted one.

  /// Copies the row of the implant's order code, or without a code that of its size, into it.
  /// Returns false and changes nothing when there is none.
  virtual bool fillImplantFromCatalogue(IPlannedImplant& implant, bool addRing,
                                        bool reloadSizeTable) const = 0;
  /// By company, series, size and surface; empty when there is no such row.
  virtual std::string getOrderCodeOfImplant(const IPlannedImplant& implant) const = 0;
  /// Gives the implant the order code, series and surface of its company's most similar row, and
  /// returns whether there was one. That may be another implant than was planned: tell the user.
  virtual bool matchImplantToCatalogue(IPlannedImplant& implant) const = 0;

  // Maintenance. What returns false has changed nothing.

  /// Fails unless the file is a POL mesh and the implant has a model to replace.
  virtual bool updateImplantModel(const QString& orderCode, const QString& polPath) = 0;
  virtual bool updateScanbodyOrderCode(const QString& oldOrderCode,
                                       const QString& newOrderCode) = 0;
  /// Runs one statement, with `value` bound unless `placeholder` is empty.
  virtual bool executeSQL(const QString& statement, const QString& placeholder,
                          const QString& value) = 0;
};

}  // namespace db
