/*
 * Lets the user confirm a printer in a modal dialog and gives it to a template. The dialog's
 * entries carry only printer ids, which are looked up in the repository again after the choice.
 */
#include "catalogue/printers/printer_selection.h"

namespace zarn {
namespace {

// List entries and preselection both go through this one conversion, so their data match in type
// as well as value.
QVariant dataOf(const IObjectPrinter& printer) { return static_cast<qulonglong>(printer.getId()); }

}  // namespace

SelectPrinterGuiAdapter::SelectPrinterGuiAdapter(ISelectPrinterGui& gui,
                                                 std::shared_ptr<IObjectPrinterRepo> printers)
    : m_gui(gui), m_printers(std::move(printers)) {}

void SelectPrinterGuiAdapter::fillPrinterList() {
  // The flag makes the list a snapshot: printers added to the repository later do not appear.
  if (std::exchange(m_listFilled, true)) return;
  ISelectPrinterGui::Items items;
  for (const auto& printer : m_printers->getAll()) {
    items.emplace_back(QString::fromStdString(printer->getDisplayName()), dataOf(*printer));
  }
  m_gui.setPrinterItems(items);
}

bool SelectPrinterGuiAdapter::selectPrinter() {
  fillPrinterList();
  return m_gui.exec() == 0;
}

std::shared_ptr<IObjectPrinter> SelectPrinterGuiAdapter::getSelectedPrinter() const {
  bool chosen = false;
  // An invalid variant does not convert, which leaves `chosen` false and gives null.
  const Id id = m_gui.getCurrentData().toULongLong(&chosen);
  return chosen ? m_printers->getById(id) : nullptr;
}

void SelectPrinterGuiAdapter::setSelectedPrinter(const std::shared_ptr<IObjectPrinter>& printer) {
  fillPrinterList();
  if (printer) m_gui.setCurrentData(dataOf(*printer));
}

ConfirmAndApplyPrinterToStent::ConfirmAndApplyPrinterToStent(
    std::shared_ptr<IAppContext> context, std::unique_ptr<ISelectPrinterGuiAdapter> selection)
    : m_context(std::move(context)), m_selection(std::move(selection)) {}

bool ConfirmAndApplyPrinterToStent::apply(IStent& stent) {
  m_selection->setSelectedPrinter(m_context->getUser()->getSettings()->getDefaultPrinter());
  // Runs second so that the template's own printer wins over the default; when it is null, the
  // default stays selected.
  m_selection->setSelectedPrinter(stent.getPrinter());
  if (m_selection->selectPrinter()) return false;
  // With no entry chosen, OK goes on with the template's own printer.
  if (const auto printer = m_selection->getSelectedPrinter()) stent.setPrinter(printer);
  return true;
}

}  // namespace zarn
