/*
 * Checks how the program starts: what it takes from the command line, how batch requests answer
 * and fail, how a case is found by its id, and what the running application does on its timers.
 * Batch requests mostly run the built program as a child process, so that exit code, standard
 * output and standard error are seen as a caller sees them. An answer goes to standard output and
 * a reason to standard error, and many cases read the two apart by running a command twice.
 * Starts, timers and autosave are exercised on application objects in this process, with
 * unattended or scripted prompts. Scratch folders and data roots keep the cases of one test from
 * being found by another.
 */
#include "app/start.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <nlohmann/json.hpp>

#include "app/application.h"
#include "app/batch.h"
#include "app/catalogue_services.h"
#include "app/window_image.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "catalogue/app_context.h"
#include "export/stl/component_stl.h"
#include "implants/implant.h"
#include "mainwindow/main_window.h"
#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "storage/case_paths.h"
#include "storage/case_writing.h"
#include "storage/new_case.h"
#include "storage/volume_file.h"
#include "support/commands/application_event.h"
#include "support/files/case_folders.h"
#include "support/files/platform.h"
#include "support/settings/user_counters.h"
#include "tests/casefile/samples.h"
#include "tests/support/case_store.h"
#include "tests/support/fake_shell.h"
#include "tests/support/qt_printers.h"
#include "tests/support/rhino3dm.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/small_volume_file.h"
#include "tests/support/test_files.h"
#include "tools/phantom/phantom.h"
#include "volume/volume_data.h"

namespace {

TEST(CommandLine, SwitchesGoByTheirBeginningAndABatchSwitchEndsTheLine) {
  const auto line =
      CommandLine::parse({"a.oxa", "", "-P=pipe", "-dicomdir=/ct", "-mode=Prentix", "-SplashType=7",
                          "b.oxa", "-skipopenglcheck", "-ListImplants=x", "-daemon", "c.oxa"});
  // The later name replaces the earlier one, and the empty argument between them does no harm.
  // c.oxa stands behind the batch switch and is not read any more.
  EXPECT_EQ(line.caseFile, "b.oxa");
  EXPECT_EQ(line.pipeName, "pipe");
  EXPECT_EQ(line.dicomDirectory, "/ct");
  EXPECT_EQ(line.mode, "Prentix");
  EXPECT_TRUE(line.edition().isFaltrumEdition());
  EXPECT_EQ(line.batchRequest, "-ListImplants=x");
  // -daemon stands behind the batch switch. -skipopenglcheck stands before it and is still not
  // taken, as it is written here.
  EXPECT_FALSE(line.daemon || line.skipOpenGLCheck);
  EXPECT_EQ(CommandLine::parse({"-SplashType=-3"}).edition().code(), 4);

  // The planning's exports take their user and format from either side of their switch.
  const auto exporting = CommandLine::parse({"-userID=7", "-exportPlanningCAD=/c", "-FORMAT=3dm"});
  EXPECT_EQ(exporting.batchRequest, "-exportPlanningCAD=/c");
  EXPECT_EQ(exporting.userId, "7");
  EXPECT_EQ(exporting.format, "3dm");
  // The user read first stays: 7 is not replaced by the 8 that follows the batch switch.
  EXPECT_EQ(CommandLine::parse({"-userID=7", "-exportPlanningSTL=/c", "-userid=8"}).userId, "7");

  // The breadcrumbs of the switches that were read, for a crash during the start.
  EXPECT_EQ(CommandLine::parse({"-P=x", "-mode=Prentix", "-language=de", "-Console", "-iOS=1",
                                "-listImplants=y", "-dicomDir=z"})
                .crumbs,
            QStringList(
                {"CTarveluneApp:7a", "CTarveluneApp:7e", "CTarveluneApp:7e", "CTarveluneApp:7ga"}));
}

TEST(CommandLine, TheReaderJawTheFilterTheIosCaseAndTheDomainAreTaken) {
  const test::ScratchDataRoot root;
  const QString store = getCasesFolder() + "/1001/4720";
  // A case lies in the store as folder of the patient, then folder of the case, here 1001/4720.
  QDir().mkpath(store);
  // Opening the file for writing creates it. It stays empty, since the lookup goes by file names.
  QFile(store + "/a-ios-vol.oxa").open(QIODevice::WriteOnly);

  const auto line = CommandLine::parse({"-usegeometricimplanttojawfilter", "-IOS=4720",
                                        "-domain=https://shell.test", "-domain=https://late.test"});
  EXPECT_TRUE(line.geometricImplantToJawFilter);
  EXPECT_EQ(line.iosCaseFile, store + "/a-ios-vol.oxa");
  EXPECT_THAT(line.refusals, testing::IsEmpty());
  // Given twice, the domain keeps its first value.
  EXPECT_EQ(line.shellBaseAddress, "https://shell.test");
  // Without its switch the jaw stays unset, which is different from 0, the upper jaw.
  EXPECT_FALSE(line.readerJawType);
  // Another patient's case of that name: the id names neither, and says so with both folders.
  const QString other = getCasesFolder() + "/1002/4720";
  QDir().mkpath(other);
  QFile(other + "/b-vol.oxa").open(QIODevice::WriteOnly);
  const auto twice = CommandLine::parse({"-iOS=4720"});
  // No file is chosen when two fit. The caller gets one refusal in place of a guess.
  EXPECT_EQ(twice.iosCaseFile, "");
  ASSERT_EQ(twice.refusals.size(), 1);
  EXPECT_THAT(twice.refusals[0].toStdString(),
              testing::AllOf(testing::StartsWith("-iOS=4720 is ignored: "),
                             testing::HasSubstr(store.toStdString()),
                             testing::HasSubstr(other.toStdString())));
  // The domain is no switch of the walk: a batch request before it does not hide it.
  EXPECT_EQ(CommandLine::parse({"-listImplants=x", "-domain=https://d.test"}).shellBaseAddress,
            "https://d.test");

  // One character parts the jaw from its switch, and only "UpperJaw" itself is the upper jaw.
  for (const auto& [argument, jaw] : {std::pair{"-importWendelholmJawType=UpperJaw", 0},
                                      {"-importWendelholmJawType UpperJaw", 0},
                                      {"-importWendelholmJawType=upperjaw", 1},
                                      {"-importWendelholmJawType=LowerJaw", 1},
                                      {"-importWendelholmJawTypeUpperJaw", 1},
                                      {"-importwendelholmjawtype=UpperJaw", 0}}) {
    // Without a separator the first letter of the jaw is lost: "UpperJaw" is read as "pperJaw" and
    // counts as 1, not 0. The name of the switch itself may be in lower case.
    EXPECT_EQ(CommandLine::parse({argument}).readerJawType, jaw) << argument;
  }
}

TEST(Program, TheReaderJawTakesThePlaceOfTheChosenOneOnlyInTheReadersMode) {
  const test::ScratchFolder folder;
  const auto shell = std::make_shared<FakeShell>();
  // The shell's store is a scratch folder, so the cases made below leave nothing behind.
  shell->store = QString::fromStdString(folder.path().string());
  DialogPrompts prompts;
  prompts.setUnattended(true);
  // The same jaw switch is given in both modes. In the reader's mode the case is made for the
  // upper jaw, in the other the switch has no effect and the lower jaw is sent.
  for (const auto& [mode, jaw, sent] :
       {std::tuple{"-mode=wendelholm", kUpperJaw, "UJ"}, {"-mode=Prentix", kLowerJaw, "LJ"}}) {
    CTarveluneApp app(CommandLine::parse({mode, "-importWendelholmJawType=UpperJaw"}), prompts);
    CTarveluneDoc& doc = app.getDoc();
    test::makeCasesThrough(doc, shell);
    const auto volume = std::make_shared<oxaVolumeData>();
    volume->createLinearTestVolume({8, 8, 8}, 100, {0, 0, 0});
    doc.session().model().addObject(volume);
    doc.executeCommand(oxaGuiCommand::CreateCase);
    EXPECT_EQ(doc.session().currentJaw(), jaw) << mode;
    ASSERT_FALSE(shell->creations.empty());
    // Checks what the shell was told as well as the session's state, since the two could differ if
    // the jaw were set after the case had been requested.
    EXPECT_EQ(shell->creations.back().jawType, sent) << mode;
  }
  // Without a -domain switch the built-in address is used.
  EXPECT_EQ(CTarveluneApp({}, prompts).getShellBaseUrl(), "https://tarvelune.invalid");
  EXPECT_EQ(
      CTarveluneApp(CommandLine::parse({"-domain=https://shell.test"}), prompts).getShellBaseUrl(),
      "https://shell.test");
}

TEST(Program, FailuresEndWithTheirCodeAndKeepDiagnosticsOutOfTheAnswer) {
  // No case 4711 here: a daemon that found one would serve it for good.
  const test::ScratchDataRoot root;
  const std::string program =
      "'" + QCoreApplication::applicationDirPath().toStdString() + "/tarvelune' ";
  EXPECT_EQ(test::runCommand(program + "-daemon /nowhere/case-vol.oxa").exitCode,
            kExitCaseUnreadable);
  // A switch that finds no case names what it was given and what it takes.
  const struct {
    const char* given;
    const char* named;
    const char* takes;
  } unfound[] = {
      {"-openCase=4711", "No case '4711' was found", "-openCase= takes the id of a case"},
      {"-openCase=/nowhere/1001/4711", "No case '/nowhere/1001/4711'", "takes the id of a case"},
      {"-caseImage=/nowhere/4711", "The folder '/nowhere/4711' holds no volume file",
       "-caseImage= takes the folder of a case"},
  };
  // Standard error is joined to the output here, because the explanations are expected there.
  for (const auto& [given, named, takes] : unfound) {
    const auto run = test::runCommand(program + "-daemon " + given + " 2>&1");
    EXPECT_EQ(run.exitCode, kExitCaseUnreadable) << given;
    EXPECT_THAT(run.output, testing::HasSubstr(named)) << given;
    EXPECT_THAT(run.output, testing::HasSubstr(takes)) << given;
    // An empty file name in an error would mean that what the user typed was lost before the
    // message was made.
    EXPECT_THAT(run.output, testing::Not(testing::HasSubstr("File error ''"))) << given;
  }

  // A failure prints nothing that could pass for an answer, an empty one least of all; standard
  // error says why.
  for (const char* request :
       {"-listImplants=/nowhere", "-exportStentSTL=/nowhere", "-caseCompare=one",
        "-caseInformation=/nowhere", "-caseInformation=", "-getPotilaanNimi=/nowhere",
        "-getPersonalIdentification=", "-writeAsVolCF=/nowhere", "-exportPlanningCAD="}) {
    // The command is left as an open subshell, so that each use can close it with its own
    // redirection: the first run keeps standard output, the second standard error.
    const std::string command = "(env -u DISPLAY " + program + request;
    const auto run = test::runCommand(command + " 2>/dev/null)");
    EXPECT_EQ(run.exitCode, kExitFailure) << request;
    // The exit code alone would not do: a caller that reads just the output must not find an empty
    // line or half an answer.
    EXPECT_EQ(run.output, "") << request;
    // One of three reasons has to appear, depending on the request: no geometry file, no single
    // match, or a comparison that was not given two cases.
    EXPECT_THAT(test::runCommand(command + " 2>&1 >/dev/null)").output,
                testing::ContainsRegex("no -geo.oxa file in /nowhere|No single|Name two cases"))
        << request;
  }
}

// Without a display, and the program's text names every batch request that it answers.
TEST(Program, BothProgramsTellWhatTheyTakeOnTheCommandLine) {
  const std::string folder = QCoreApplication::applicationDirPath().toStdString();
  const auto program = test::runCommand("env -u DISPLAY '" + folder + "/tarvelune' --help");
  EXPECT_EQ(program.exitCode, kExitNormal);
  EXPECT_THAT(program.output, testing::StartsWith("Usage: tarvelune "));
  int requests = 0;
  for (const QString& word :
       QString::fromStdString(program.output).split(QRegularExpression("\\s+"))) {
    // The part before the equals sign is cut out and the sign put back, so that
    // "-listImplants=FOLDER" is tried as "-listImplants=". Ordinary words get a sign too, but are
    // no requests.
    requests += isBatchRequest(word.section('=', 0, 0) + '=');
  }
  // Has to grow with the help text when a batch request is added, as does the table
  // kSwitchesThatTakeACase, which lists ten as well.
  EXPECT_EQ(requests, 10);
  for (const char* option : {"-openCase=", "-dicomDir=", "-language=", "-daemon"}) {
    EXPECT_THAT(program.output, testing::HasSubstr(option));
  }
  // The short form has to give the very same text as the long one.
  EXPECT_EQ(test::runCommand("env -u DISPLAY '" + folder + "/tarvelune' -h").output,
            program.output);

  const auto shell = test::runCommand("env -u DISPLAY '" + folder + "/tarvelune-shell' --help");
  EXPECT_EQ(shell.exitCode, 0);
  EXPECT_THAT(shell.output, testing::StartsWith("Usage: tarvelune-shell [DICOM_FOLDER]\n"));
}

// Case 4711 of one version, described as `description`, with a lower jaw's mesh.
bool writeQueriedCase(const test::ScratchFolder& folder, const char* description) {
  oxaDocument model;
  model.setCaseAttribute("4711", "caseID", true);
  model.addVersionLayer(-1, description, "Dr. Ö");
  test::addMesh(model, "CommonLJ", test::tetrahedron());
  ScriptedPrompts prompts;
  // False when the case could not be written. Just the geometry is stored, without a volume, and
  // the queries have to do with that.
  return writeCaseFiles(model, test::qPath(folder / "a-geo.oxa"), prompts).has_value();
}

TEST(Program, ACaseQueryPrintsItsAnswerAloneWithoutDisplayOrShell) {
  const test::ScratchFolder folder;
  // Quotation marks and an umlaut in the description try the escaping of the JSON: the marks must
  // come out with a backslash, the umlaut as it is.
  ASSERT_TRUE(writeQueriedCase(folder, "Müller \"Jo\""));

  const std::string program =
      "env -u DISPLAY '" + QCoreApplication::applicationDirPath().toStdString() + "/tarvelune' ";
  const std::string path = folder.path().string();
  const auto information = test::runCommand(program + "-caseInformation=" + path);
  EXPECT_EQ(information.exitCode, kExitNormal);
  EXPECT_THAT(
      information.output,
      testing::AllOf(testing::StartsWith(R"({"Command":"getCaseInformation","caseID":"4711",)"),
                     testing::HasSubstr(R"("versionDescription":"Müller \"Jo\"",)"),
                     testing::EndsWith("}\n")));
  // Together with the ending checked above, one newline means that the answer is a single line
  // with nothing before or after it.
  EXPECT_EQ(std::ranges::count(information.output, '\n'), 1);
  // The switches of a reader's start change nothing of the answer.
  const auto started =
      test::runCommand(program +
                       "-domain=https://shell.test -importWendelholmJawType=UpperJaw "
                       "-useGeometricImplantToJawFilter -iOS=4711 -caseInformation=" +
                       path);
  EXPECT_EQ(started.exitCode, kExitNormal);
  // Compared byte for byte with the plain run, so a note about one of these switches on standard
  // output would be noticed.
  EXPECT_EQ(started.output, information.output);
  // An answer that cannot reach standard output is a failure, and says so. One that the caller
  // closed would otherwise go into whatever the program opens next under its number.
  for (const char* lost : {" 2>&1 >/dev/full", " 2>&1 >&-"}) {
    // The order of the redirections counts: standard error is first joined to the captured output,
    // then standard output is sent away. /dev/full refuses what is written to it, and ">&-" closes
    // the stream.
    const auto run = test::runCommand(program + "-caseInformation=" + path + lost);
    EXPECT_EQ(run.exitCode, kExitFailure) << lost;
    EXPECT_THAT(run.output, testing::HasSubstr("standard output")) << lost;
  }
  const auto comparison = test::runCommand(program + "-caseComparePair=" + path + ',' + path);
  EXPECT_EQ(comparison.exitCode, kExitNormal);
  // A case compared with itself has no differences, so the answer holds nothing but the name of
  // the command.
  EXPECT_EQ(comparison.output, "{\"Command\":\"getCaseCompare\"}\n");
}

// The case information goes to the clipboard as well, behind what it held. Without a clipboard
// of a desktop, or with a display that cannot be reached, standard output has it all the same and
// standard error says that it went there only.
TEST(Program, TheCaseInformationIsAppendedToTheClipboardWhereThereIsOne) {
  const test::ScratchFolder folder;
  ASSERT_TRUE(writeQueriedCase(folder, "plan"));
  const std::string request = "-caseInformation=" + folder.path().string();

  QGuiApplication::clipboard()->setText("before");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Runs in this process and not as a child, so that the clipboard it appends to is the one filled
  // above.
  const int code = runBatch(CommandLine::parse({QString::fromStdString(request)}));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::Not(testing::HasSubstr("clipboard")));
  EXPECT_EQ(code, kExitNormal);
  ASSERT_THAT(printed, testing::StartsWith(R"({"Command":"getCaseInformation","caseID":"4711",)"));
  // A newline parts the new text from the old, and the newline that ends the printed answer is
  // left out. "before" and an answer A give "before", a line break and A.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "before\n" + printed.substr(0, printed.size() - 1));

  // Held here, the clipboard would keep the runs below waiting for this program to hand it over.
  QGuiApplication::clipboard()->clear();
  // Begins with a blank because each of the prefixes below is put directly in front of it.
  const std::string program =
      " '" + QCoreApplication::applicationDirPath().toStdString() + "/tarvelune' " + request;
  // A display whose server takes the connection and never greets it, as a stalled forwarded
  // one does: the kernel holds the connection in the queue of a socket that nobody accepts on.
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(silent, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int silentDisplay = 150;
  // An X display with number N listens on TCP port 6000 + N, so 150 is port 6150. The search goes
  // on to 249 for a port that is free.
  for (; silentDisplay < 250; ++silentDisplay) {
    address.sin_port = htons(static_cast<uint16_t>(6000 + silentDisplay));
    if (bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
  }
  // 250 means that no port could be bound.
  ASSERT_LT(silentDisplay, 250);
  ASSERT_EQ(listen(silent, 16), 0);
  const struct {
    std::string display;
    const char* told;
  } displays[] = {{"env", ""},
                  {"env -u DISPLAY", "standard output only"},
                  {"env DISPLAY=/nowhere/no-display:0", "standard output only"},
                  // Without an end of its own, the run would wait for ever.
                  {"timeout 60 env DISPLAY=127.0.0.1:" + std::to_string(silentDisplay),
                   "standard output only"}};
  // Two runs for each display, one for either stream. The answer has to be the same in all four
  // situations; just the remark on standard error differs.
  for (const auto& [display, told] : displays) {
    const auto run = test::runCommand(display + program + " 2>/dev/null");
    EXPECT_EQ(run.exitCode, kExitNormal) << display;
    EXPECT_EQ(run.output, printed) << display;
    const auto said = test::runCommand(display + program + " 2>&1 >/dev/null");
    // An empty text stands for the display of the desktop itself, where the clipboard must not be
    // mentioned at all.
    if (*told) {
      EXPECT_THAT(said.output, testing::HasSubstr(told)) << display;
    } else {
      EXPECT_THAT(said.output, testing::Not(testing::HasSubstr("clipboard"))) << display;
    }
  }
}

TEST(Program, ThePlanningsBatchExportsWriteTheirFilesBesideTheCase) {
  const test::ScratchFolder folder;
  oxaDocument model;
  model.setCaseAttribute("4711", "caseID", true);
  model.addVersionLayer(-1, "plan", "Dr. Ö");
  // The scan is deliberately not at the origin: an export that forgot to go over to the scan's
  // frame would give other heights below.
  const ON_Xform scanPlacement = ON_Xform::Translation({3, -2, 5});
  setObjectUserDataXform(test::addMesh(model, "CommonLJ", test::tetrahedron(4)), scanPlacement);
  const auto implant = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&implant->mesh);
  // Same x and y as the scan and z 15 against 5, so the implant lies straight above the scan's
  // origin by 10.
  setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({3, -2, 15}));
  implant->setDiameterText("4.0");
  implant->setLengthText("10");
  implant->setSleeveSizes({.length = 5, .distance = 3, .innerRadius = 1.2, .thickness = 0.5});
  model.addObject(implant);
  ScriptedPrompts prompts;
  ASSERT_TRUE(test::writeSmallVolumeFile(test::qPath(folder / "a-vol.oxa")));
  ASSERT_TRUE(writeCaseFiles(model, test::qPath(folder / "a-geo.oxa"), prompts));

  const std::string program =
      "env -u DISPLAY '" + QCoreApplication::applicationDirPath().toStdString() + "/tarvelune' ";
  const std::string path = folder.path().string();
  const auto cad = test::runCommand(program + "-exportPlanningCAD=" + path + " -userID=1001");
  // The path of the written file is the whole output, and it is opened below.
  ASSERT_EQ(cad.exitCode, kExitNormal);
  EXPECT_THAT(cad.output, testing::EndsWith("-all.3dm"));
  const nlohmann::json found = test::readWithRhino3dm(cad.output);
  EXPECT_EQ(found["layers"].size(), 14u);
  // The implant's axis line, 10 mm above the scan's origin in the scan's frame, up to the sleeve.
  bool axisFound = false;
  for (const auto& object : found["objects"]) {
    EXPECT_EQ(object["valid"], true) << object;
    if (object["type"] == "LineCurve" && object["layerIndex"] == 0) {
      axisFound = true;
      EXPECT_NEAR(object["boundingBox"]["min"][2].get<double>(), 0, 1e-9);
      // In the scan's frame the implant is at 15 - 5 = 10. The sleeve's distance of 3 and its
      // length of 5 bring the upper end to 18, while the lower end is at the scan's origin, 0.
      EXPECT_NEAR(object["boundingBox"]["max"][2].get<double>(), 18, 1e-9);
    }
  }
  // Guards the loop above, whose height checks would be passed over without a word if no axis line
  // were there.
  EXPECT_TRUE(axisFound);

  const auto stl = test::runCommand(program + "-exportPlanningSTL=" + path);
  ASSERT_EQ(stl.exitCode, kExitNormal);
  EXPECT_THAT(stl.output, testing::EndsWith("-all.stl"));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(stl.output)));

  // A lab file of an earlier export that this one does not write again would pass for this
  // planning's: the case has no scan body, so there are no scan posts this time.
  const QString planning = QString::fromStdString(stl.output);
  // Takes ".stl" off the name of the whole and adds the part: "4711-#V1-all.stl" gives
  // "4711-#V1-all-abutments.stl".
  const QString abutments = planning.chopped(4) + "-abutments.stl";
  const QString posts = planning.chopped(4) + "-scanposts.stl";
  EXPECT_TRUE(QFile::exists(abutments));
  ASSERT_TRUE(QDir().mkpath(componentFolder(posts)));
  // Puts down both kinds of leftover, a lab file and a file in its components folder.
  for (const QString& earlier : {posts, componentFolder(posts) + "/Model-4711-#V1.stl"}) {
    QFile file(earlier);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("earlier") == 7);
  }
  const std::string again = program + "-exportPlanningSTL=" + path;
  EXPECT_EQ(test::runCommand(again + " 2>/dev/null").exitCode, kExitNormal);
  EXPECT_FALSE(QFileInfo::exists(posts));
  EXPECT_FALSE(QFileInfo::exists(componentFolder(posts)));
  // The abutments do belong to this planning, so the clearing must not take them along or must
  // write them anew.
  EXPECT_TRUE(QFile::exists(abutments));
  // Where the earlier components folder is a link to the user's own folder elsewhere, the link
  // goes and what it leads to stays.
  const QString own = test::qPath(folder / "own folder");
  ASSERT_TRUE(QDir().mkpath(own));
  {
    QFile file(own + "/kept.stl");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("own") == 3);
  }
  // The link can be made because the run before has removed the folder of that name.
  ASSERT_TRUE(QFile::link(own, componentFolder(posts)));
  EXPECT_EQ(test::runCommand(again + " 2>/dev/null").exitCode, kExitNormal);
  EXPECT_FALSE(QFileInfo(componentFolder(posts)).isSymLink());
  // A removal that followed the link would have deleted this file.
  EXPECT_TRUE(QFile::exists(own + "/kept.stl"));
  // One that cannot be removed leaves the planning unwritten, and a whole that cannot be written
  // takes no parts beside it.
  for (const QString& blocked : {abutments, planning}) {
    // The results of earlier runs go first, so that what is found afterwards was made by the
    // refused run.
    QFile::remove(planning);
    QFile::remove(abutments);
    ASSERT_TRUE(QDir(componentFolder(planning)).removeRecursively());
    // A folder that is not empty can neither be deleted as a file nor be overwritten by one, so it
    // blocks the path for certain.
    ASSERT_TRUE(QDir().mkpath(blocked + "/a folder"));
    const auto refused = test::runCommand(again + " 2>&1");
    EXPECT_EQ(refused.exitCode, kExitFailure) << blocked.toStdString();
    EXPECT_THAT(refused.output,
                testing::HasSubstr(blocked == abutments ? "left from an earlier export"
                                                        : "cannot be replaced"));
    EXPECT_FALSE(QFileInfo::exists(componentFolder(planning))) << blocked.toStdString();
    // When the planning's own path is blocked, what exists there is the blocking folder. When the
    // abutments are blocked, no planning may be there.
    EXPECT_EQ(QFileInfo::exists(planning), blocked == planning) << blocked.toStdString();
    // Frees the path again for the next pass.
    ASSERT_TRUE(QDir(blocked).removeRecursively());
  }

  // A format that the export does not know is an error and not a reason to fall back to 3dm.
  const auto unknown =
      test::runCommand(program + "-exportPlanningCAD=" + path + " -format=step 2>/dev/null");
  EXPECT_EQ(unknown.exitCode, kExitFailure);
  EXPECT_EQ(unknown.output, "");
}

// A lab file that the export sets out to write and cannot fails it, named, and leaves nothing of
// itself: a planning without it would pass for one without scan posts or abutments. The scan posts
// cannot be written where a file stands in the place of their components' folder.
TEST(Program, ALabFileThatCannotBeWrittenFailsThePlanningsExport) {
  const std::string program =
      "env -u DISPLAY '" + QCoreApplication::applicationDirPath().toStdString() + "/tarvelune' ";
  const struct {
    const char* file;
    QString caseId;
    bool scanPosts;
  } cases[] = {
      {"scanposts", "4711", true},
  };
  // A table, so that further lab files can be added with a case id and a blocker of their own.
  for (const auto& [file, caseId, scanPosts] : cases) {
    SCOPED_TRACE(file);
    const test::ScratchFolder folder;
    oxaDocument model;
    model.setCaseAttribute(caseId, "caseID", true);
    model.addVersionLayer(-1, "plan", "Dr. Ö");
    test::addMesh(model, "CommonLJ", test::tetrahedron(4));
    if (scanPosts) test::addMesh(model, "ScanAbutments", test::tetrahedron(1));
    const auto implant = std::make_shared<oxaImplant>(3, 6);
    getOxaUserData(&implant->mesh);
    setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({0, 0, 10}));
    implant->setDiameterText("4.0");
    implant->setLengthText("10");
    model.addObject(implant);
    ScriptedPrompts prompts;
    ASSERT_TRUE(test::writeSmallVolumeFile(test::qPath(folder / "a-vol.oxa")));
    ASSERT_TRUE(writeCaseFiles(model, test::qPath(folder / "a-geo.oxa"), prompts));
    // The name is worked out here and not read from the output, because a failed export prints
    // nothing: "4711-#V1-all.stl" for the first version of case 4711.
    const QString planning = test::qPath(folder.path()) + '/' + caseId + "-#V1-all.stl";
    const QString failed = planning.chopped(4) + '-' + file + ".stl";
    const QString blocker = componentFolder(failed);
    // A plain file with the name of the components folder keeps that folder from being created.
    if (scanPosts) {
      QFile stand(blocker);
      ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
    }

    const std::string told = (folder / "told.txt").string();
    // Standard error goes to a file, so that one run gives both streams apart. A second run would
    // start from what the first had already written.
    const auto run = test::runCommand(program + "-exportPlanningSTL=" + folder.path().string() +
                                      " 2>'" + told + "'");
    EXPECT_EQ(run.exitCode, kExitFailure);
    EXPECT_EQ(run.output, "");
    QFile said(QString::fromStdString(told));
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    EXPECT_THAT(said.readAll().toStdString(),
                testing::HasSubstr("its lab file " + failed.toStdString()));
    // The whole is written before its lab files and stays, although the run ends as a failure.
    EXPECT_TRUE(QFile::exists(planning));
    EXPECT_FALSE(QFile::exists(failed));
    // The file that was in the way is not removed to make room for the folder.
    EXPECT_EQ(QFileInfo(blocker).isFile(), scanPosts);
  }
}

// A case with a planned implant and a volume, as a batch switch reads it.
void writeStoredCase(const QString& stored) {
  QDir().mkpath(stored);
  oxaDocument model;
  model.setCaseAttribute("4711", "caseID", true);
  model.setAliasName("ID: JMÜ");
  model.addVersionLayer(-1, "plan", "Dr. Ö");
  test::addMesh(model, "CommonLJ", test::tetrahedron(4));
  const auto implant = std::make_shared<oxaImplant>(3, 6);
  getOxaUserData(&implant->mesh);
  setObjectUserDataXform(&implant->mesh, ON_Xform::Translation({0, 0, 10}));
  implant->setDiameterText("4.0");
  implant->setLengthText("10");
  implant->setSleeveSizes({.length = 5, .distance = 3, .innerRadius = 1.2, .thickness = 0.5});
  model.addObject(implant);
  ScriptedPrompts prompts;
  // The geometry is written before the volume is added to the model, and the volume then goes into
  // a file of its own beside it. A failed ASSERT ends this helper and not the test that called it.
  ASSERT_TRUE(writeCaseFiles(model, stored + "/a-geo.oxa", prompts));
  const auto volume = std::make_shared<oxaVolumeData>();
  volume->createLinearTestVolume({8, 8, 8}, 0, {0, 0, 0});
  model.addObject(volume);
  CWriteDicomData writer(model, stored + "/a-vol.oxa", 0);
  writer.start();
  // The writing runs in a thread of its own that reads the model. The wait has to come before the
  // error is asked for and before the model goes out of scope.
  writer.wait();
  ASSERT_EQ(writer.writeError(), "");
}

// The second value tells whether the switch succeeds on the case of writeStoredCase. The stent
// export cannot, since that case holds no stent. A new switch that takes a case belongs in this
// table, as both tests below go through it.
const std::pair<const char*, bool> kSwitchesThatTakeACase[] = {
    {"-listImplants=", true},      {"-caseInformation=", true},
    {"-caseCompare=", true},       {"-caseComparePair=", true},
    {"-getPotilaanNimi=", true},   {"-getPersonalIdentification=", true},
    {"-exportPlanningSTL=", true}, {"-exportPlanningCAD=", true},
    {"-exportStentSTL=", false},   {"-writeAsVolCF=", true},
};

std::string programIn(const test::ScratchFolder& folder) {
  // Changes into the folder first, so that a file written to the working folder by mistake ends up
  // where it can be noticed.
  return "cd '" + folder.path().string() + "' && env -u DISPLAY '" +
         QCoreApplication::applicationDirPath().toStdString() + "/tarvelune' ";
}

std::string caseArgument(std::string_view request, const QString& name) {
  // The beginning "-caseCompare" fits -caseCompare= and -caseComparePair= alike. Both need two
  // cases, so "4711" becomes "4711,4711".
  return (request.starts_with("-caseCompare") ? name + ',' + name : name).toStdString();
}

TEST(Program, EverySwitchThatTakesACaseFindsItByItsNameInTheStore) {
  const test::ScratchDataRoot root;
  const test::ScratchFolder elsewhere;
  const QString stored = getCasesFolder() + "/1001/4711";
  writeStoredCase(stored);

  // Run from another folder, which must stay empty: what a switch writes goes beside the case.
  const std::string program = programIn(elsewhere);
  for (const auto& [request, answers] : kSwitchesThatTakeACase) {
    const auto run = [&](const QString& name) {
      return test::runCommand(program + request + caseArgument(request, name) + " 2>/dev/null");
    };
    // The folder comes first and sets the measure; the bare id must then give the same exit code
    // and output, including the paths that an export prints.
    const auto byPath = run(stored), byName = run("4711");
    EXPECT_EQ(byPath.exitCode, answers ? kExitNormal : kExitFailure) << request;
    // For the stent export both ways have to fail alike, so a lookup by name is no excuse for
    // another kind of ending.
    EXPECT_EQ(byName.exitCode, byPath.exitCode) << request;
    EXPECT_EQ(byName.output, byPath.output) << request;
  }
  // Whatever appears here was written relative to the working folder and not beside the case.
  EXPECT_TRUE(QDir(QString::fromStdString(elsewhere.path().string()))
                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                  .isEmpty());
}

// The store is laid out by patient: a case's name alone may fit another patient's case too.
TEST(Program, EverySwitchRefusesACaseNameThatFitsTwoPatientsCases) {
  const test::ScratchDataRoot root;
  const test::ScratchFolder elsewhere;
  // The same case name under two patients, 1001 and 1002.
  const QString first = getCasesFolder() + "/1001/4711", second = getCasesFolder() + "/1002/4711";
  writeStoredCase(first);
  writeStoredCase(second);
  const std::string program = programIn(elsewhere);
  for (const auto& [request, answers] : kSwitchesThatTakeACase) {
    const std::string command = program + request + caseArgument(request, "4711");
    const auto answer = test::runCommand(command + " 2>/dev/null");
    // Refused for the switches that could otherwise answer too: taking the first match could hand
    // out another patient's data.
    EXPECT_EQ(answer.exitCode, kExitFailure) << request;
    const std::string error = test::runCommand(command + " 2>&1 >/dev/null").output;
    // Both folders have to be named, so that the user can copy the right one into the command.
    EXPECT_THAT(error, testing::HasSubstr(first.toStdString())) << request;
    EXPECT_THAT(error, testing::HasSubstr(second.toStdString())) << request;
    EXPECT_THAT(error, testing::HasSubstr("Give the case's folder instead.")) << request;
    // The folder itself still names the one case.
    const auto byFolder =
        test::runCommand(program + request + caseArgument(request, second) + " 2>/dev/null");
    // With a folder given, the stent export still fails, but for the lack of a stent and not
    // because the name is ambiguous.
    EXPECT_EQ(byFolder.exitCode, answers ? kExitNormal : kExitFailure) << request;
  }
}

TEST(Program, ADicomFolderComesOnScreenAndTheAutosaveCanBeSuspended) {
  const test::ScratchFolder folder;
  // Coarse voxels keep the series small.
  phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), folder / "ct");
  DialogPrompts prompts;
  prompts.setUnattended(true);
  CTarveluneApp app({.dicomDirectory = (folder / "ct").c_str()}, prompts);
  // The return value tells whether a running timer was stopped: false before the start, true once
  // after it, and false when asked again.
  EXPECT_FALSE(app.stopAutosaveTimer());

  // No exit code means that the start went well and the program would go on into its event loop.
  ASSERT_EQ(startUp(app), std::nullopt);
  EXPECT_TRUE(app.getMainWindow().isVisible());
  EXPECT_TRUE(getVolumeData(app.getDoc().session().model()));
  // The image is scaled to the width asked for, whatever the size of the window.
  EXPECT_EQ(app.grabMainWindowImage(300, false).width(), 300);
  // Where the slice views take the grey value under the mouse from.
  ASSERT_TRUE(app.appContext());
  EXPECT_TRUE(app.appContext()->getPlanningCase()->getImage());
  EXPECT_TRUE(app.stopAutosaveTimer());
  EXPECT_FALSE(app.stopAutosaveTimer());
}

// A start on a folder whose import fails says why on standard error and ends as a failure, having
// begun no case: a CT of two slices, or a partner's start on a folder that holds no order.
TEST(Program, AStartWhoseImportFailsEndsAsAFailureAndBeginsNoCase) {
  const test::ScratchDataRoot root;
  const test::ScratchFolder folder;
  const std::filesystem::path ct = folder / "ct";
  const auto slices = phantom::writeDicomSeries(phantom::makeVolume({.voxelSize = 2}), ct);
  // Keeps the first two slices of the series and deletes the rest.
  for (std::size_t i = 2; i < slices.size(); ++i) std::filesystem::remove(slices[i]);
  const struct {
    const char* mode;
    const char* told;
  } starts[] = {
      {"", "There are not enough slices to constitute a volume"},
      {"Prentix", "does not contain valid Prentix data"},
  };
  // Both starts use the same folder. The first fails on the number of slices, the second because
  // the folder holds no data of that partner.
  for (const auto& [mode, told] : starts) {
    SCOPED_TRACE(mode);
    DialogPrompts prompts;
    prompts.setUnattended(true);
    CTarveluneApp app({.dicomDirectory = ct.c_str(), .mode = mode}, prompts);
    // Captured after the application is built, so that what is read comes from startUp.
    testing::internal::CaptureStderr();
    const std::optional<ExitCode> ended = startUp(app);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ended, kExitFailure);
    EXPECT_THAT(said, testing::HasSubstr("no case was begun from " + ct.string() + ": "));
    EXPECT_THAT(said, testing::HasSubstr(told));
    // Searches the data root as a whole, because a case begun by mistake could lie under any
    // patient's folder.
    for (const auto& file : std::filesystem::recursive_directory_iterator(
             QFile::encodeName(getDataRoot()).toStdString())) {
      EXPECT_NE(file.path().extension(), ".oxa") << file.path();
    }
  }
}

TEST(Program, AnExceptionIsShownAndEndsTheRunAsAFailure) {
  ScriptedPrompts prompts;
  // Without an exception the function's own result is passed through unchanged.
  EXPECT_EQ(reportingExceptions([] { return 7; }, prompts), 7);
  EXPECT_EQ(reportingExceptions([]() -> int { throw std::runtime_error("disk gone"); }, prompts),
            kExitException);
  // A thrown int has no text to show, so the catch for unknown exceptions must deal with it.
  EXPECT_EQ(reportingExceptions([]() -> int { throw 3; }, prompts), kExitException);
  // The two failures are shown in order, and the run that returned 7 shows nothing.
  EXPECT_EQ(prompts.text(), "disk gone\nUnknown exception");
  EXPECT_EQ(prompts.shown.front().title, "caught an Error");
}

TEST(Program, TheMakerThatNeedsReleasingIsBlockedUntilItIs) {
  AccountSettings account;
  EXPECT_TRUE(loadBlockedImplants(account).isCompanyBlackListed("Medentis"));
  // The block is lifted by a setting named after the maker with "_Released" behind it. The list is
  // loaded again, since the first one was made from the old settings.
  account.settings.values["Medentis_Released"] = "1";
  EXPECT_FALSE(loadBlockedImplants(account).isCompanyBlackListed("Medentis"));
}

TEST(Program, ACaseIdFindsItsVolumeFileBeforeAnIosOneOrItsGeometry) {
  const test::ScratchDataRoot root;
  const QString store = getCasesFolder() + "/1001";
  // Creates an empty file together with its folders. The path is relative to patient 1001, so
  // "/../1002/..." reaches the patient beside it.
  const auto touch = [&](const QString& file) {
    QDir().mkpath(QFileInfo(store + file).path());
    QFile(store + file).open(QIODevice::WriteOnly);
  };
  touch("/4711/a-ios-vol.oxa");
  touch("/4711/b-vol.oxa");
  touch("/4712/c-geo.oxa");
  touch("/4713/d-geo.oxa");
  touch("/4713/e-geo.oxa");
  // The folder holds two volume files, and the ordinary one wins although the iOS one comes first
  // by name.
  EXPECT_EQ(findCaseFile("4711"), store + "/4711/b-vol.oxa");
  // Without a volume a single geometry file will do.
  EXPECT_EQ(findCaseFile("4712"), store + "/4712/c-geo.oxa");
  // Two geometry files and no volume: neither is picked.
  EXPECT_EQ(findCaseFile("4713"), "");
  // Another patient's case of the same name leaves the id naming neither.
  touch("/../1002/4712/f-geo.oxa");
  QString error;
  // The same id was found a moment ago. The second patient's folder alone turns the answer into an
  // empty one, with a reason.
  EXPECT_EQ(findCaseFile("4712", &error), "");
  EXPECT_THAT(error.toStdString(), testing::HasSubstr("/1002/4712"));
  EXPECT_THAT(error.toStdString(), testing::HasSubstr("/1001/4712"));
  EXPECT_EQ(getCaseFolderName(store + "/4711/b-vol.oxa"), "4711");
  EXPECT_EQ(getCaseFolderName(""), "");

  const UserCounters counters{"1001"};
  counters.incrementUserSetting(kImplantCompanyUses, "Maker");
  counters.incrementUserSetting(kImplantCompanyUses, "Maker");
  // A counter that was not written before starts at zero, so two increments give 2.
  EXPECT_EQ(counters.readUserSetting(kImplantCompanyUses, "Maker"), 2);
  // Writes the value itself, in contrast to the increments: the count is 0 afterwards and not 2.
  counters.writeUserSetting(kImplantCompanyUses, "Maker", 0);
  EXPECT_EQ(counters.readUserSetting(kImplantCompanyUses, "Maker"), 0);
}

TEST(Program, JoinedPicturesLieSideBySideOrOneAboveTheOtherWithAWhiteGap) {
  QImage narrow(10, 5, QImage::Format_RGB32);
  narrow.fill(Qt::black);
  QImage wide(20, 8, QImage::Format_RGB32);
  wide.fill(Qt::red);
  const QImage beside = joinImages(narrow, wide, true, 5);
  // Widths and gap add up, 10 + 5 + 20 = 35, and the height is that of the taller picture, 8.
  EXPECT_EQ(beside.size(), QSize(35, 8));
  // Column 12 lies in the gap, which covers columns 10 to 14.
  EXPECT_EQ(beside.pixel(12, 2), qRgb(255, 255, 255));
  EXPECT_EQ(beside.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(beside.pixel(34, 7), qRgb(255, 0, 0));
  const QImage above = joinImages(narrow, wide, false, 5);
  // The width is that of the wider picture, 20, and the height is 5 + 5 + 8 = 18.
  EXPECT_EQ(above.size(), QSize(20, 18));
  // The gap covers rows 5 to 9. Row 7 is white even at column 15, beyond the narrow picture's 10
  // columns.
  EXPECT_EQ(above.pixel(15, 7), qRgb(255, 255, 255));
  EXPECT_EQ(above.pixel(19, 17), qRgb(255, 0, 0));
}

TEST(Program, PlugInsAreNeverLookedForInTheWorkingFolder) {
  const test::ScratchFolder folder;
  const QString before = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(folder.path().string()));
  // Puts the bait in place: a folder with a fitting name that a search relative to the working
  // folder would find.
  QDir("PlugIns").mkpath(".");
  addPluginPaths();
  for (const QString& path : QCoreApplication::libraryPaths()) {
    // A relative entry would follow the working folder wherever it goes, so being absolute is
    // checked as well as the place.
    EXPECT_TRUE(QDir::isAbsolutePath(path)) << path.toStdString();
    EXPECT_FALSE(path.startsWith(QDir::currentPath())) << path.toStdString();
  }
  // The working folder belongs to the whole process, and the scratch folder is about to be
  // deleted.
  QDir::setCurrent(before);
}

TEST(Program, ADaemonRunsNoTimerAndACaseGetsBoth) {
  DialogPrompts prompts;
  prompts.setUnattended(true);
  for (const bool daemon : {true, false}) {
    // A new application for each pass, so that no timer of the pass before is still running.
    CTarveluneApp app({.caseFile = "/cases/4711/case-vol.oxa", .daemon = daemon}, prompts);
    app.startTimers();
    EXPECT_EQ(app.checkNewSaveTimer()->isActive(), !daemon);
    // Stopping reports whether the autosave was active, so one call checks the second timer.
    EXPECT_EQ(app.stopAutosaveTimer(), !daemon);
  }
  // The shell may ask for another interval, but for no less than ten seconds.
  for (const auto& [setting, seconds] : {std::pair{"", 167}, {"5", 10}, {"11", 11}}) {
    // No setting gives 167 seconds, 5 is raised to the least value of 10, and 11 is above it and
    // stays.
    CTarveluneApp app({.caseFile = "/cases/4711/case-vol.oxa"}, prompts);
    app.getDoc().account().settings.values["checkNewSaveOnServerInterval"] = setting;
    app.startTimers();
    // The setting is in seconds and the timer counts in milliseconds: 11 becomes 11000.
    EXPECT_EQ(app.checkNewSaveTimer()->interval(), seconds * 1000) << setting;
  }
}

/// A case 4711 of user 1001, saved, whose autosave copy is looked for after each tick.
class Autosave : public testing::Test {
 protected:
  Autosave() {
    // No one is there to answer a message box, and one that waited would hold up the tests.
    prompts.setUnattended(true);
    shell->store = QString::fromStdString(folder.path().string());
    test::makeCasesThrough(doc, shell);
    const auto volume = std::make_shared<oxaVolumeData>();
    volume->createLinearTestVolume({20, 20, 20}, 100, {0, 0, 0});
    doc.session().model().addObject(volume);
    // The modified flag is set before the case is created, so the creation has something to save.
    doc.session().SetModifiedFlag(true);
    doc.executeCommand(oxaGuiCommand::CreateCase);
  }

  bool copiedOnTick() {
    const QString copy = autosavePathOf(doc.storage().getGeometryFilePath());
    // An earlier copy is deleted first, so that a file found afterwards was written by this tick.
    QFile::remove(copy);
    app.autosaveTimerAction();
    // Lets work that the tick has put into the event queue finish before the file is looked for.
    QCoreApplication::processEvents();
    return QFile::exists(copy);
  }

  const test::ScratchFolder folder;
  DialogPrompts prompts;
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  // Takes the prompts and has to be declared after them; the reference below in turn needs the
  // finished application.
  CTarveluneApp app{{}, prompts};
  CTarveluneDoc& doc = app.getDoc();
};

TEST_F(Autosave, CopiesOnlyAnEditedCaseOfThisUserWithTheOptionOn) {
  // Without a geometry path there would be no place for a copy, and the cases that expect none
  // would pass for nothing.
  ASSERT_FALSE(doc.storage().getGeometryFilePath().isEmpty());
  CaseSession& session = doc.session();
  const struct {
    const char* what;
    std::function<void()> change;
    bool copied;
  } cases[] = {
      {"an edited case", [] {}, true},
      {"no change since the save", [&] { session.SetModifiedFlag(false); }, false},
      {"a case open for viewing", [&] { session.setMode(kReadOnlyMode, false, false); }, false},
      {"the option off", [&] { session.options().m_bAutoSave = false; }, false},
      {"the partner's case in a session",
       [&] {
         shell->inSession = true;
         doc.account().userId = "2002";
       },
       false},
  };
  for (const auto& [what, change, copied] : cases) {
    // Each case begins from the full set of conditions under which a copy is made, and `change`
    // then takes away one of them. The order of the table therefore has no influence, and a
    // missing copy points to that one condition.
    session.setMode(kEditingMode, false, false);
    session.options().m_bAutoSave = true;
    session.SetModifiedFlag(true);
    shell->inSession = false;
    doc.account().userId = "1001";
    change();
    EXPECT_EQ(copiedOnTick(), copied) << what;
  }
}

TEST_F(Autosave, AFailedSaveOverANewerOneKeepsTheChangesAndTheChecks) {
  shell->online = true;
  // The shell can be reached but refuses the upload, so the save fails after the user has already
  // chosen it.
  shell->acceptsUploads = false;
  // Answers the question in place of a dialogue: save over the newer state.
  doc.storage().dialogs().askAboutNewerSave = [](const CSaveInfo&, bool) {
    return QMessageBox::Save;
  };
  doc.session().SetModifiedFlag(true);
  CTarveluneEvent newerSave(CTarveluneEvent::NewerSaveOnServer,
                            nlohmann::ordered_json({{"owner", "2002"}, {"saveDate", "today"}}));
  // sendEvent returns when the event has been handled, so the results can be checked at once.
  QCoreApplication::sendEvent(qApp, &newerSave);
  // Had the flag been cleared before the upload was known to have worked, the user could close the
  // case and lose the changes.
  EXPECT_TRUE(doc.session().isModified());
  // The check for newer saves has to keep running after the failure, or later saves by others
  // would go unnoticed.
  EXPECT_TRUE(app.checkNewSaveTimer()->isActive());
}

}  // namespace
