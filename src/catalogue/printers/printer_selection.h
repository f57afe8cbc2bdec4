#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

#include "catalogue/app_context.h"
#include "catalogue/printers/object_printer_repo.h"
#include "catalogue/printers/stent.h"

namespace zarn {

/// A modal choice of one entry, each a text with its data.
class ISelectPrinterGui {
 public:
  using Items = std::vector<std::pair<QString, QVariant>>;

  virtual ~ISelectPrinterGui() = default;
  /// 1 when the user confirmed, 0 when they cancelled.
  virtual int exec() = 0;
  virtual void setPrinterItems(const Items& items) = 0;
  /// Data that no entry has leaves none chosen.
  virtual void setCurrentData(const QVariant& data) = 0;
  /// Invalid while none is chosen.
  virtual QVariant getCurrentData() const = 0;
};

class ISelectPrinterGuiAdapter {
 public:
  virtual ~ISelectPrinterGuiAdapter() = default;
  /// Lets the user choose, and returns true when they CANCELLED.
  virtual bool selectPrinter() = 0;
  /// Null while none is chosen.
  virtual std::shared_ptr<IObjectPrinter> getSelectedPrinter() const = 0;
  /// Null leaves the choice as it is.
  virtual void setSelectedPrinter(const std::shared_ptr<IObjectPrinter>& printer) = 0;
};

/// Offers the printers that the repository holds when it is first used.
class SelectPrinterGuiAdapter final : public ISelectPrinterGuiAdapter {
 public:
  SelectPrinterGuiAdapter(ISelectPrinterGui& gui, std::shared_ptr<IObjectPrinterRepo> printers);

  bool selectPrinter() override;
  std::shared_ptr<IObjectPrinter> getSelectedPrinter() const override;
  void setSelectedPrinter(const std::shared_ptr<IObjectPrinter>& printer) override;

 private:
  void fillPrinterList();

  ISelectPrinterGui& m_gui;
  std::shared_ptr<IObjectPrinterRepo> m_printers;
  bool m_listFilled = false;
};

class IConfirmAndApplyPrinterToStent {
 public:
  virtual ~IConfirmAndApplyPrinterToStent() = default;
  /// Proposes the template's printer, or else the user's default, and gives the template the one
  /// that the user confirms. Returns false when the user cancelled.
  virtual bool apply(IStent& stent) = 0;
};

class ConfirmAndApplyPrinterToStent final : public IConfirmAndApplyPrinterToStent {
 public:
  ConfirmAndApplyPrinterToStent(std::shared_ptr<IAppContext> context,
                                std::unique_ptr<ISelectPrinterGuiAdapter> selection);
  bool apply(IStent& stent) override;

 private:
  std::shared_ptr<IAppContext> m_context;
  std::unique_ptr<ISelectPrinterGuiAdapter> m_selection;
};

}  // namespace zarn
