#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/printers/printer_data_adapters.h"

// The running application as the domain layer sees it: the user, the case and the printers.
namespace zarn {

/// What the application supplies for that. It outlives every object of this header.
class IAppHost {
 public:
  virtual ~IAppHost() = default;

  /// The setting "PrinterCalibrations", or else `kDefaultPrinterCalibrations`.
  virtual std::string getPrinterCalibrations() const = 0;
  virtual Id getUserDefaultPrinterId() const = 0;

  virtual bool isShowGreyValue() const = 0;
  /// Switching it on also shows its help.
  virtual void setShowGreyValue(bool show) = 0;

  virtual bool hasVolume() const = 0;
  /// The mean of the case's first volume over the cube that reaches from `point` by `edge` along
  /// each axis.
  virtual double meanGreyValueNear(const std::array<double, 3>& point, double edge) const = 0;
};

class I3DImage {
 public:
  virtual ~I3DImage() = default;
  /// In Hounsfield units, averaged over half a millimetre.
  virtual double getGreyValue(const std::array<double, 3>& point) const = 0;
  double getGreyValue(double x, double y, double z) const { return getGreyValue({x, y, z}); }
};

class IPlanningCase {
 public:
  virtual ~IPlanningCase() = default;
  /// Null when the case has no volume.
  virtual std::shared_ptr<I3DImage> getImage() const = 0;
};

class IUserSettings {
 public:
  virtual ~IUserSettings() = default;
  /// Null when no printer has the user's default id.
  virtual std::shared_ptr<IObjectPrinter> getDefaultPrinter() const = 0;
  virtual bool isShowGreyValue() const = 0;
  virtual void setShowGreyValue(bool show) = 0;
};

class IUser {
 public:
  virtual ~IUser() = default;
  virtual std::shared_ptr<IUserSettings> getSettings() const = 0;
};

/// Case and user are made afresh on each request; keep them for one operation only.
class IAppContext {
 public:
  virtual ~IAppContext() = default;
  virtual std::vector<std::shared_ptr<IObjectPrinter>> getPrinters() const = 0;
  virtual std::shared_ptr<IPlanningCase> getPlanningCase() const = 0;
  virtual std::shared_ptr<IUser> getUser() const = 0;
};

class AppContext final : public IAppContext {
 public:
  AppContext(IAppHost& host, std::shared_ptr<IObjectPrinterRepo> printers)
      : m_host(host), m_printers(std::move(printers)) {}

  std::vector<std::shared_ptr<IObjectPrinter>> getPrinters() const override;
  std::shared_ptr<IPlanningCase> getPlanningCase() const override;
  std::shared_ptr<IUser> getUser() const override;

 private:
  IAppHost& m_host;
  std::shared_ptr<IObjectPrinterRepo> m_printers;
};

class ObjectPrinterDataAccess final : public IObjectPrinterDataAccess {
 public:
  explicit ObjectPrinterDataAccess(const IAppHost& host) : m_host(host) {}
  std::shared_ptr<IJsonValue> getPrinterData() const override;

 private:
  const IAppHost& m_host;
};

}  // namespace zarn
