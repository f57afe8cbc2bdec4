#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "catalogue/printers/printer_data_adapters.h"
#include "catalogue/printers/printer_selection.h"

class UserPrompts;

namespace zarn {
class IPtToShellInterface;
}

/// What the planning needs to choose a printer and to compute a template for it.
struct PrinterServices {
  std::shared_ptr<zarn::IAppContext> appContext;
  std::unique_ptr<zarn::IConfirmAndApplyPrinterToStent> confirmApply;
  std::unique_ptr<zarn::IObjectPrinterDataAdapter> printerDataAdapter;
  std::shared_ptr<zarn::IObjectPrinterRepo> printerRepository;
  std::weak_ptr<zarn::IPtToShellInterface> shellInterface;
  std::shared_ptr<const nlohmann::json> navigatorParams;
};

/// Wires the services and loads the printers: the host's calibrated ones, then offsets from -150 to
/// 150 micrometres as ids 150 to 250. The user is told of calibrations that cannot be loaded, and
/// gets the other printers. `host` and `dialog` outlive the result.
PrinterServices buildObjectPrinterServices(zarn::IAppHost& host, zarn::ISelectPrinterGui& dialog,
                                           std::weak_ptr<zarn::IPtToShellInterface> shellInterface,
                                           UserPrompts& prompts);
