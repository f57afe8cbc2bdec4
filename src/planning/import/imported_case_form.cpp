/*
 * Fills the new case form from data already in the document, with a partner's order taking
 * precedence over a vendor's export. The order path may show a message and also writes an
 * attribute to the document; the vendor path only sets form fields. Without either kind of data
 * the form stays as it came.
 */
#include "planning/import/imported_case_form.h"

#include <QCoreApplication>

#include "casefile/document/document.h"
#include "imports/partner/case_info.h"
#include "imports/partner/partner_case.h"
#include "imports/partner/prentix_data.h"
#include "imports/vendor/vendor_case.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "storage/new_case.h"
#include "support/prompts/user_prompts.h"
#include "support/texts/text_cipher.h"

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Prentix", text); }

void tell(CTarveluneDoc& doc, const QString& text, const QString& title) {
  doc.prompts().show(
      {.text = text, .title = title, .icon = QMessageBox::Information, .buttons = QMessageBox::Ok});
}

void presetFromOrder(CTarveluneDoc& doc, const oxaPrentixData& order, NewCaseForm& form) {
  if (!order.hasUnn()) {
    tell(doc, tr("No UNN info found in .3ox file, please select a jaw type."), tr("no UNN found"));
  } else if (order.hasMixedUnn()) {
    tell(doc,
         tr("mixed UNN info found in .3ox file, please inspect the jaw type and change if "
            "neccesary."),
         tr("mixed UNN found"));
  }
  form.jaw = order.getJawType();
  // The jaw is fixed only when tooth numbers exist and agree; in the two cases reported above it
  // stays open to the user.
  form.jawIsFixed = order.hasUnn() && !order.hasMixedUnn();
  std::string orderNo, erpOrderNo, lastName, shipToId, contact, caseType;
  readPrentixOrderInfo(order, orderNo, erpOrderNo, lastName, shipToId, contact, caseType);
  // A name already in the form wins over the order's.
  if (form.patientName.isEmpty()) form.patientName = QString::fromStdString(lastName);

  std::string constructionId;
  std::string info = readPrentixCaseInfo(order, constructionId, false);
  const QString number = QString::fromStdString(orderNo);
  // Construction "C12" and order "77" give the code "C12,77" and the System ID "C12 77".
  form.woxCode = QString::fromStdString(constructionId) + "," + number;
  // The shell keeps the code as it is; the form's System ID names no construction that is not
  // there.
  form.caseIdOverride = constructionId == kNoConstructionId
                            ? number
                            : QString::fromStdString(constructionId) + " " + number;
  // Enciphers the very buffer that the next line stores; with the two swapped, the readable text
  // would go into the document.
  TextScrambler::encipherInPlace(info);
  doc.session().model().setCaseAttribute(QString::fromStdString(info), "Prentix_caseInfo_crypt");
  form.caseType = "Vortal/Prentix";
  form.hasPartnerOrder = true;
}

}  // namespace

void presetFormFromImports(CTarveluneDoc& doc, NewCaseForm& form) {
  oxaDocument& model = doc.session().model();
  if (hasPrentixData(model)) {
    // An order that cannot be rebuilt leaves the form untouched, and the vendor branch is not
    // tried either.
    if (const oxaPrentixData* order = rebuildPrentixData(model)) presetFromOrder(doc, *order, form);
  } else if (findWendelholmData(model)) {
    // Without a jaw from the start, the form keeps its own.
    if (const auto jaw = doc.application().readerJawType()) form.jaw = *jaw;
    form.caseType = "wendelholm";
    form.skipsDialog = true;
    form.autoUpload = true;
    form.autoShare = true;
  }
}
