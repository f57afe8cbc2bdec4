#include <gmock/gmock.h>

#include <vtkPolyData.h>

#include "app/remote/remote_mirror.h"
#include "app/remote/remote_replay.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "comm/remote/remote_envelope.h"
#include "implants/implant.h"
#include "planning/account_settings.h"
#include "planning/case/case_objects.h"
#include "planning/case/case_session.h"
#include "planning/commands/command_router.h"
#include "planning/remote_xform.h"
#include "support/commands/application_event.h"
#include "tests/planning/viewed_document.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/fake_shell.h"
#include "tests/support/mesh_shapes.h"
#include "tests/support/test_files.h"

namespace test {
namespace {

/// One program's side of a session: its case, its shell and what it sends.
struct Program {
  explicit Program(ViewedDocument& viewed) : viewed(viewed) {
    shell->inSession = true;
    viewed.doc.account().shell = shell;
    viewed.doc.surroundings().remoteMirror = &mirror;
    mirror.setMirroring(true);
  }
  ~Program() { viewed.doc.surroundings().remoteMirror = nullptr; }

  /// Hands what this side has queued to `other`, as its poll would, in the session `sessionId`.
  void deliverTo(Program& other, const QString& sessionId = "session") {
    for (const std::string& message : std::exchange(shell->remoteMessages, {})) {
      if (auto event = dispatchRemoteMessage(message, sessionId)) other.replay.handle(*event);
    }
  }

  oxaPolyData* find(const ON_UUID& id) const {
    return dynamic_cast<oxaPolyData*>(viewed.doc.session().model().findObjectByUuid(id));
  }

  ViewedDocument& viewed;
  std::shared_ptr<FakeShell> shell = std::make_shared<FakeShell>();
  RemoteMirror mirror{viewed.doc};
  ::RemoteReplay replay{viewed.doc, mirror};
};

class RemoteReplay : public testing::Test {
 protected:
  RemoteReplay() {
    a.showPhantom();
    const Point3f c(ViewedDocument::kPhantomCentre);
    const CFlatMesh mesh = boxMesh(c - Vec3f(4, 4, 4), c + Vec3f(4, 4, 4));
    id = a.doc.objects()
             .addPolyData(meshToPolyData(&mesh), "CommonLJ", QColor(0, 200, 0))
             ->ModelObjectId();
    b = a.reopen(folder.path());
  }

  ScratchFolder folder;
  ViewedDocument a;
  std::unique_ptr<ViewedDocument> b;
  ON_UUID id;
};

TEST_F(RemoteReplay, AMoveInOneProgramPutsTheObjectThereInTheOther) {
  Program first(a);
  Program second(*b);
  ASSERT_TRUE(second.find(id));
  second.mirror.setMirroring(false);

  const ON_Xform moved = ON_Xform::Translation(ON_3dVector(3, -2, 1.5));
  sendRemoteXForm(a.doc, id, moved, ViewType::Axial, 0, true);
  sendRemoteXForm(a.doc, id, moved, ViewType::Unassigned, 0, false);
  a.doc.objects().setObjectTransformByUuid(id, moved, ViewType::Unassigned);
  first.deliverTo(second);

  const ON_Xform there = getObjectUserDataXform(second.find(id));
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(there.m_xform[row][column], moved.m_xform[row][column]) << row << column;
    }
  }
  // Replayed with mirroring paused and left as found: nothing goes back.
  EXPECT_TRUE(second.shell->remoteMessages.empty());
  EXPECT_FALSE(second.mirror.isMirroring());
}

TEST_F(RemoteReplay, ARemovedObjectLeavesTheOtherCaseAndComesBackWithItsRestore) {
  Program first(a);
  Program second(*b);
  ONX_Model_Object record;
  a.doc.objects().removeObjectById(record, id);
  first.deliverTo(second);
  EXPECT_FALSE(second.find(id));

  ASSERT_TRUE(
      a.doc.objects().restoreObject(record.m_object.get(), record.m_attributes.m_layer_index));
  ASSERT_EQ(first.shell->remoteMessages.size(), 1u);
  EXPECT_THAT(first.shell->remoteMessages[0], testing::StartsWith("UnRemoveObject="));
  first.deliverTo(second);
  EXPECT_TRUE(second.find(id));
  EXPECT_TRUE(second.shell->remoteMessages.empty());
}

TEST_F(RemoteReplay, NothingOfAnotherOrAnEndedSessionChangesTheCase) {
  Program first(a);
  Program second(*b);
  const ON_Xform before = getObjectUserDataXform(second.find(id));
  const auto unchanged = [&] {
    const ON_Xform now = getObjectUserDataXform(second.find(id));
    return std::equal(&now.m_xform[0][0], &now.m_xform[0][0] + 16, &before.m_xform[0][0]);
  };
  const ON_Xform moved = ON_Xform::Translation(ON_3dVector(5, 0, 0));

  sendRemoteXForm(a.doc, id, moved, ViewType::Unassigned, 0, false);
  first.deliverTo(second, "another session");
  EXPECT_TRUE(unchanged());

  // A leave in the name of somebody else is no leave.
  second.replay.handle(*dispatchRemoteMessage("leaveSession=1003", "session"));
  EXPECT_TRUE(second.shell->inSession);
  second.replay.handle(
      *dispatchRemoteMessage(std::string("leaveSession=partner\0", 21), "session"));
  EXPECT_FALSE(second.shell->inSession);
  EXPECT_FALSE(second.mirror.isMirroring());

  sendRemoteXForm(a.doc, id, moved, ViewType::Unassigned, 0, false);
  first.deliverTo(second);
  EXPECT_TRUE(unchanged());
  EXPECT_FALSE(second.mirror.isMirroring());
}

TEST_F(RemoteReplay, AColourArrivesWithItsTextAndOnlyForwardedCommandsRun) {
  Program first(a);
  Program second(*b);
  a.doc.executeCommand(oxaGuiCommand::eSetObjectColor, kCommandOn, id, oxaGuiCommand::NoGuiCommand,
                       true, "255;128;0");
  EXPECT_EQ(a.doc.session().model().getObjectColor(first.find(id)), ON_Color(255, 128, 0));
  ASSERT_EQ(first.shell->remoteMessages.size(), 1u);
  first.deliverTo(second);
  EXPECT_EQ(b->doc.session().model().getObjectColor(second.find(id)), ON_Color(255, 128, 0));

  const CapturedDiagnostics diagnostics;
  const std::string nil = ON_UuidToString(ON_nil_uuid);
  for (const char* name : {"SetLanguage", "ExportCAD"}) {
    const std::string payload = guiCommandPayload(name, 2, nil, "NoGuiCommand", "de");
    second.replay.handle(*dispatchRemoteMessage("GuiCommand=" + payload, "session"));
  }
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("remote command not run: SetLanguage"));
  EXPECT_THAT(diagnostics.text(), testing::HasSubstr("remote command not run: ExportCAD"));
  EXPECT_TRUE(second.shell->remoteMessages.empty());
}

TEST_F(RemoteReplay, AnImplantsNewKitAndToothArriveAndAShortTextChangesNothing) {
  Program first(a);
  Program second(*b);
  const auto implant = std::make_shared<oxaImplant>(3, 5);
  getOxaUserData(&implant->mesh);
  b->doc.session().model().addObject(implant);
  const ON_UUID implantId = implant->ModelObjectId();
  oxaImplant* theirs = implant.get();
  // The numbers as the other side has them after its change.
  first.mirror.sendRemoteImplantNumbers(*theirs);
  EXPECT_EQ(first.shell->remoteMessages.at(0),
            "setImplantNumbers=3;5;" + ON_UuidToString(implantId) + "; " +
                std::to_string(theirs->getSurgicalKitEnum()) + ";0;" +
                std::to_string(theirs->getAbutmentType()));
  theirs->quadrant = 4;
  theirs->position = 6;
  first.deliverTo(second);
  EXPECT_EQ(theirs->getFdiNumber(), 35);

  second.replay.applyRemoteImplantNumbers("4;6;" + ON_UuidToString(implantId) + ";0;0");
  EXPECT_EQ(theirs->getFdiNumber(), 35);
}

}  // namespace
}  // namespace test
