// Two runs of the program, each on its own pipe of one local shell and its web host, plan one
// case together. Each run is this test program started again by the shell's launcher, which then
// runs the program's own application and window as the planning program does.

#include <gmock/gmock.h>

#include <vtkCamera.h>
#include <vtkRenderer.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QTest>
#include <filesystem>
#include <sstream>

#include "anatomy/nerves/nerve.h"
#include "app/application.h"
#include "app/command_line.h"
#include "app/start.h"
#include "casefile/objects/user_data.h"
#include "comm/shell_interface.h"
#include "dialogs/remote/remote_partner_dialog.h"
#include "implants/implant.h"
#include "implants/kits/surgical_kit_list.h"
#include "mainwindow/main_window.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/arch/undo_spline.h"
#include "planning/case/case_session.h"
#include "planning/display/display_state.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/objects/remote_xform.h"
#include "planning/remote_mirror.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/workflow/workflow.h"
#include "shell/local_account.h"
#include "shell/local_web_host.h"
#include "shell/program_launcher.h"
#include "shell/remote_relay.h"
#include "shell/remote_sessions.h"
#include "support/files/case_folders.h"
#include "support/files/platform.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/case_store.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "tests/support/render_requests.h"
#include "tests/support/sample_implant.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "views/view.h"
#include "widgets/arch/occlusion_spline_widget.h"
#include "widgets/nerves/nerve_widget.h"

namespace {

namespace fs = std::filesystem;

constexpr char kArguments[] = "TL_TWO_PROGRAMS_ARGUMENTS";
constexpr char kExchange[] = "TL_TWO_PROGRAMS_FOLDER";
constexpr char kDataRoot[] = "TL_TWO_PROGRAMS_DATA_ROOT";
constexpr char kRequester[] = "TL_TWO_PROGRAMS_REQUESTER";
bool waitFor(const std::function<bool()>& done) { return test::waitUntil(done); }

fs::path exchange() { return qEnvironmentVariable(kExchange).toStdString(); }

/// What the two programs are to agree on: every implant's placement by its tooth (16 numbers
/// each), its kit and the colour of its body, where the 3-D view looks, the lower jaw's bite
/// spline and the left canal's markers.
QJsonObject summary(CTarveluneDoc& doc) {
  QJsonObject implants;
  for (const oxaImplant* implant : doc.implants().getImplants()) {
    const ON_Xform placement = implant->getPlacement();
    QJsonArray numbers;
    for (int i = 0; i < 16; ++i) numbers.append(placement.m_xform[i / 4][i % 4]);
    const ON_Color colour = implant->mesh.color();
    numbers.append(implant->getSurgicalKitEnum());
    numbers.append(QJsonArray{colour.Red(), colour.Green(), colour.Blue()});
    implants[QString::number(implant->getFdiNumber())] = numbers;
  }
  QJsonArray markers;
  if (const oxaNerve* nerve = doc.nerves().findNerve(0)) {
    for (const Point3d& point : nerve->markerPositions()) {
      markers.append(QJsonArray{point[0], point[1], point[2]});
    }
  }
  const oxaSplineWidgetOcclusion* spline = doc.anatomy().getAxialOcclusionSplineWidget(kLowerJaw);
  const double* focus =
      doc.sliceViews().getVolumeView()->getRenderer()->GetActiveCamera()->GetFocalPoint();
  return {{"implants", implants},
          {"focus", QJsonArray{focus[0], focus[1], focus[2]}},
          {"nerve", markers},
          {"spline", spline ? QString::fromStdString(spline->toString()) : QString()}};
}

void writeJson(const fs::path& file, const QJsonObject& object) {
  test::writeBytes(file, QJsonDocument(object).toJson().toStdString());
}

QJsonObject readJson(const fs::path& file) {
  if (!fs::exists(file)) return {};
  return QJsonDocument::fromJson(QByteArray::fromStdString(test::readBytes(file))).object();
}

/// The first user: asks the partner, places two implants and drags one of them.
void planAsRequester(CTarveluneApp& app) {
  CTarveluneDoc& doc = app.getDoc();
  ASSERT_TRUE(waitFor([] { return fs::exists(exchange() / "partner-ready"); }));
  const test::WindowAnswers<DlgSelectRemotePartner> partner([](DlgSelectRemotePartner& dialog) {
    dialog.handleClicked(dialog.findChild<QListView*>()->model()->index(0, 0));
    dialog.accept();
  });
  doc.executeCommand(oxaGuiCommand::RemoteAssistance);
  ASSERT_TRUE(doc.account().shell->isSessionActive()) << "the partner did not join";

  ImplantPlanner& planner = doc.implants();
  oxaImplant* dragged = nullptr;
  for (const int tooth : {6, 4}) {
    dragged = planner.insertImplantFromDescription(3, tooth, kSampleImplant,
                                                   ImplantPlanner::Standing::ByCaller);
    ASSERT_TRUE(dragged) << tooth;
  }
  const ON_UUID body = dragged->mesh.ModelObjectId();
  const ON_Xform start = dragged->getPlacement();
  for (int step = 1; step <= 8; ++step) {
    const ON_Xform moved = ON_Xform::Translation(ON_3dVector(0.25 * step, -0.1 * step, 0)) * start;
    // As a drag in the axial view, whose slices and 3-D view follow the implant.
    sendRemoteXForm(doc, body, moved, ViewType::Axial, 0, true);
    doc.objects().setObjectTransformByUuid(body, moved, ViewType::Axial);
    // At a hand's pace, so that the channel, which passes a move each 500 ms, sends some while the
    // drag lasts. Nothing is waited for: the partner is checked on the end alone, which the last
    // move below sends whatever the pace.
    QTest::qWait(120);
  }
  const ON_Xform final = ON_Xform::Translation(ON_3dVector(2.5, -1, 0.5)) * start;
  sendRemoteXForm(doc, body, final, ViewType::Axial, 0, false);
  doc.objects().setObjectTransformByUuid(body, final, ViewType::Axial);

  // Another kit for the dragged one, as the kit menu gives it.
  const SurgicalKitList kits(*dragged);
  const auto kit = std::ranges::find_if(kits.entries(), [&](const auto& entry) {
    return entry.first != dragged->getSurgicalKitEnum();
  });
  ASSERT_NE(kit, kits.entries().end());
  dragged->setSurgicalKit(kit->first);
  planner.refreshInViews(*dragged);
  doc.remoteMirror()->sendRemoteImplantNumbers(*dragged);

  // The other implant goes and comes back, and is coloured.
  oxaImplant* other = planner.findImplantByPosition(3, 6);
  ASSERT_TRUE(other);
  ONX_Model_Object removed;
  doc.objects().removeObjectById(removed, other->ModelObjectId());
  ASSERT_TRUE(
      doc.objects().restoreObject(removed.m_object.get(), removed.m_attributes.m_layer_index));
  doc.executeCommand(oxaGuiCommand::eSetObjectColor, kCommandOn, other->mesh.ModelObjectId(),
                     oxaGuiCommand::NoGuiCommand, true, "255;128;0");

  // A marker on the left canal, and the bite spline moved by a millimetre.
  oxaNerveWidget* canal = doc.nerves().nerveWidget(ViewType::Axial, 0);
  ASSERT_TRUE(canal);
  RCNerveCommand marker;
  marker.viewType = int(ViewType::Axial);
  marker.force = true;
  marker.position = Point3d(phantom::truth().leftCanal.front().data());
  ASSERT_TRUE(canal->applyRemoteCommand(marker, false));
  oxaSplineWidgetOcclusion* spline = doc.anatomy().getAxialOcclusionSplineWidget(kLowerJaw);
  ASSERT_TRUE(spline);
  const std::string before = spline->toString();
  std::istringstream values(before);
  std::ostringstream moved;
  moved.precision(16);
  double value = 0;
  for (int i = 0; values >> value; ++i)
    moved << (i >= 1 && i <= 9 && i % 3 == 2 ? value + 1 : value) << ' ';
  // As at the release of a handle: the change is a step of undo, which the partner takes.
  doc.workflow().pushUndoCommand(
      std::make_unique<oxaUndoSpline>(doc, kLowerJaw, before, moved.str()));
  ASSERT_TRUE(waitFor([&] { return spline->toString() != before; }));
  writeJson(exchange() / "requester.json", summary(doc));
}

/// The second user: follows until it has what the first one has.
void followAsPartner(CTarveluneApp& app) {
  CTarveluneDoc& doc = app.getDoc();
  test::writeBytes(exchange() / "partner-ready", "");
  ASSERT_TRUE(waitFor([&] {
    const QJsonObject wanted = readJson(exchange() / "requester.json");
    return !wanted.isEmpty() && summary(doc) == wanted;
  })) << "the partner's case did not follow";
}

}  // namespace

// One of the two programs: started by the test below, skipped in any other run.
TEST(TwoProgramsOneCase, Side) {
  if (qEnvironmentVariableIsEmpty(kArguments)) GTEST_SKIP() << "run by the shell's launcher only";
  // The shell's data, not this run's scratch copy.
  qputenv("TARVELUNE_DATA_ROOT", qgetenv(kDataRoot));
  QStringList arguments = qEnvironmentVariable(kArguments).split('\n', Qt::SkipEmptyParts);
  arguments.prepend("tarvelune");
  arguments << "-skipOpenGLCheck";
  DialogPrompts prompts;
  prompts.setUnattended(true);
  CTarveluneApp app(CommandLine::parse(arguments), prompts);
  ASSERT_FALSE(startUp(app).has_value());
  CTarveluneDoc& doc = app.getDoc();
  doc.session().setMode(kEditingMode, false, false);
  doc.workflow().setGuiCommand(oxaGuiCommand::Implants);
  doc.display().setNerveShown(true, 0);
  doc.nerves().refreshNerveWidgets();
  const bool requester = doc.account().getUserId() == qEnvironmentVariable(kRequester);
  const QString role = requester ? "requester" : "partner";

  requester ? planAsRequester(app) : followAsPartner(app);
  // The picture shows what the views were asked to show.
  test::awaitDelivery(doc.ui());
  app.getMainWindow().grab().save(
      QString::fromStdString(exchange() / (role + ".png").toStdString()));
  const auto& shell = doc.account().shell;
  if (requester) {
    // The owner's save is the session's, which the shell passes to the partner's copy.
    EXPECT_TRUE(doc.storage().saveCase(false, false, true));
    writeJson(exchange() / "requester-saved.json", summary(doc));
    EXPECT_TRUE(waitFor([] { return fs::exists(exchange() / "partner-tried"); }));
    shell->endSession();
    EXPECT_TRUE(waitFor([] { return fs::exists(exchange() / "partner-left"); }));
  } else {
    // While the session runs the case is the other user's, whose program saves it.
    EXPECT_FALSE(doc.storage().saveCase(false, false, true));
    writeJson(exchange() / "partner.json", summary(doc));
    test::writeBytes(exchange() / "partner-tried", "");
    // The owner's leave closes this program and drops nothing that the owner has not saved.
    EXPECT_TRUE(waitFor([&] { return !app.getMainWindow().isVisible(); }));
    EXPECT_FALSE(shell->isSessionActive());
    EXPECT_FALSE(doc.session().isModified());
    test::writeBytes(exchange() / "partner-left", "");
  }
}

TEST(TwoProgramsOneCase, WhatOnePlansArrivesInTheOtherAndBothCopiesHoldTheOwnersSave) {
  const test::ScratchFolder folder;
  const test::ScratchDataRoot root;
  ScriptedPrompts prompts;
  LocalAccount account;
  QString error;
  ASSERT_TRUE(account.load(error)) << error.toStdString();

  // The user's saved case, of the phantom's lower jaw.
  QString caseId;
  {
    test::ViewedDocument maker;
    maker.showPhantom();
    const auto shell = std::make_shared<FakeShell>();
    shell->store = account.caseFolder({});
    test::makeCasesThrough(maker.doc, shell);
    ASSERT_TRUE(maker.doc.storage().saveCase(false, false, false)) << maker.prompts.text();
    caseId = maker.doc.session().getCaseID();
  }
  ASSERT_EQ(QFileInfo(account.caseFolder(caseId)).absoluteFilePath(),
            QFileInfo(findCaseFileInFolder(account.caseFolder(caseId))).absolutePath());

  LocalWebHost webHost;
  ASSERT_TRUE(webHost.listen(error)) << error.toStdString();
  RemoteRelay relay;
  relay.serveOn(webHost);
  RemoteSessionBroker sessions(relay);
  test::writeBytes(folder / "program", "#!/bin/sh\nexport " + std::string(kArguments) +
                                           "=\"$(printf '%s\\n' \"$@\")\"\nexec '" +
                                           QCoreApplication::applicationFilePath().toStdString() +
                                           "' --gtest_filter=TwoProgramsOneCase.Side\n");
  fs::permissions(folder / "program", fs::perms::owner_all);
  qputenv(kExchange, folder.path().c_str());
  qputenv(kDataRoot, getDataRoot().toUtf8());
  qputenv(kRequester, account.userId().toUtf8());
  ProgramLauncher launcher((folder / "program").c_str(), account, prompts);
  launcher.setWebHost(webHost.address());
  launcher.setRemoteSessions(sessions);

  ASSERT_TRUE(launcher.openCaseAsPartner(caseId)) << prompts.text();
  ASSERT_TRUE(waitFor([&] { return fs::exists(folder / "partner-ready"); }));
  ASSERT_TRUE(launcher.openCase(caseId)) << prompts.text();
  ASSERT_TRUE(waitFor([&] { return !launcher.isBusy(); }));
  qunsetenv(kExchange);

  const QJsonObject requester = readJson(folder / "requester-saved.json");
  EXPECT_EQ(requester["implants"].toObject().size(), 2);
  EXPECT_EQ(requester["nerve"].toArray().size(), 1);
  EXPECT_EQ(QJsonDocument(readJson(folder / "partner.json")).toJson().toStdString(),
            QJsonDocument(requester).toJson().toStdString());
  for (const char* picture : {"requester.png", "partner.png"}) {
    EXPECT_TRUE(fs::exists(folder / picture)) << picture;
  }

  LocalAccount partner(LocalAccount::Role::Partner);
  ASSERT_TRUE(partner.load(error));
  const auto comparison =
      test::runCommand("env -u DISPLAY '" + QCoreApplication::applicationDirPath().toStdString() +
                       "/tarvelune' -caseCompare=" + account.caseFolder(caseId).toStdString() +
                       "," + partner.caseFolder(caseId).toStdString());
  EXPECT_EQ(comparison.exitCode, 0);
  EXPECT_THAT(comparison.output, testing::HasSubstr("\"version Differences\""));
  for (const char* difference : {"Difference:", "differ", "not present"}) {
    EXPECT_THAT(comparison.output, testing::Not(testing::HasSubstr(difference)));
  }
}
