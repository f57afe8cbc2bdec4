/*
 * Builds one printer repository and hands it to the application context, the selection dialog's
 * adapter, the loaders and the result, so all of them see the same printers. Loading comes last,
 * and its failure still leaves usable services.
 */
#include "catalogue/printers/printer_services.h"

#include <QCoreApplication>
#include <nlohmann/json.hpp>

#include "catalogue/makers/navigator_params.h"
#include "support/prompts/user_prompts.h"

using namespace zarn;

namespace {

std::unique_ptr<IObjectPrinterDataAdapter> makePrinterSources(
    const IAppHost& host, const std::shared_ptr<IObjectPrinterRepo>& printers) {
  // The count includes both ends: (150 - (-150)) / 3 + 1 = 101.
  constexpr OffsetRangeObjectPrinterDataAdapter::Range kOffsets{
      .firstId = 150, .firstOffset = -150, .step = 3, .count = 101};
  auto sources = std::make_unique<MultiplexObjectPrinterDataAdapter>();
  // Must stay first, because its `load` clears the repository and would wipe the offsets. A
  // calibrated printer with an id from 150 to 250 makes the offset source stop at that id.
  sources->addAdapter(std::make_unique<ObjectPrinterDataAdapter>(
      printers, std::make_unique<ObjectPrinterDataAccess>(host)));
  sources->addAdapter(std::make_unique<OffsetRangeObjectPrinterDataAdapter>(printers, kOffsets));
  return sources;
}

}  // namespace

PrinterServices buildObjectPrinterServices(IAppHost& host, ISelectPrinterGui& dialog,
                                           std::weak_ptr<IPtToShellInterface> shellInterface,
                                           UserPrompts& prompts) {
  const auto printers = std::make_shared<ObjectPrinterRepo>(
      makeEntityCache<Id, IObjectPrinter>(), std::make_unique<ObjectPrinterFactory>());
  const auto context = std::make_shared<AppContext>(host, printers);
  // The dialog's adapter can be built before any printer is loaded, since it reads the repository
  // only on first use.
  PrinterServices services{
      .appContext = context,
      .confirmApply = std::make_unique<ConfirmAndApplyPrinterToStent>(
          context, std::make_unique<SelectPrinterGuiAdapter>(dialog, printers)),
      .printerDataAdapter = makePrinterSources(host, printers),
      .printerRepository = printers,
      .shellInterface = std::move(shellInterface),
      .navigatorParams = std::make_shared<nlohmann::json>(loadNavigatorParams())};
  try {
    // An error arrives here after every source has had its turn.
    services.printerDataAdapter->load();
  } catch (const std::exception& error) {
    prompts.warn(
        QCoreApplication::translate(
            "Catalogue", "The printer calibrations are faulty, so some printers are missing.\n\n%1")
            .arg(error.what()));
  }
  return services;
}
