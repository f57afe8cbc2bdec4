#pragma once

#include <QPointer>
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "dialogs/web/create_po_dialog.h"

class CTarveluneDoc;
class oxaImplant;

/// The web service's dialogs: the order of the planning, the question to a dental professional,
/// and the message to the case's partners. Registers their commands and gives them the case's
/// plain values.
class ServiceOrders final : public IPurchaseOrderHost {
 public:
  explicit ServiceOrders(CTarveluneDoc& doc);
  ~ServiceOrders() override;

  PurchaseOrderPlanning orderPlanning() override;
  void saveAndShareCase() override;
  bool markPoExport() override;
  void orderWindowClosed(bool closed) override;

  /// The "iplDetails" template, one repetition of its block "items" an implant; empty without
  /// that template or block.
  QString implantDetails() const;
  /// The template export would write the template as one closed solid; without a computed
  /// template, the imported template is one as it stands.
  bool isTemplateClosed();

 private:
  void addCommands();
  void openPurchaseOrder();
  void askDentalProfessional();
  void sendMessage();
  WebServiceContext context(const QString& webHost) const;

  CTarveluneDoc& m_doc;
  /// The last order's window. The main window owns it, and it outlives its closing, when it
  /// finishes the order.
  QPointer<DlgCreatePO> m_orderDialog;
  bool m_checkNewSaveWasRunning = false;
};

/// One implant's values of the "iplDetails" template, as UTF-8; unset ones are absent. Where the
/// template lost the implant's sleeve support, the order names no sleeve to make for it.
std::vector<std::pair<std::string, std::string>> implantDetailValues(const oxaImplant& implant,
                                                                     bool last,
                                                                     bool sleeveLeftOut = false);
