/*
 * Answers the domain layer's questions about case, user and printers by passing them on to the
 * application host. The adapters hold a reference to the host and ask it at each call, so they
 * show its present state and must not outlive it. AppContext shares ownership of the printer
 * repository, whereas the settings it hands out only watch it.
 */
#include "catalogue/app_context.h"

#include "support/services/json_value.h"

namespace zarn {
namespace {

class Image3D final : public I3DImage {
 public:
  explicit Image3D(const IAppHost& host) : m_host(host) {}

  double getGreyValue(const std::array<double, 3>& point) const override {
    // The point is a corner of the cube, not its centre: from x = 10 the mean covers 10 to 10.5.
    return m_host.meanGreyValueNear(point, 0.5);
  }

 private:
  const IAppHost& m_host;
};

class PlanningCase final : public IPlanningCase {
 public:
  explicit PlanningCase(const IAppHost& host) : m_host(host) {}

  std::shared_ptr<I3DImage> getImage() const override {
    // Checked at this call only; an image that is kept goes on asking the host.
    return m_host.hasVolume() ? std::make_shared<Image3D>(m_host) : nullptr;
  }

 private:
  const IAppHost& m_host;
};

class UserSettings final : public IUserSettings {
 public:
  UserSettings(IAppHost& host, std::weak_ptr<IObjectPrinterRepo> printers)
      : m_host(host), m_printers(std::move(printers)) {}

  std::shared_ptr<IObjectPrinter> getDefaultPrinter() const override {
    // The repository may be gone if the settings are kept longer than its owners; that reads as no
    // default printer.
    const auto printers = m_printers.lock();
    return printers ? printers->getById(m_host.getUserDefaultPrinterId()) : nullptr;
  }
  bool isShowGreyValue() const override { return m_host.isShowGreyValue(); }
  void setShowGreyValue(bool show) override { m_host.setShowGreyValue(show); }

 private:
  IAppHost& m_host;
  std::weak_ptr<IObjectPrinterRepo> m_printers;
};

class User final : public IUser {
 public:
  User(IAppHost& host, std::weak_ptr<IObjectPrinterRepo> printers)
      : m_settings(std::make_shared<UserSettings>(host, std::move(printers))) {}

  std::shared_ptr<IUserSettings> getSettings() const override { return m_settings; }

 private:
  std::shared_ptr<IUserSettings> m_settings;
};

}  // namespace

std::vector<std::shared_ptr<IObjectPrinter>> AppContext::getPrinters() const {
  return m_printers->getAll();
}

std::shared_ptr<IPlanningCase> AppContext::getPlanningCase() const {
  return std::make_shared<PlanningCase>(m_host);
}

std::shared_ptr<IUser> AppContext::getUser() const {
  return std::make_shared<User>(m_host, m_printers);
}

std::shared_ptr<IJsonValue> ObjectPrinterDataAccess::getPrinterData() const {
  // Parsed afresh at each call, so that changed calibrations show in the next result.
  auto data = std::make_shared<NlohmannJson>();
  data->parse(m_host.getPrinterCalibrations());
  return data;
}

}  // namespace zarn
