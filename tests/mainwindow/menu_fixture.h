/*
 * Sets up a window test on real files: the constructor points the shell's store at a scratch
 * folder, hands the shell to the document, adds a volume with a patient name and creates the case,
 * so that a test starts with something on disk to work on.
 */
#pragma once

#include <memory>

#include "casefile/texts/protected_text.h"
#include "planning/storage/case_storage.h"
#include "tests/mainwindow/window_fixture.h"
#include "tests/support/case_store.h"
#include "tests/support/fake_shell.h"
#include "tests/support/test_files.h"
#include "volume/volume_data.h"

/// The window on a saved lower-jaw case with a small volume, whose files the menus work on.
class MenuCommands : public WindowTest {
 protected:
  MenuCommands() {
    shell->store = QString::fromStdString(folder.path().string());
    test::makeCasesThrough(doc, shell);
    doc.storage().dialogs().askVersionComment = [](const QString&) { return "Next"; };
    auto volume = std::make_shared<oxaVolumeData>();
    volume->createLinearTestVolume({20, 20, 20}, 100, {0, 0, 0});
    setDicomPatientName(volume.get(), "Doe^Jane");
    session.model().addObject(volume);
    session.SetModifiedFlag(true);
    doc.executeCommand(oxaGuiCommand::CreateCase);
    settle();
  }

  QString path(const char* name) const { return QString::fromStdString((folder / name).string()); }
  /// After saving what changed.
  void saveAsNewVersion() {
    // A failed ASSERT_TRUE returns from this function alone: no new version is made, but the
    // calling test runs on.
    ASSERT_TRUE(doc.storage().saveCase());
    doc.storage().saveAsNewVersion();
    settle();
  }

  test::ScratchFolder folder;
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
};
