/*
 * Runs whole program objects against one scratch folder and a fake shell, and checks what saving,
 * opening, autosaving and versioning leave on disk. The fixture creates case 4711 with the create
 * command; tests change it through a Program and load the files into a new one, so that what they
 * compare comes from disk and not from memory. Scan sizes and the grey value of the first voxel
 * serve as labels that tell one saved state from another. Some tests start this same binary again
 * as a child: an environment variable sends the child into the first branch of the same test body.
 * Before a child opens the case, the first program must leave it with removeAllFromViews().
 */
#include <unistd.h>

#include <vtkImageData.h>

#include <QDirIterator>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <iostream>
#include <random>

#include "anatomy/nerves/nerve.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/protected_text.h"
#include "casefile/texts/user_strings.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/case/case_session.h"
#include "planning/case/case_status.h"
#include "planning/import/importers.h"
#include "planning/import/volume_import.h"
#include "planning/objects/undo_objects.h"
#include "planning/storage/case_storage.h"
#include "planning/storage/case_versions.h"
#include "planning/tarvelune_doc.h"
#include "planning/window_interfaces.h"
#include "planning/workflow/workflow.h"
#include "storage/case_paths.h"
#include "storage/new_case.h"
#include "storage/side_file_cleanup.h"
#include "support/files/case_folders.h"
#include "support/files/files.h"
#include "tests/casefile/samples.h"
#include "tests/support/case_store.h"
#include "tests/support/clear_texts.h"
#include "tests/support/event_waits.h"
#include "tests/support/fake_shell.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/folder_digests.h"
#include "tests/support/python.h"
#include "tests/support/scripted_prompts.h"
#include "tests/support/thread_starts.h"
#include "volume/dicom/series_search.h"
#include "volume/volume_data.h"

namespace {

using namespace test;
namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using enum oxaGuiCommand;

// Holds an umlaut, double quotes and an apostrophe, so that encoding and quoting are tested
// together. The case title shows the name as it stands, while the creation request carries a
// backslash before each double quote.
const QString kFamilyName = "Müller-\"O'Ré\"";

// Takes the place of the main window. ForceToClose() only notes the request, so a test can go on
// and check that the storage asked for it. The version list puts its table and buttons below the
// frame, where tests find them by type or name.
struct Window : IWindowShell {
  QWidget* widget() const override { return frame.get(); }
  void ForceToClose() override { closed = true; }

  std::unique_ptr<QWidget> frame = std::make_unique<QWidget>();
  bool closed = false;
};

/// One run of the program.
struct Program {
  // The shell may be null, which is a program started without it. The question for a version's
  // comment is answered here once for all tests, so each new version gets the comment "Second
  // try".
  explicit Program(std::shared_ptr<FakeShell> shell) {
    test::makeCasesThrough(doc, std::move(shell));
    doc.surroundings().window = &window;
    storage.dialogs().askVersionComment = [](const QString&) { return "Second try"; };
  }

  // The first voxel of the linear pattern has the value passed as grey, so grey() gives it back
  // after a reopen. The volume goes straight into the model, so the modified flag is set by hand.
  oxaVolumeData& importVolume(const QString& patient, std::int16_t grey) {
    const auto volume = std::make_shared<oxaVolumeData>();
    volume->createLinearTestVolume({20, 20, 20}, grey, {0, 0, 0});
    // The name has the DICOM form family^given; case titles and descriptions show it with a space
    // instead of the caret.
    setDicomPatientName(volume.get(), patient);
    model.addObject(volume);
    session.SetModifiedFlag(true);
    return *volume;
  }
  // Adds the scan on the first call only; later calls exchange the mesh of the same object, so the
  // model keeps one scan however often the size changes. The size is a label that sizeOf() reads
  // back.
  void setScan(double size) {
    if (!scan()) addMesh(model, "CommonLJ");
    scan()->setPolyData(tetrahedron(size));
    session.SetModifiedFlag(true);
  }
  // Null while the model has no scan, which setScan() relies on to tell whether to add one.
  oxaPolyData* scan() const { return model.findObjectByName("CommonLJ"); }
  // Reads the first voxel of the model's volume, so a volume must have been imported or opened
  // before.
  double grey() const {
    return getVolumeData(model)->getImageData()->GetScalarComponentAsDouble(0, 0, 0, 0);
  }

  // The order of the members matters. The document is built with the prompts, and the three
  // references below it are bound through it. Members are destroyed in reverse, so the document
  // goes before the prompts and the window that it uses.
  ScriptedPrompts prompts;
  Window window;
  CTarveluneDoc doc{prompts};
  CaseSession& session = doc.session();
  oxaDocument& model = session.model();
  CaseStorage& storage = doc.storage();
};

/// Starts with case 4711 saved: a volume and a scan of size 2.
class Storage : public testing::Test {
 protected:
  // The members exist already when this body runs. The shell's store must point to the scratch
  // folder before CreateCase, since the new case is made below it, at the paths that caseFile and
  // geometryFile name.
  Storage() {
    shell->store = qPath(folder.path());
    first.importVolume(kFamilyName + "^Jürgen", 100);
    first.setScan(2);
    first.doc.executeCommand(CreateCase);
  }

  // The answers are queued before the case is opened, because opening may already ask about an
  // autosave copy. Other programs of this process may have the case open meanwhile, as the
  // fixture's first one mostly has; only another process is kept out. A failed opening fails the
  // test but still returns the program.
  std::unique_ptr<Program> reopen(std::deque<QMessageBox::StandardButton> answers = {}) const {
    auto program = std::make_unique<Program>(shell);
    program->prompts.answers = std::move(answers);
    EXPECT_TRUE(program->storage.openCase(caseFile));
    return program;
  }
  // Maps each file lying directly in the case folder, hidden ones too, to its MD5. Comparing two
  // such maps shows changed, added and removed files alike. Subfolders such as transport are not
  // entered.
  std::map<QString, QString> digests() const {
    std::map<QString, QString> files;
    for (QDirIterator walk(QFileInfo(caseFile).path(), QDir::Files | QDir::Hidden);
         walk.hasNext();) {
      const QString file = walk.next();
      files[file] = md5OfFile(file);
    }
    return files;
  }

  // The paths are built from the scratch folder and the first program from the shell, so both must
  // be declared before what uses them.
  CapturedDiagnostics diagnostics;
  ScratchFolder folder;
  const QString caseFile = qPath(folder / "4711/case-vol.oxa");
  const QString geometryFile = qPath(folder / "4711/case-geo.oxa");
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  Program first{shell};
};

// Copies the strings out in their order, so two layers can be compared whole, whatever keys they
// hold.
std::vector<ON_UserString> attributesOf(const ON_Layer* layer) {
  return {layer->UserStrings().begin(), layer->UserStrings().end()};
}

TEST_F(Storage, ANewProcessOpensWhatTheFirstSaveCreated) {
  // The child's half. The child's own fixture has made another case 4711 in another scratch
  // folder, so the case to open must come from the variable and not from caseFile.
  if (qEnvironmentVariableIsSet("CASE_TO_OPEN")) {
    Program second(shell);
    ASSERT_TRUE(second.storage.openCase(qEnvironmentVariable("CASE_TO_OPEN")));
    EXPECT_EQ(second.prompts.text(), "");
    EXPECT_EQ(second.session.caseTitle(), "() " + kFamilyName + " Jürgen LJ");
    EXPECT_EQ(second.session.getCaseID(), "4711");
    EXPECT_TRUE(second.session.isLowerJaw() && second.session.isEditable());
    EXPECT_FALSE(second.session.isModified());
    EXPECT_EQ(second.grey(), 100);
    EXPECT_EQ(sizeOf(second.scan()), 2);
    return;
  }
  EXPECT_EQ(first.prompts.text(), "");
  EXPECT_FALSE(first.session.isModified());
  ASSERT_EQ(shell->creations.size(), 1u);
  // Each double quote of the name arrives with a backslash before it, while the apostrophe and the
  // umlauts arrive unchanged.
  EXPECT_EQ(shell->creations[0].patientName, "Müller-\\\"O'Ré\\\" Jürgen LJ");
  // The copy in the transport folder has the MD5 of the geometry file in its name. Finding it
  // under that name and hashing its content shows that name, copy and original agree.
  EXPECT_EQ(
      md5OfFile(qPath(folder / "4711/transport/") + md5OfFile(geometryFile) + "-case-geo.oxa"),
      md5OfFile(geometryFile));

  // The first program leaves the case, which a second would not open beside it.
  first.session.removeAllFromViews();
  // The filter ends in a star but matches this test alone, so the child runs one test and takes
  // the branch above.
  const auto child =
      runCommand("CASE_TO_OPEN='" + caseFile.toStdString() + "' " +
                 buildPath("bin/test_planning").string() + " --gtest_filter=Storage.ANewProcess*");
  EXPECT_EQ(child.exitCode, 0) << child.output;
  // The exit code alone is not enough: a filter that matches no test also ends with 0. The count
  // shows that the child's half really ran.
  EXPECT_THAT(child.output, HasSubstr("[  PASSED  ] 1 test"));
}

// The patient ID that pydicom reads from a written series is the new case's, in the form and in
// the shell's request, unless the user changes it there.
TEST_F(Storage, TheSeriesPatientIdComesToTheNewCasesFormAndTheShell) {
  const test::ScratchFolder dicom;
  test::runPython(dicom.path(),
                  "from dicom_series import *\nwrite_series('s', steps(4), PatientID='4711-08')");
  // The expected value is read by pydicom from the first written file, so it does not come from
  // the reader under test.
  const QString id = QString::fromStdString(test::runPython(dicom.path(), R"(
import glob, pydicom
print(pydicom.dcmread(sorted(glob.glob("s/*"))[0]).PatientID, end="")
)"));
  Program program(shell);
  const DicomSeries series = findDicomSeries(dicom / "s")->series.at(0);
  ASSERT_TRUE(importDicomSeries(program.doc, series.uid, series.files));
  QString shown;
  // Notes the ID that the form already holds when it is shown and then fills in the jaw. The ID is
  // left untouched, so the shell must receive it as the series has it.
  program.storage.dialogs().askNewCase = [&](NewCaseForm& form) {
    shown = form.patientId;
    form.jaw = kLowerJaw;
    return true;
  };
  program.doc.executeCommand(CreateCase);
  EXPECT_EQ(shown, id);
  ASSERT_FALSE(shell->creations.empty());
  EXPECT_EQ(shell->creations.back().patientID, id);
  // Kept enciphered, as the name is.
  EXPECT_EQ(program.model.getProtectedAttribute("PatientID"), id);
  // Reading the attribute as plain text gives nothing, which shows that the value found above came
  // from the enciphered form.
  EXPECT_EQ(program.model.caseAttributeText("PatientID"), "");
}

// An earlier build laid a turned series' slices along the patient's nearest axes and dropped the
// rest of the turn; such a case keeps the slices' orientation in its header dump, but not the
// series' reference, which the import has kept since it keeps the turn too. Opening it says so;
// a case of the import of today and one of a straight series open without a word.
TEST_F(Storage, ACtThatAnEarlierBuildImportedTurnedIsToldOnOpening) {
  const test::ScratchFolder dicom;
  // The axes of "turned" are the cosine and sine of 15 degrees. "tilted" is off by 0.0002, about
  // 0.01 degrees, and "across" by a full quarter turn, after which the slices lie along the
  // patient's axes again.
  test::runPython(dicom.path(), R"(
from dicom_series import *
write_series("turned", steps(6), axes=(0.965926, 0.258819, 0, -0.258819, 0.965926, 0))
write_series("tilted", steps(6), axes=(0.99999998, 0.0002, 0, -0.0002, 0.99999998, 0))
write_series("across", steps(6), axes=(0, 1, 0, -1, 0, 0))
write_series("straight", steps(6))
)");
  // Only a series with a real remaining turn and without its reference is told of. The same turned
  // series imported as today stays silent, and so do the three others even without the reference,
  // because next to nothing was dropped from them.
  const struct {
    const char* series;
    bool earlierBuild;
    const char* told;
  } cases[] = {{"turned", true, "imported from slices turned by 15.0 degrees"},
               {"turned", false, ""},
               {"tilted", true, ""},
               {"across", true, ""},
               {"straight", true, ""}};
  for (const auto& [name, earlierBuild, told] : cases) {
    SCOPED_TRACE(name + std::string(earlierBuild ? " by an earlier build" : ""));
    Program program(shell);
    const DicomSeries series = findDicomSeries(dicom / name)->series.at(0);
    oxaVolumeData* volume = importDicomSeries(program.doc, series.uid, series.files);
    ASSERT_TRUE(volume);
    // Emptying the reference makes the volume look like one of an earlier build, since that is
    // what such a case lacks.
    if (earlierBuild) volume->SetUserString(u"dicomReference", u"");
    // The path is set by hand and only the volume file is written. The reopening thus reads this
    // series' volume together with the geometry file that the fixture saved.
    program.session.setFilePath(caseFile);
    ASSERT_TRUE(program.storage.saveVolumeAsync());
    const auto opened = reopen();
    if (*told) {
      EXPECT_THAT(opened->prompts.text(), HasSubstr(told));
    } else {
      EXPECT_EQ(opened->prompts.text(), "");
    }
  }
}

TEST_F(Storage, ACancelledOrRefusedCreationStaysUnsaved) {
  Program program(shell);
  program.importVolume("Doe^John", 5);
  // Without a store the shell's creation fails, and saveCase() must report that instead of leaving
  // a case with half an identity.
  shell->store.clear();
  EXPECT_FALSE(program.storage.saveCase());
  EXPECT_THAT(program.prompts.text(), HasSubstr("could not be created"));
  // Returning false is the user's cancel. After the refusal and the cancel the work still needs a
  // save and has no case ID.
  program.storage.dialogs().askNewCase = [](NewCaseForm&) { return false; };
  EXPECT_FALSE(program.storage.saveCase());
  EXPECT_TRUE(program.session.needsSave());
  EXPECT_FALSE(program.storage.hasCaseId());

  // Started without the shell, the program says where to start it from.
  Program alone(nullptr);
  alone.importVolume("Doe^John", 5);
  EXPECT_FALSE(alone.storage.saveCase());
  EXPECT_THAT(alone.prompts.text(), HasSubstr("start it from the shell"));
  EXPECT_FALSE(alone.storage.hasCaseId());
}

TEST_F(Storage, AFullDiskLeavesTheCaseModifiedAndEveryFileAsItWas) {
  first.session.SetModifiedFlag(true);
  // The autosave copy is made before the digests are taken, so it is among the files that the
  // failing saves must leave alone.
  ASSERT_TRUE(first.storage.autosave());
  const auto before = digests();
  // The first round saves with the scan unchanged and the second with a new one, so the save fails
  // both with and without new mesh data to write.
  for (const bool newScan : {false, true}) {
    if (newScan) first.setScan(3);
    first.prompts.shown.clear();
    {
      // The limit holds only to the end of this block; the checks after it and the last save run
      // without it.
      const FileSizeLimit fullDisk(100);
      EXPECT_FALSE(first.storage.saveCase());
    }
    EXPECT_THAT(first.prompts.text(), HasSubstr("Local file write failed"));
    EXPECT_TRUE(first.session.isModified());
    EXPECT_EQ(digests(), before);
  }
  // The same program saves as soon as there is room again, and size 3 from the second round is
  // what arrives on disk.
  EXPECT_TRUE(first.storage.saveCase());
  EXPECT_EQ(sizeOf(reopen()->scan()), 3);
}

// Root writes where permissions forbid it, so the folder is mounted read-only, or onto a full
// disk, in a mount namespace of the child's own. The child opens, edits and saves there.
TEST_F(Storage, AReadOnlyFolderOrAFullDiskIsReportedAndChangesNothing) {
  // The child's half, run once in each of the two mount setups below. It finds out by itself which
  // one it is in.
  if (qEnvironmentVariableIsSet("CASE_TO_SAVE")) {
    Program program(shell);
    ASSERT_TRUE(program.storage.openCase(qEnvironmentVariable("CASE_TO_SAVE")));
    const QString folder = QFileInfo(program.session.getFilePath()).path();
    const auto digestsOf = [&] { return test::digestsBelow(folder); };
    const auto before = digestsOf();
    // On the read-only mount access() fails with EROFS. On the full disk the folder may still be
    // written to, so access() succeeds and this is false. errno is read only after a failure, when
    // it has a meaning.
    const bool readOnly = ::access(qPrintable(folder), W_OK) != 0 && errno == EROFS;
    // A change of the planning alone is written to the geometry file first. A folder that may not
    // be written to is no full disk, and is not called one.
    program.model.setCaseAttribute("Dr. Changed", "DoctorsName");
    program.session.SetModifiedFlag(true);
    EXPECT_FALSE(program.storage.saveCase());
    if (readOnly) {
      EXPECT_THAT(program.prompts.text(), HasSubstr("(The folder or the file is read-only.)"));
      EXPECT_THAT(program.prompts.text(), Not(HasSubstr("disk full")));
    }
    // Cleared so that the message checked next can only come from the second save, the one with a
    // changed scan.
    program.prompts.shown.clear();
    program.setScan(3);
    EXPECT_FALSE(program.storage.saveCase());
    EXPECT_THAT(program.prompts.text(), HasSubstr("Local file write failed"));
    EXPECT_TRUE(program.session.isModified());
    // The autosave must fail here too, and its failure must not take the modified flag away.
    EXPECT_FALSE(program.storage.autosave());
    EXPECT_TRUE(program.session.isModified());
    EXPECT_EQ(digestsOf(), before);
    return;
  }
  // Making a mount namespace needs rights that not every machine gives, so the test is skipped
  // there rather than failed.
  if (runCommand("unshare -m true").exitCode != 0) GTEST_SKIP() << "no mount namespace here";
  first.session.removeAllFromViews();

  const std::string caseFolder = qPath(folder / "4711").toStdString();
  const std::string full = (folder / "full").string();
  // The %1 stands for the path of the case file, which differs between the setups and is put in by
  // the loop below.
  const std::string child = "CASE_TO_SAVE='%1' " + buildPath("bin/test_planning").string() +
                            " --gtest_filter=Storage.AReadOnlyFolder*";
  // Builds the commands for a full disk: a tmpfs as large as the case plus 64 KiB, a copy of the
  // case on it, and a filler that takes the rest. A case of 200 KiB gets 264 KiB. dd ends with an
  // error when the space runs out, so "true" follows it to keep the chain of commands going.
  const auto filled = [&](const std::string& cases) {
    return "mkdir -p " + full + " && mount -t tmpfs -o size=$(( $(du -sk " + cases +
           " | cut -f1) + 64 ))k tmpfs " + full + " && cp -a " + cases + "/. " + full +
           " && (dd if=/dev/zero of=" + full + "/filler bs=1k 2>/dev/null; true)";
  };
  // The first setup binds the case folder onto itself and remounts that binding read-only, so
  // nothing else changes. The second leaves the folder alone and lets the child work on the copy
  // on the full disk.
  const std::pair<std::string, std::string> setups[] = {
      {"mount --bind " + caseFolder + ' ' + caseFolder + " && mount -o remount,bind,ro " +
           caseFolder,
       caseFile.toStdString()},
      {filled(caseFolder), full + "/case-vol.oxa"}};
  const auto before = digests();
  for (const auto& [setup, file] : setups) {
    std::string run = child;
    run.replace(run.find("%1"), 2, file);
    // The mounts belong to the child's namespace and end with it. env is needed because exec would
    // take the leading assignment for the name of the program to run.
    const auto result = runCommand("unshare -m sh -c \"" + setup + " && exec env " + run + "\"");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_THAT(result.output, HasSubstr("[  PASSED  ] 1 test")) << setup;
  }
  // Taken outside the namespace, so it shows that the real case folder is untouched after both
  // runs.
  EXPECT_EQ(digests(), before);
}

// The unpacked volume that speeds the next opening stays only in the local case store, whose
// cleaning removes it once nobody reads it; beside a case anywhere else it would stay for good.
using ToldRight = Storage;

// ToldRight is only another name for the fixture, which gives the test a suite name of its own.
// The same case is opened twice, beside the scratch folder's files and as a copy in the local
// store, and only the second opening may leave an .mha file.
TEST_F(ToldRight, OnlyACaseInTheLocalStoreKeepsItsUnpackedVolumeBesideIt) {
  // Named as an imported series is; voxels that the volume file does not hold yet write it again.
  oxaVolumeData* volume = getVolumeData(first.model);
  volume->setName("1.2.840.113619.2.55.3.4711");
  volume->invertZ();
  first.session.SetModifiedFlag(true);
  ASSERT_TRUE(first.storage.saveCase()) << first.prompts.text();
  const QDir outside = QFileInfo(caseFile).dir();
  // The program is dropped at once; only what its opening left in the folder counts.
  reopen();
  EXPECT_EQ(outside.entryList({"*.mha"}), QStringList());

  const fs::path stored = fs::path(getCasesFolder().toStdString()) / "1001" / "4711";
  fs::create_directories(stored.parent_path());
  fs::copy(outside.path().toStdString(), stored, fs::copy_options::recursive);
  {
    // The program ends with this block, so the unpacked volume counted below is one that stays
    // after its case was left.
    Program program(shell);
    ASSERT_TRUE(program.storage.openCase(qPath(stored / "case-vol.oxa"))) << program.prompts.text();
  }
  EXPECT_EQ(QDir(qPath(stored)).entryList({"*.mha"}).size(), 1);
  fs::remove_all(stored);
}

TEST_F(Storage, TheVolumeFileFollowsTheVoxelsAndIsNeverAnotherPatients) {
  // Only the scan changes first, so the save must leave the volume file byte for byte as it was.
  const QString volumeDigest = md5OfFile(caseFile);
  const auto program = reopen();
  program->setScan(3);
  ASSERT_TRUE(program->storage.saveCase());
  EXPECT_EQ(md5OfFile(caseFile), volumeDigest);

  // Now the voxels change and the volume file has to be written. The flag is not set again after
  // the failed save, so the second save works only if the failure left the volume marked as not
  // yet written.
  getVolumeData(program->model)->invertZ();
  program->session.SetModifiedFlag(true);
  {
    const FileSizeLimit fullDisk(100);
    EXPECT_FALSE(program->storage.saveCase());
  }
  EXPECT_THAT(program->prompts.text(), HasSubstr("Volume Save failed"));
  ASSERT_TRUE(program->storage.saveCase());
  EXPECT_EQ(reopen()->grey(), program->grey());
  EXPECT_TRUE(getVolumeData(reopen()->model)->isMirroredAlongZ());
  // The mirrored volume must begin with another grey value than the 100 of the fixture; otherwise
  // the comparisons above could not tell old voxels from new.
  EXPECT_NE(program->grey(), 100);

  Program other(shell);
  other.importVolume("Doe^John", 7);
  // Another patient's program is pointed at a path where a volume file already lies. Its own
  // volume must be written there, so grey 7 is read back and not the voxels of before.
  other.session.setFilePath(caseFile);
  ASSERT_TRUE(other.storage.saveVolumeAsync());
  EXPECT_EQ(reopen()->grey(), 7);
}

// Where the system can start no thread, the volume file is written on the window's thread, rather
// than the save waiting for ever behind its busy dialog.
TEST_F(Storage, TheVolumeFileIsWrittenWhereNoThreadCanStart) {
  Program program(shell);
  program.importVolume("Doe^John", 7);
  program.session.setFilePath(caseFile);
  {
    const test::NoThreadStarts none;
    ASSERT_TRUE(program.storage.saveVolumeAsync());
    // Shows that the save did try to start a thread and was refused; without this the test could
    // pass without meeting the case it is about.
    EXPECT_GT(none.refused(), 0);
  }
  EXPECT_EQ(program.prompts.text(), "");
  EXPECT_EQ(reopen()->grey(), 7);
}

TEST_F(Storage, TheAutosaveCopyRestoresTheWorkOrGoesWhenDeclined) {
  first.setScan(5);
  // A value that is easy to recognise, to show that the autosave copy carries the session's
  // options as well as the meshes.
  first.session.options().m_nWindow = 1234;
  ASSERT_TRUE(first.storage.autosave());
  // An autosave is no save: the case itself has not been written, so it stays modified.
  EXPECT_TRUE(first.session.isModified());

  const auto accepting = reopen({QMessageBox::Yes});
  EXPECT_THAT(accepting->prompts.text(), HasSubstr("Load Autosave content saved at 2"));
  EXPECT_EQ(sizeOf(accepting->scan()), 5);
  EXPECT_EQ(accepting->session.options().m_nWindow, 1234);
  // Restored work is not in the saved case yet, so the session must begin as modified or the work
  // could be lost on closing.
  EXPECT_TRUE(accepting->session.isModified());

  // Declining gives the saved size 2 again and removes the copy, under both endings that it can
  // have, so the question does not come back.
  EXPECT_EQ(sizeOf(reopen({QMessageBox::No})->scan()), 2);
  EXPECT_FALSE(QFile::exists(geometryFile + "-as") || QFile::exists(geometryFile + "-asr"));
}

// The program ends while still modified. Its copy must outlive it, be offered at the next opening,
// and go only when the restored work has been saved.
TEST_F(Storage, ChangesLeftUnsavedAtTheEndOfARunStayInTheAutosaveCopy) {
  {
    const auto program = reopen();
    program->setScan(5);
    ASSERT_TRUE(program->storage.autosave());
  }
  const auto next = reopen({QMessageBox::Yes});
  EXPECT_EQ(sizeOf(next->scan()), 5);
  ASSERT_TRUE(next->storage.saveCase());
  EXPECT_FALSE(QFile::exists(geometryFile + "-as") || QFile::exists(geometryFile + "-asr"));
  EXPECT_EQ(reopen()->prompts.text(), "");
}

TEST_F(Storage, ADamagedAutosaveCopyGivesTheSavedCase) {
  first.setScan(5);
  ASSERT_TRUE(first.storage.autosave());
  // Cutting off the last 40 bytes leaves a copy that is there and is offered, but cannot be read
  // to its end.
  QFile::resize(geometryFile + "-as", QFileInfo(geometryFile + "-as").size() - 40);
  const auto program = reopen({QMessageBox::Yes});
  EXPECT_THAT(program->prompts.text(), HasSubstr("autosave file cannot be read"));
  // Exactly one scan over all versions: nothing read from the damaged copy may stay in the model
  // beside the saved objects.
  EXPECT_EQ(program->model.getPolyDataList(Scope::AllVersions).size(), 1u);
  EXPECT_EQ(sizeOf(program->scan()), 2);
  EXPECT_FALSE(program->session.isModified());
}

// The case still opens with half of its geometry file, but may not be edited, because a save would
// replace the rest of the planning with what little was read.
TEST_F(Storage, ADamagedPlanningIsReportedAndNeverWrittenOver) {
  QFile::resize(geometryFile, QFileInfo(geometryFile).size() / 2);
  const auto program = reopen();
  EXPECT_THAT(program->prompts.text(), HasSubstr("cannot be read completely"));
  EXPECT_FALSE(program->session.isEditable());

  const auto before = digests();
  // Editing is forced on, so that the writes below are held back by the damage itself and not
  // merely by the viewing mode.
  program->session.setMode(kEditingMode, false, false);
  program->setScan(9);
  EXPECT_FALSE(program->storage.saveCase(true));
  // The results of these two calls do not matter; the digests show whether any of them wrote.
  program->storage.autosave();
  program->storage.saveAsNewVersion();
  EXPECT_EQ(digests(), before);
}

// Two programs on one case would each save over the other's saves: while one holds it, another
// does not open it, and says which holds it; once that one has left it, it opens.
class CaseChanges : public Storage {};

TEST_F(CaseChanges, ACaseThatAnotherProgramHoldsIsNotOpenedBesideIt) {
  if (qEnvironmentVariableIsSet("CASE_TO_HOLD")) {
    Program holder(shell);
    ASSERT_TRUE(holder.storage.openCase(qEnvironmentVariable("CASE_TO_HOLD")));
    // std::endl flushes the word into the pipe, which the parent waits for. Left in the buffer, it
    // would not arrive while the child holds the case.
    std::cout << "holding" << std::endl;
    std::string line;
    // Returns on a line or at the end of the input, so the child keeps the case until the parent
    // closes its end of the pipe, or is gone itself.
    std::getline(std::cin, line);
    return;
  }
  first.session.removeAllFromViews();
  QProcess other;
  other.setProcessEnvironment([&] {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CASE_TO_HOLD", caseFile);
    return environment;
  }());
  other.start(qPath(buildPath("bin/test_planning")),
              {"--gtest_filter=CaseChanges.ACaseThatAnotherProgramHolds*"});
  // Ends when the child holds the case or when it has stopped early; the check of the state below
  // tells the two apart.
  ASSERT_TRUE(test::waitUntil([&] {
    other.waitForReadyRead(100);
    return other.readAllStandardOutput().contains("holding") ||
           other.state() == QProcess::NotRunning;
  }));
  ASSERT_EQ(other.state(), QProcess::Running);

  Program second(shell);
  EXPECT_FALSE(second.storage.openCase(caseFile));
  EXPECT_THAT(second.prompts.text(),
              HasSubstr("This case is open in another planning program already (test_planning"));

  // The end of input lets the child's getline() return and the child finish. The program that was
  // refused before can then open the case without being made anew.
  other.closeWriteChannel();
  ASSERT_TRUE(other.waitForFinished(test::kHungMs));
  EXPECT_TRUE(second.storage.openCase(caseFile)) << second.prompts.text();
  EXPECT_EQ(sizeOf(second.scan()), 2);
}

TEST_F(Storage, OpeningAnotherCaseCarriesNothingOver) {
  Program other(shell);
  other.importVolume("Doe^John", 7);
  other.setScan(8);
  // This program has no case ID yet, so its save creates a second case first and then leaves it
  // for 4711.
  ASSERT_TRUE(other.storage.saveCase());
  ASSERT_TRUE(other.storage.openCase(caseFile));
  EXPECT_EQ(other.model.entries().size(), 1u);
  // Two objects, the volume and the scan of 4711: nothing of the case opened before may remain.
  EXPECT_EQ(other.model.m_object_table.size(), 2u);
  // A failed opening leaves the open case as it is, so the scan of size 2 is still there.
  EXPECT_FALSE(other.storage.openCase(caseFile + "x"));
  EXPECT_EQ(sizeOf(other.scan()), 2);
}

TEST_F(Storage, OnlyAnExpressChoiceDropsChangesForANewerSave) {
  shell->online = true;
  shell->caseInfo.caseOnServer = true;
  shell->newerSave = {"Lab", "today"};
  const auto program = reopen();
  // The callback reads this variable by reference, so each assignment below changes the user's
  // next answer.
  QMessageBox::StandardButton choice = QMessageBox::NoButton;
  program->storage.dialogs().askAboutNewerSave = [&](const CSaveInfo&, bool) { return choice; };
  program->setScan(3);

  // Without a choice neither path may act: nothing is saved and the newer save is not taken
  // either.
  EXPECT_FALSE(program->storage.saveCase());
  EXPECT_FALSE(program->storage.handleNewSaveDetected(*shell->newerSave));
  choice = QMessageBox::Save;
  // The user chooses to save but the server refuses the upload. The changes exist only here, so
  // the window must stay open and the session modified.
  shell->acceptsUploads = false;
  EXPECT_FALSE(program->storage.handleNewSaveDetected(*shell->newerSave));
  EXPECT_THAT(program->prompts.text(), HasSubstr("could not be saved on the server"));
  EXPECT_TRUE(program->session.isModified() && !program->window.closed);

  shell->acceptsUploads = true;
  EXPECT_TRUE(program->storage.saveCase());
  // The save is marked as meant to replace the newer one on the server, since the user chose that.
  EXPECT_TRUE(shell->uploads.back().overwriteServerVersion);
  EXPECT_EQ(shell->uploads.back().geometryMd5, md5OfFile(geometryFile));

  program->setScan(4);
  // Only this answer drops the changes: the flag is cleared, the window closes and the shell is
  // told to open the case again. The save itself gives false, as nothing was saved. One command in
  // all shows that the earlier steps sent none.
  choice = QMessageBox::Discard;
  EXPECT_FALSE(program->storage.saveCase());
  EXPECT_TRUE(program->window.closed && !program->session.isModified());
  EXPECT_EQ(shell->commands, QStringList{"reOpenCase"});
}

TEST_F(Storage, ThePartnersCaseAndAServerCaseWithoutInternetAreNotSaved) {
  shell->owner = "2002";
  shell->inSession = true;
  // Both programs share one shell, so they can differ only by what it said when each was opened:
  // caseOnServer is set after the first opening and before the second.
  const auto partner = reopen();
  shell->caseInfo.caseOnServer = true;
  const auto offline = reopen();
  const auto before = digests();
  for (const auto& [program, text] :
       {std::pair(partner.get(), "no save permissions"), {offline.get(), "no Internet"}}) {
    program->setScan(3);
    EXPECT_FALSE(program->storage.saveCase());
    EXPECT_THAT(program->prompts.text(), HasSubstr(text));
  }
  EXPECT_EQ(digests(), before);
}

TEST_F(Storage, ANewVersionTakesTheChangesAndLeavesTheOldOneAsSaved) {
  // Index 1 is the first version; index 0 is the layer that holds for the whole case.
  setAttribute(first.model.getVersionLayer(1), "2001-02-03 04:05:06", "x1exportdate");
  first.session.SetModifiedFlag(true);
  ASSERT_TRUE(first.storage.saveCase());
  first.setScan(3);
  // Answered with No, the change to size 3 goes into the new version alone, and version 1 stays as
  // it was saved, with size 2.
  first.prompts.answers = {QMessageBox::No};
  first.storage.saveAsNewVersion();
  EXPECT_EQ(sizeOf(first.scan()), 3);
  // The export date belongs to version 1, so the new version must begin without it.
  EXPECT_EQ(first.model.caseAttributeText("x1exportdate"), "");
  first.setScan(4);
  ASSERT_TRUE(first.storage.saveCase());

  const auto program = reopen();
  EXPECT_EQ(program->model.caseAttributeText("comment"), "Second try");
  EXPECT_EQ(sizeOf(program->scan()), 4);
  // Going back to version 1 after the reopening gives size 2, while the new version was saved with
  // 4. The volume is common to both and must not be loaded a second time.
  program->doc.executeCommand(ActivateLayer, 1);
  EXPECT_EQ(sizeOf(program->scan()), 2);
  EXPECT_EQ(getVolumes(program->model).size(), 1u);
}

TEST_F(Storage, WithoutAReadableFileTheOldVersionKeepsCopies) {
  // With the geometry file made unreadable, version 1 cannot be fetched from disk when it is
  // activated again. Size 2 can then come only from copies kept in memory.
  writeBytes(geometryFile.toStdString(), "damaged");
  first.storage.saveAsNewVersion();
  first.setScan(4);
  first.doc.executeCommand(ActivateLayer, 1);
  EXPECT_EQ(sizeOf(first.scan()), 2);
}

TEST_F(Storage, OpeningChangesNoStampAndMergesNoVersions) {
  first.storage.saveAsNewVersion();
  // Every layer gets an old date, so any stamp that the opening renews shows up as a difference.
  for (ON_Layer& layer : first.model.m_layer_table) {
    for (const char* key : {"lastSaveDate", "lastLayerSaveDate"}) {
      setAttribute(&layer, "2001-02-03 04:05:06 0", key);
    }
  }
  // One assignment gives the shell and the case the same owner. The file is then written directly,
  // so no step of a full save touches the layers that were just set.
  first.model.setCaseAttribute(shell->owner = "0", "UserID", true);
  ASSERT_TRUE(first.model.writeGeometryFile(geometryFile, first.prompts));

  const auto program = reopen();
  // Three counts the case-wide layer and the two versions.
  ASSERT_EQ(program->model.versionCount(), 3);
  for (int index = 0; index < 3; ++index) {
    EXPECT_TRUE(attributesOf(program->model.getVersionLayer(index)) ==
                attributesOf(first.model.getVersionLayer(index)));
  }
}

TEST_F(Storage, TheVersionListLocksDeletesAndRenames) {
  first.storage.saveAsNewVersion();
  first.storage.showVersionSelectDialog();
  const QWidget& frame = *first.window.frame;
  auto* table = frame.findChild<QTableWidget*>();
  const auto button = [&](const char* name) { return frame.findChild<QPushButton*>(name); };
  // Row 1 is the new version, which is active, and row 0 the first one. The delete button stays
  // disabled until row 0 is chosen below.
  EXPECT_EQ(table->item(1, 5)->text(), "derived from Version #1");
  EXPECT_FALSE(button("deleteLayer")->isEnabled());

  // Locking works on the active version: the list says so, editing ends at once, and the lock is
  // still there after a save and a reopening. A second click takes it away.
  button("lock")->click();
  EXPECT_EQ(table->item(1, 6)->text(), "yes");
  EXPECT_FALSE(first.session.isEditable());
  // Writing into the cell is the renaming; it changes the comment of version 1 although the active
  // version is locked.
  table->item(0, 3)->setText("Renamed");
  ASSERT_TRUE(first.storage.saveCase());
  EXPECT_TRUE(reopen()->session.isVersionLocked());

  button("lock")->click();
  table->setCurrentCell(0, 0);
  first.prompts.answers = {QMessageBox::Yes};
  button("deleteLayer")->click();
  EXPECT_EQ(table->rowCount(), 1);
  ASSERT_TRUE(first.storage.saveCase());

  const auto program = reopen();
  EXPECT_TRUE(program->session.isEditable());
  // The deleted version keeps its layer at index 1, so the new comment can still be read there,
  // but switching to it is refused.
  EXPECT_EQ(attributeText(program->model.getVersionLayer(1), "comment"), "Renamed");
  EXPECT_FALSE(program->storage.versions().switchToVersion(1));
  // Index 0 is the case-wide layer and no version, so its comment cannot be changed by this
  // command.
  program->doc.executeCommand(eChangeLayerComment, 0);
  EXPECT_THAT(program->prompts.text(), HasSubstr("version number is not valid"));
}

TEST_F(Storage, TheStatusChangesOnlyWithAReason) {
  QString reason;
  // Returns the variable captured by reference: it is empty at the first try, which refuses the
  // change, and filled in before the second.
  first.storage.dialogs().askStatusComment = [&] { return reason; };
  EXPECT_FALSE(first.doc.runGuiCommand(CaseStatus, kSolved));
  reason = "Approved by the surgeon";
  EXPECT_TRUE(first.doc.runGuiCommand(CaseStatus, kSolved));
  EXPECT_EQ(getCaseStatus(first.session), kSolved);
  EXPECT_EQ(getCaseStatusComment(first.session), reason);
}

}  // namespace

// What an import adds is saved with the case: its mesh, its colour and where it was put.
TEST_F(Storage, AnImportedScanKeepsItsMeshColourAndPlacementWhenReopened) {
  const QString stl = qPath(folder / "scan.stl");
  {
    auto mesh = tetrahedron(3);
    ASSERT_TRUE(polyDataToFlatMesh(mesh)->writeBinaryStl(stl.toStdString()));
  }
  // Queued as the answer to the file question that the import asks.
  first.prompts.files.push_back({stl});
  ASSERT_TRUE(first.doc.importers().importMeshFile("user_mesh-1", 250000));
  oxaPolyData* imported = first.model.findObjectByName("user_mesh-1");
  ASSERT_TRUE(imported);
  EXPECT_EQ(attributeText(imported, "imported file name"), stl);
  const ON_Color color = imported->color();
  EXPECT_EQ(color, ON_Color(242, 145, 0));  // the first user mesh's colour
  const ON_Xform placement = ON_Xform::Translation({1.5, -2, 7});
  // The placement is kept as user data on the object, apart from the mesh, so it has to be saved
  // and read back on its own.
  setObjectUserDataXform(imported, placement);

  // Deleted and brought back by undo, it is the same object; undoing the import takes it out.
  QUndoStack& undo = first.doc.workflow().getUndoStack();
  ASSERT_EQ(undo.count(), 1);
  EXPECT_EQ(undo.text(0), "the insertion of object 'user_mesh-1'.");
  // Pushing the command carries it out, so the scan is gone at once and the stack holds the import
  // and the deletion. The first undo brings back the very same object, which keeps the pointer
  // usable, and the second takes back the import.
  first.doc.workflow().pushUndoCommand(std::make_unique<oxaUndoDelete>(first.doc, *imported));
  EXPECT_EQ(first.model.findObjectByName("user_mesh-1"), nullptr);
  undo.undo();
  EXPECT_EQ(first.model.findObjectByName("user_mesh-1"), imported);
  undo.undo();
  EXPECT_EQ(first.model.findObjectByName("user_mesh-1"), nullptr);
  // Redoes the import alone; the deletion stays undone, so the scan is in the model when the case
  // is saved.
  undo.redo();
  ASSERT_EQ(first.model.findObjectByName("user_mesh-1"), imported);
  ASSERT_TRUE(first.storage.saveCase());

  const auto program = reopen();
  const oxaPolyData* reopened = program->model.findObjectByName("user_mesh-1");
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->getMesh()->GetNumberOfPolys(), imported->getMesh()->GetNumberOfPolys());
  EXPECT_EQ(reopened->getMesh()->GetNumberOfPoints(), imported->getMesh()->GetNumberOfPoints());
  EXPECT_EQ(reopened->color(), color);
  EXPECT_EQ(program->model.getObjectColor(reopened), color);
  EXPECT_EQ(getObjectUserDataXform(reopened), placement);
}

TEST_F(Storage, BothNervesSurviveAReopen) {
  const std::vector<Point3d> left{{30.5, 20.25, -10}, {32.125, 5, -18.5}, {31, -10, -22}};
  const std::vector<Point3d> right{{-30.5, 20.25, -10}, {-31, -10, -22}};
  // Side 0 gets three markers and side 1 two, at mirrored places, so exchanged sides would show in
  // the count and in the sign of x.
  for (const auto& [side, markers] : {std::pair{0, left}, {1, right}}) {
    oxaNerve* nerve = first.doc.nerves().getNerve(side);
    ASSERT_NE(nerve, nullptr);
    for (const Point3d& marker : markers) nerve->addMarkerPoint(marker, true, false);
  }
  first.session.SetModifiedFlag(true);
  ASSERT_TRUE(first.storage.saveCase());

  const auto program = reopen();
  for (const auto& [side, markers] : {std::pair{0, left}, {1, right}}) {
    SCOPED_TRACE(side);
    const oxaNerve* nerve = program->doc.nerves().findNerve(side);
    ASSERT_NE(nerve, nullptr);
    EXPECT_EQ(nerve->side(), side);
    const std::vector<Point3d> read = nerve->markerPositions();
    ASSERT_EQ(read.size(), markers.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
      // Coordinates are compared with a tolerance, since they need not come back bit for bit.
      EXPECT_LT(distanceBetween(read[i], markers[i]), 1e-4);
    }
    EXPECT_NE(nerve->getCurve(), nullptr);
  }
}

// Markers that were appended, placed by the list, inserted and dragged come back from the autosave
// copy as from the case, each stretch that no search joined named alike.
TEST_F(Storage, AnEditedCanalComesBackFromTheAutosaveCopy) {
  oxaNerve* nerve = first.doc.nerves().getNerve(0);
  ASSERT_NE(nerve, nullptr);
  for (const Point3d& marker : {Point3d{30.5, 20.25, -10}, {32.125, 5, -18.5}, {31, -10, -22}}) {
    ASSERT_NE(nerve->addMarkerPoint(marker, true, false), nullptr);
  }
  // Four markers now; the insertion at index 1 makes five and moves the old second marker to index
  // 2, which is the one moved next. The last one appended makes six.
  ASSERT_NE(nerve->addMarkerPoint({30.5, -14, -23}, true, false), nullptr);
  ASSERT_NE(nerve->insertMarkerPointAt({31.5, 12, -14}, 1), nullptr);
  ASSERT_TRUE(nerve->moveMarkerPoint({32.5, 4, -19}, nerve->pointAt(2)));
  ASSERT_NE(nerve->addMarkerPoint({30, -18, -24}, true, false), nullptr);
  first.session.SetModifiedFlag(true);
  const std::vector<Point3d> markers = nerve->markerPositions();
  const std::vector<UncertainStretch> stretches = nerve->uncertainStretches();
  ASSERT_EQ(markers.size(), 6u);
  // Without an uncertain stretch the comparison at the end would have nothing to compare.
  ASSERT_FALSE(stretches.empty());
  ASSERT_TRUE(first.storage.autosave());

  const auto program = reopen({QMessageBox::Yes});
  EXPECT_THAT(program->prompts.text(), HasSubstr("Load Autosave content"));
  const oxaNerve* read = program->doc.nerves().findNerve(0);
  ASSERT_NE(read, nullptr);
  const std::vector<Point3d> positions = read->markerPositions();
  ASSERT_EQ(positions.size(), markers.size());
  for (std::size_t i = 0; i < positions.size(); ++i) {
    EXPECT_LT(distanceBetween(positions[i], markers[i]), 1e-4) << i;
  }
  const std::vector<UncertainStretch>& named = read->uncertainStretches();
  ASSERT_EQ(named.size(), stretches.size());
  for (std::size_t i = 0; i < named.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(distanceBetween(named[i].from, stretches[i].from), 1e-4);
    EXPECT_LT(distanceBetween(named[i].to, stretches[i].to), 1e-4);
    EXPECT_NEAR(named[i].length, stretches[i].length, 1e-3);
    EXPECT_EQ(named[i].searched, stretches[i].searched);
  }
}

namespace {

using PersonalTexts = Storage;
using KilledSaves = Storage;

// The saved state is told by the scan's size and by the first voxel's grey value, which are set
// alike, so that the volume file and the geometry file are judged each on its own.
void setSaveNumber(Program& program, int number) {
  // setScan() also sets the modified flag, which covers the voxel changed below. Both labels get
  // the same number, so after a reopening each file tells which save it comes from.
  program.setScan(number);
  vtkImageData* image = getVolumeData(program.model)->getImageData();
  image->SetScalarComponentFromDouble(0, 0, 0, 0, number);
  // One voxel was set in place, so the image is told of the change, which moves its time stamp on.
  image->Modified();
}

QStringList temporariesIn(const QString& folder) {
  // The temporary files begin with a dot and are listed only when hidden files are asked for.
  return QDir(folder).entryList({".*.tmp"}, QDir::Files | QDir::Hidden);
}

}  // namespace

TEST_F(PersonalTexts, NoNameOrAliasIsInTheClearInAnyFileOfTheCase) {
  Program program(shell);
  program.storage.dialogs().askNewCase = [](NewCaseForm& form) {
    form.jaw = kLowerJaw;
    form.publicName = "Zoë Quandt-Ålesund";
    form.birthday = "03.04.1955";
    return true;
  };
  program.importVolume("Wąsowicz^Bartłomiej", 9);
  program.setScan(2);
  program.doc.executeCommand(CreateCase);
  program.setScan(3);
  ASSERT_TRUE(program.storage.saveCase());
  program.storage.saveAsNewVersion();
  const QString caseFolder = QFileInfo(program.session.getFilePath()).path();
  // The fixture already took 4711, so this makes sure that the folder searched below is that of
  // the new case.
  ASSERT_EQ(QFileInfo(caseFolder).fileName(), "4712");

  // reopen() would open the fixture's case, so this one is opened by its own path.
  const auto reopened = std::make_unique<Program>(shell);
  ASSERT_TRUE(reopened->storage.openCase(program.session.getFilePath()));
  EXPECT_EQ(reopened->model.getAliasName(), "Zoë Quandt-Ålesund");
  EXPECT_EQ(reopened->model.getBirthday(), "03.04.1955");
  EXPECT_THAT(reopened->model.getOwnersDescription().toStdString(),
              HasSubstr("Wąsowicz Bartłomiej"));
  // The family and given names are searched one by one, so they are found in whatever order or
  // with whatever separator they might be written.
  for (const char* text : {"Wąsowicz", "Bartłomiej", "Zoë Quandt-Ålesund", "03.04.1955"}) {
    EXPECT_THAT(test::filesHolding(caseFolder, text), testing::IsEmpty()) << text;
  }
}

// Cases of before kept the alias in the clear beside its enciphered form, and older ones the other
// personal texts in the clear alone. They still read; once such a case is saved, or its alias is
// given anew, no plain form is left.
TEST_F(PersonalTexts, ACaseOfBeforeKeepsThemEncipheredAloneOnceSaved) {
  ASSERT_TRUE(first.storage.saveCase());
  const ON_Layer* caseWide = first.model.getVersionLayer(0);
  // Builds the mix that cases of before have: the alias enciphered and plain side by side, the
  // birthday and the description plain alone, with their enciphered entries emptied.
  first.model.setAliasName("Zoë Quandt-Ålesund");
  first.model.setCaseAttribute("Zoë Quandt-Ålesund", "AliasName", true);
  first.model.setCaseAttribute({}, "BirthdayCR", true);
  first.model.setCaseAttribute("03.04.1955", "Birthday", true);
  first.model.setCaseAttribute({}, "ownersDescriptionCR", true);
  first.model.setCaseAttribute("Wąsowicz Bartłomiej LJ", "ownersDescription", true);
  first.session.SetModifiedFlag(true);
  ASSERT_TRUE(first.storage.saveCase());
  for (const char* text : {"Wąsowicz", "Bartłomiej", "Zoë Quandt-Ålesund", "03.04.1955"}) {
    EXPECT_THAT(test::filesHolding(QFileInfo(caseFile).path(), text), testing::IsEmpty()) << text;
  }
  // The texts must still read in full, so the save has enciphered the plain ones and not just
  // dropped them.
  const auto program = reopen();
  EXPECT_EQ(program->model.getAliasName(), "Zoë Quandt-Ålesund");
  EXPECT_EQ(program->model.getBirthday(), "03.04.1955");
  EXPECT_EQ(program->model.getOwnersDescription(), "Wąsowicz Bartłomiej LJ");

  // The plain alias is planted again. Giving a new alias must clear it at once, without a save, or
  // the old name would stay readable on the layer.
  first.model.setCaseAttribute("Zoë Quandt-Ålesund", "AliasName", true);
  first.model.setAliasName("Ilse Brandt");
  EXPECT_EQ(attributeText(caseWide, "AliasName"), QString());
  EXPECT_EQ(first.model.getAliasName(), "Ilse Brandt");
}

using SaveLeftovers = Storage;

// Cases of before hold the patient in the clear on their case layer. A save that writes the volume
// file writes that layer too, so they are enciphered first.
TEST_F(SaveLeftovers, NoPlainPersonalTextReachesTheVolumeFileThatASaveWrites) {
  first.model.setCaseAttribute({}, "ownersDescriptionCR", true);
  first.model.setCaseAttribute("Wąsowicz Bartłomiej LJ", "ownersDescription", true);
  first.model.setCaseAttribute("A-77-3141", "PatientID", true);
  // Changes a voxel too, so that this save has to write the volume file and with it the case
  // layer.
  setSaveNumber(first, 7);
  ASSERT_TRUE(first.storage.saveCase());
  for (const char* text : {"Wąsowicz", "A-77-3141"}) {
    EXPECT_THAT(test::filesHolding(QFileInfo(caseFile).path(), text), testing::IsEmpty()) << text;
  }
  const auto program = reopen();
  EXPECT_EQ(program->model.getOwnersDescription(), "Wąsowicz Bartłomiej LJ");
  EXPECT_EQ(program->model.getProtectedAttribute("PatientID"), "A-77-3141");
  EXPECT_EQ(program->grey(), 7);
}

// An old volume file holds them; the next save writes it again, once, though its voxels are the
// same.
TEST_F(SaveLeftovers, AnOldVolumeFileThatHoldsThePatientInTheClearIsWrittenAgainOnce) {
  // A copy of the layer gets the plain texts, so they reach only the volume file written here and
  // the layer in the model stays as it is.
  ON_Layer plain(*first.model.getVersionLayer(0));
  plain.SetUserString(u"ownersDescription", u"Wąsowicz Bartłomiej LJ");
  plain.SetUserString(u"PatientID", u"A-77-3141");
  std::vector<ON_Object*> volumes{getVolumeData(first.model)};
  ASSERT_TRUE(writeVolumes(volumes, plain, caseFile));
  // Exactly one file holds the text now, which shows that the search finds it and where it has to
  // vanish from.
  ASSERT_THAT(test::filesHolding(QFileInfo(caseFile).path(), "A-77-3141"), testing::SizeIs(1));

  const auto program = reopen();
  EXPECT_EQ(program->grey(), 100);
  // Only the scan changes. If the volume file is written again, the plain texts in it are the
  // reason, not its voxels.
  program->setScan(3);
  ASSERT_TRUE(program->storage.saveCase());
  for (const char* text : {"Wąsowicz", "A-77-3141"}) {
    EXPECT_THAT(test::filesHolding(QFileInfo(caseFile).path(), text), testing::IsEmpty()) << text;
  }
  // Once: a clean file stays as it is.
  const QString written = md5OfFile(caseFile);
  program->setScan(4);
  ASSERT_TRUE(program->storage.saveCase());
  EXPECT_EQ(md5OfFile(caseFile), written);
  EXPECT_EQ(reopen()->grey(), 100);
}

TEST_F(SaveLeftovers, TheNewCaseFormsPatientIdIsKeptEncipheredAndOldPlainOnesStillRead) {
  Program program(shell);
  program.storage.dialogs().askNewCase = [](NewCaseForm& form) {
    form.jaw = kLowerJaw;
    form.patientId = "A-77-3141";
    return true;
  };
  program.importVolume("Doe^Jane", 9);
  program.setScan(2);
  program.doc.executeCommand(CreateCase);
  const QString caseFolder = QFileInfo(program.session.getFilePath()).path();
  ASSERT_NE(QFileInfo(caseFolder).fileName(), "4711");
  EXPECT_THAT(test::filesHolding(caseFolder, "A-77-3141"), testing::IsEmpty());
  EXPECT_EQ(program.model.getProtectedAttribute("PatientID"), "A-77-3141");
  EXPECT_EQ(program.model.caseAttributeText("PatientID"), "");

  // As a case of before keeps it.
  first.model.setCaseAttribute("B-12-0001", "PatientID", true);
  // Reading the protected attribute falls back to the plain text where no enciphered form is kept.
  EXPECT_EQ(first.model.getProtectedAttribute("PatientID"), "B-12-0001");
}

// A save that is killed after its side files and before its geometry file leaves side files that no
// version names. The next open or save removes them, unless a save runs meanwhile or a copy of the
// planning lies beside that may name them.
TEST_F(SaveLeftovers, SideFilesThatNoVersionNamesAreRemovedByTheNextOpenOrSave) {
  const QDir caseFolder = QFileInfo(caseFile).dir();
  const QStringList named = caseFolder.entryList({"*-sgeo.oxa"});
  ASSERT_EQ(named.size(), 1);
  const QString orphan = "2f1d9c3a-5b7e-4e61-9a0c-3d2e1f4b5a69-sgeo.oxa";
  // Puts down a copy of a real side file under a name that no version uses. QFile::copy() does not
  // write over an existing file, so one that is left from before is removed first.
  const auto leaveOrphan = [&] {
    QFile::remove(caseFolder.filePath(orphan));
    ASSERT_TRUE(QFile::copy(caseFolder.filePath(named.front()), caseFolder.filePath(orphan)));
  };

  leaveOrphan();
  {
    // A save that runs in the folder may be about to write the geometry file that names it.
    const CaseFolderSave running(geometryFile);
    reopen();
    EXPECT_TRUE(caseFolder.exists(orphan));
  }
  // A copy of the planning beside may name it too, and so may another case in the folder, whose
  // own first save may have been cut short after its side files.
  for (const QString& beside :
       {workingCopyPathOf(geometryFile), caseFolder.filePath("Other-VOL.oxa")}) {
    ASSERT_TRUE(QFile::copy(geometryFile, beside));
    reopen();
    EXPECT_TRUE(caseFolder.exists(orphan)) << beside.toStdString();
    // Removed before the next round, so that each file is shown to protect the side file by
    // itself.
    ASSERT_TRUE(QFile::remove(beside));
  }

  // Nothing protects the orphan any more: the opening removes it without a word, while the side
  // file that the planning names stays and its scan still loads.
  const auto program = reopen();
  EXPECT_EQ(program->prompts.text(), "");
  EXPECT_FALSE(caseFolder.exists(orphan));
  EXPECT_EQ(caseFolder.entryList({"*-sgeo.oxa"}), named);
  EXPECT_EQ(sizeOf(program->scan()), 2);

  leaveOrphan();
  program->setScan(3);
  ASSERT_TRUE(program->storage.saveCase());
  EXPECT_FALSE(caseFolder.exists(orphan));
  EXPECT_EQ(sizeOf(reopen()->scan()), 3);
}

// A child opens the case and saves it over and over, noting each save that ended, until it is
// killed. The case always opens with the save before the kill or the one that it cut short, and the
// temporary files of the cut save are gone after that open.
TEST_F(KilledSaves, LoseNoSaveAndLeaveNoTemporaryAfterTheNextOpen) {
  if (qEnvironmentVariableIsSet("CASE_TO_SAVE_AGAIN")) {
    Program program(shell);
    ASSERT_TRUE(program.storage.openCase(qEnvironmentVariable("CASE_TO_SAVE_AGAIN")));
    // Unbuffered, so each line is in the file as soon as it is written and a kill cannot lose it.
    QFile progress(qEnvironmentVariable("SAVES_MADE"));
    ASSERT_TRUE(progress.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    for (int number = static_cast<int>(sizeOf(program.scan())) + 1;; ++number) {
      // Notes the last save that ended before the next begins. Opened at 2, the child writes 2,
      // saves 3, writes 3, and so on. The first line also tells the parent that the case is open.
      progress.write(QByteArray::number(number - 1) + '\n');
      setSaveNumber(program, number);
      ASSERT_TRUE(program.storage.saveCase());
    }
  }
  // Big enough for a save of the volume to take a while.
  getVolumeData(first.model)->createGradientVolume({60, 60, 60}, -1000, {0, 0, 0}, 0.5);
  setSaveNumber(first, 2);
  ASSERT_TRUE(first.storage.saveCase());
  // The children save the case: this program leaves it to them.
  first.session.removeAllFromViews();

  const QString caseFolder = QFileInfo(caseFile).path();
  const QString progress = qPath(folder / "saves-made");
  // A fixed seed gives the same waits in each run; where a kill falls within a save still depends
  // on the machine.
  std::mt19937 random(20261229);
  std::uniform_int_distribution<int> moment(0, 400);
  int leftBehind = 0;
  for (int kill = 0; kill < 50; ++kill) {
    SCOPED_TRACE(kill);
    // The parent waits for this file to fill, so the one of the child before must be gone.
    QFile::remove(progress);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("CASE_TO_SAVE_AGAIN", caseFile);
    environment.insert("SAVES_MADE", progress);
    // A killed child cleans up nothing: what it makes goes where this test cleans up.
    environment.insert("TMPDIR", qPath(folder.path()));
    child.setProcessEnvironment(environment);
    child.start(qPath(buildPath("bin/test_planning")), {"--gtest_filter=KilledSaves.LoseNoSave*"});
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo(progress).size() > 0; }));
    QThread::msleep(moment(random));
    child.kill();
    ASSERT_TRUE(child.waitForFinished(test::kHungMs));
    // A child that ended by itself has failed one of its checks, since its loop has no other end;
    // it must not pass for a killed one.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().toStdString();

    // The last line is the last save known to have ended. If it says 8, then 8 and 9 are both
    // right, because save 9 may have been complete but not yet noted when the kill came.
    const int lastSaved = QString(test::readBytes(progress.toStdString()).c_str())
                              .split('\n', Qt::SkipEmptyParts)
                              .last()
                              .toInt();
    // Counted before the reopening, which clears these files away.
    leftBehind += temporariesIn(caseFolder).size();
    // Lives to the end of this round only, so the case is free again when the next child opens it.
    const auto program = reopen();
    EXPECT_EQ(program->prompts.text(), "");
    EXPECT_THAT(sizeOf(program->scan()), testing::AnyOf(lastSaved, lastSaved + 1));
    // Judged apart from the scan: a kill between the two files may leave the volume one save ahead
    // of the geometry, and both numbers are right.
    EXPECT_THAT(program->grey(), testing::AnyOf(lastSaved, lastSaved + 1));
    EXPECT_THAT(temporariesIn(caseFolder), testing::IsEmpty());
  }
  // Else no kill came during a save, and the test shows nothing.
  EXPECT_GT(leftBehind, 0);

  // A save too clears what a killed one left.
  const QString abandoned = caseFolder + "/.8c5e0b7e-3a8e-4c43-a0a7-8d0d6f1f2b9c.tmp";
  ASSERT_TRUE(replaceFile(abandoned, "half a case"));
  const auto program = reopen();
  // The opening has just removed the file, so it is put back to show that a save clears it as
  // well.
  ASSERT_TRUE(replaceFile(abandoned, "half a case"));
  setSaveNumber(*program, 99);
  ASSERT_TRUE(program->storage.saveCase());
  EXPECT_FALSE(QFile::exists(abandoned));
}
