/*
 * Lets the user order from a lab, ask a dental professional or send a message about the open case,
 * each through a toolbar command. The last two run a modal dialog and record its outcome as a step
 * state before they return. The order window is not modal: openPurchaseOrder pauses the new-save
 * timer, switches the toolbars off and returns at once, and orderWindowClosed later undoes this.
 * The window receives this object, whose orderPlanning gathers the case's state, including the
 * implant list filled into a text template and whether the surgical template is closed.
 */
#include "planning/export/service_orders.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "comm/phi_data_control.h"
#include "comm/shell_interface.h"
#include "dialogs/web/help_dental_professional_dialog.h"
#include "dialogs/web/send_message_dialog.h"
#include "export/report/text_template.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/mesh/geometry/solid_faults.h"
#include "planning/account_settings.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/export/exported_template.h"
#include "planning/export/exports.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "storage/case_identity.h"
#include "support/dental/surgical_kits.h"
#include "support/files/resources.h"
#include "volume/volume_data.h"

namespace {

using enum oxaGuiCommand;

/// Rounded to two decimals, without trailing zeros: 5 gives "5", 4.125 gives "4.13".
std::string sizeText(double millimetres) {
  // Adding 0.5 before floor rounds halves up: 4.125 becomes 412.5, then 413, then 4.13. The 'g'
  // format drops trailing zeros and keeps at most six significant digits.
  return QString::number(std::floor(millimetres * 100 + 0.5) / 100, 'g', 6).toStdString();
}

// An imported template, which no export writes: closed when it is one closed solid as it stands.
bool isOneClosedSolid(vtkPolyData* mesh) {
  // A missing mesh and one that cannot be converted both count as not closed.
  if (!mesh) return false;
  const std::unique_ptr<CFlatMesh> flat = polyDataToFlatMesh(mesh);
  return flat && Mesh::findSolidFaults(*flat).isClosedSolid();
}

}  // namespace

// Builds the key and value pairs that fill one implant's entry in the details template. Keys that
// do not apply are mostly left out instead of being set to an empty text, and `last` decides
// whether the entry ends with a separating comma.
std::vector<std::pair<std::string, std::string>> implantDetailValues(const oxaImplant& implant,
                                                                     bool last,
                                                                     bool sleeveLeftOut) {
  std::vector<std::pair<std::string, std::string>> values = {
      {"pos", std::to_string(implant.getFdiNumber())},
      {"company", implant.getCompany()},
      {"series", implant.getSeries()},
      {"length", implant.getLengthText()},
      {"diam", implant.getDiameterText()},
      {"type", implant.getSurfaceType()},
      {"ordercode", implant.getOrderCode()}};
  // The abutment text holds a name and an order code split by a semicolon: "A;B1" gives "A" and
  // "B1". Any other number of non-empty parts, as in "A;" or "A;B;C", adds neither key.
  const QStringList abutment =
      QString::fromStdString(implant.getAbutment()).split(';', Qt::SkipEmptyParts);
  if (abutment.size() == 2) {
    values.emplace_back("abutment", abutment[0].toStdString());
    values.emplace_back("abutment_ordercode", abutment[1].toStdString());
  }
  // Returning here keeps the kit name and all sleeve sizes out of the entry, so the lab is not
  // given measures for a sleeve the template does not hold. The comma has to be added on this path
  // too.
  if (sleeveLeftOut) {
    values.emplace_back("sleeve",
                        "none: the template holds no sleeve for this implant, its sleeve "
                        "support was left out when the template was calculated");
    if (!last) values.emplace_back("comma", ",");
    return values;
  }
  const bool metalSleeve = implant.needsSleeve();
  // Kit 0 means that no kit is set, and then there is no "sleeve" value at all.
  if (const int kit = implant.getSurgicalKitEnum(); kit != 0) {
    std::string sleeve =
        getSurgicalKitName(ImplantEnvironment::current().kitNames(), kit).toStdString();
    if (!metalSleeve) sleeve += " printed hole will fit a guide, no extra sleeve needed";
    values.emplace_back("sleeve", sleeve);
  }
  // The implant gives radii while the order states diameters, hence the doubling: an inner radius
  // of 2.5 is written as "5". Without a metal sleeve the outer diameter stays empty and the inner
  // one is worded as the diameter of the guide that fits the printed hole.
  const std::string inner = sizeText(2 * implant.getInnerRadiusSleeve());
  values.emplace_back("sleeve_D", metalSleeve ? sizeText(2 * implant.getSleeveOuterRadius()) : "");
  values.emplace_back(
      "sleeve_d",
      metalSleeve ? inner : "printed hole will fit a guide with diameter " + inner + " mm");
  values.emplace_back("sleeve_L", sizeText(implant.getLengthSleeve()));
  values.emplace_back("sleeve_H", sizeText(implant.getDistSleeve()));
  if (!last) values.emplace_back("comma", ",");
  return values;
}

ServiceOrders::ServiceOrders(CTarveluneDoc& doc) : m_doc(doc) { addCommands(); }

// The order window was given a reference to this object, so it must not outlive it. Deleting a
// null pointer does nothing, which covers the case of no open window.
ServiceOrders::~ServiceOrders() { delete m_orderDialog.data(); }

// The handlers capture `this`, so none of these commands may run after this object is destroyed.
void ServiceOrders::addCommands() {
  CommandRouter& commands = m_doc.commands();
  commands.add({ExportCreatePO, [this](Command&) {
                  openPurchaseOrder();
                  return Ending::Stop;
                }});
  commands.add({HelpDentalProfessional, [this](Command&) {
                  askDentalProfessional();
                  return Ending::Stop;
                }});
  commands.add({ExportSendMessage, [this](Command&) {
                  sendMessage();
                  return Ending::Stop;
                }});
}

// The shell is handed over as a plain pointer without ownership; the account keeps it, and it must
// live as long as the dialog using the context.
WebServiceContext ServiceOrders::context(const QString& webHost) const {
  const auto& shell = m_doc.account().shell;
  return {.webHost = webHost,
          .shell = shell.get(),
          .prompts = m_doc.prompts(),
          .caseId = m_doc.application().getCaseFileName(),
          .userId = m_doc.account().getUserId()};
}

void ServiceOrders::openPurchaseOrder() {
  m_doc.help().hideHelpWindow();
  // A refusal comes before the timer and the toolbars are touched, so there is nothing to restore
  // on this path.
  if (m_doc.storage().refuseIfDamaged(
          QCoreApplication::translate("ToolbarTop_Export", "Create order")))
    return;
  const QTimer* checkNewSave = m_doc.application().checkNewSaveTimer();
  // Whether the timer runs has to be noted before it is stopped; orderWindowClosed reads this to
  // restart only a timer that was running.
  m_checkNewSaveWasRunning = checkNewSave && checkNewSave->isActive();
  m_doc.application().stopCheckNewSaveTimer();
  m_doc.application().autosaveTimerAction();
  // The last order's window has closed: the toolbars stay off while one is open.
  delete m_orderDialog.data();
  m_orderDialog = new DlgCreatePO(context(m_doc.application().getShellBaseUrl()), *this,
                                  m_doc.window().widget());
  m_orderDialog->finishCreation();
  // show() returns immediately for a window that is not modal, so the toolbars cannot be switched
  // on again here; orderWindowClosed does that.
  m_orderDialog->setModal(false);
  m_doc.window().setToolbarsEnabled(false);
  m_orderDialog->show();
}

void ServiceOrders::askDentalProfessional() {
  m_doc.help().hideHelpWindow();
  const QString webHost = shellWebHost();
  // The environment variable replaces only the separate host argument of the dialog; the context
  // keeps the regular web host.
  const QString developerHost = qEnvironmentVariable("DevServerDomain");
  DlgHelpDentalProfessional dialog(
      context(webHost), static_cast<int>(m_doc.implants().getImplants().size()),
      developerHost.isEmpty() ? webHost : developerHost, m_doc.window().widget());
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // The workflow and the toolbar each hold the step's state and are set together. Cancelling
  // writes 0, so it also clears a step that was accepted earlier.
  m_doc.workflow().setStepState(HelpDentalProfessional, accepted ? 1 : 0);
  m_doc.stepBar().setTopToolbarStepState(HelpDentalProfessional, accepted);
  if (accepted) m_doc.stepBar().showSubmenuForCommand(Export, true, true);
}

void ServiceOrders::sendMessage() {
  m_doc.help().hideHelpWindow();
  m_doc.window().setToolbarsEnabled(false);
  const CaseSession& session = m_doc.session();
  const oxaDocument& model = session.model();
  const CaseInfo info = getCaseInfo(model, m_doc.account().shell.get());
  MessageCase values{.userId = session.getUserID(),
                     .caseId = session.getCaseID(),
                     .systemId = info.aliasDetail,
                     .jaw = session.currentJaw(),
                     .alias = model.getAliasName(),
                     .travexEdition = m_doc.account().edition.isTravexEdition(),
                     .patientId = {}};
  // Empty texts are not assigned, so the owner and the patient ID keep their initial values when
  // the case has none.
  if (!info.ownerName.isEmpty()) values.owner = info.ownerName;
  if (const QString patientId = model.getProtectedAttribute("PatientID"); !patientId.isEmpty())
    values.patientId = patientId;
  // The dialog gets the address of this local object, which is sound because exec() returns before
  // the method ends.
  const zarn::CPHIDataControl phi = m_doc.account().phiDataControl();
  DlgSendMessage dialog(
      &phi, values, m_doc.account().shell.get(), m_doc.prompts(),
      [this] { m_doc.storage().saveCase(false, false, true); }, m_doc.window().widget());
  const bool accepted = dialog.exec() == QDialog::Accepted;
  m_doc.workflow().setStepState(ExportSendMessage, accepted ? 1 : 0);
  m_doc.stepBar().setTopToolbarStepState(ExportSendMessage, accepted);
  if (accepted) m_doc.stepBar().showSubmenuForCommand(Export, true, true);
  // Reached after accepting and after cancelling alike, so the toolbars switched off above come
  // back either way.
  m_doc.window().setToolbarsEnabled(true);
}

// The lab builds what the template export writes: closed is what that export would write.
bool ServiceOrders::isTemplateClosed() {
  // A value means the export could judge the file it would write: an empty fault is a closed
  // template, any text is an open one. Without a value, the case's own template surface is checked
  // instead, and a missing surface counts as not closed.
  if (const std::optional<QString> fault = m_doc.exports().templateFileFault())
    return fault->isEmpty();
  const oxaPolyData* surface = m_doc.objects().getTemplateSurface();
  return surface && isOneClosedSolid(surface->getMesh());
}

QString ServiceOrders::implantDetails() const {
  const std::string text = readResourceText(":/IMAGES/iplDetails").toStdString();
  const std::vector<oxaImplant*> implants = m_doc.implants().getImplants();
  const std::vector<int> leftOut = m_doc.exports().templateDesign().sleevesLeftOut();
  NL::Template::LoaderString loader;
  NL::Template::Template details(loader);
  try {
    details.load(text.c_str());
    NL::Template::Block& items = details.findBlock("items");
    // The block is repeated once per implant before it is filled, so that nodeAt(i) exists for
    // each index below.
    items.repeat(static_cast<int>(implants.size()));
    for (std::size_t i = 0; i < implants.size(); ++i) {
      // A form field, not a page: the values go as they are.
      const bool sleeveLeftOut =
          std::ranges::find(leftOut, implants[i]->getFdiNumber()) != leftOut.end();
      for (const auto& [key, value] :
           implantDetailValues(*implants[i], i + 1 == implants.size(), sleeveLeftOut))
        items.nodeAt(i).setMarkup(key, value);
    }
  } catch (const NL::Template::TemplateError&) {
    // A template that cannot be loaded or filled gives an empty text, so the rest of the planning
    // values can still be gathered.
    return {};
  }
  NL::Template::OutputString output;
  details.render(output);
  return QString::fromStdString(output.stream.str());
}

// Takes a snapshot of the planning for the order. The sleeve lengths must be settled first,
// because implantDetails() reads each implant's sleeve length while the values below are being
// filled in.
PurchaseOrderPlanning ServiceOrders::orderPlanning() {
  // The lab makes the sleeves the order names from the CAD data, which holds the kits' lengths.
  m_doc.exports().settleKitSleeveLengths();
  const CaseSession& session = m_doc.session();
  oxaDocument& model = m_doc.session().model();
  const CaseObjects& objects = m_doc.objects();
  const Workflow& workflow = m_doc.workflow();
  PurchaseOrderPlanning planning{
      .caseId = session.getCaseID(),
      .templateClosed = isTemplateClosed(),
      .userDescription = m_doc.account().userDescription,
      .caseFileName = m_doc.application().getCaseFileName(),
      .alias = model.getAliasName(),
      .implantCount = static_cast<int>(m_doc.implants().getImplants().size()),
      .implantDetails = implantDetails(),
      .modelPresent = objects.getModel() != nullptr,
      .modelAligned = workflow.getStepState(PRCommon) != 0,
      .referencePresent = objects.getLegoBrick(session.currentJaw()) != nullptr,
      .referenceAligned = workflow.getStepState(Reference) != 0,
      .waxupPresent = objects.getWaxup() != nullptr,
      .waxupAligned = workflow.getStepState(PRWaxup) != 0,
      .stentPresent = objects.getStentSurface() != nullptr};
  // The variable only has to exist: even an empty value makes the order carry the comment of the
  // current version.
  if (qEnvironmentVariableIsSet("PO-VERSION")) {
    planning.versionComment = attributeText(model.getCurrentVersionLayer(), "comment");
  }
  // The patient's name is read from the first volume, so it is left at its default for a case
  // without volumes.
  if (hasVolumes(model)) planning.patientName = getFirstVolumePatientName(model);
  return planning;
}

void ServiceOrders::saveAndShareCase() {
  CaseStorage& storage = m_doc.storage();
  // Unsaved changes are stored before the share or upload is requested; a case without changes
  // goes straight to it.
  if (m_doc.session().needsSave()) storage.saveCase(true, true, false);
  storage.sendShareOrUploadCommand(true);
}

bool ServiceOrders::markPoExport() { return m_doc.exports().markPoExport(); }

// With `closed` false the toolbars stay as they are, but the timer is started again in both cases
// if it was running when the order was opened. It is fetched anew and checked, since there may be
// no timer by now.
void ServiceOrders::orderWindowClosed(bool closed) {
  if (closed) m_doc.window().setToolbarsEnabled(true);
  if (m_checkNewSaveWasRunning) {
    if (QTimer* timer = m_doc.application().checkNewSaveTimer()) timer->start();
  }
}
