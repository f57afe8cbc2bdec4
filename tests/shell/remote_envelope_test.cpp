/*
 * Checks both directions of the remote message format: a message is wrapped into a line of number,
 * time and encoded payload, and a decoded message is turned into an event with a typed record. The
 * helpers build binary messages byte by byte and unpack the events, so that field offsets and
 * minimum lengths are tested without the encoder's help. Python's own base64 serves as the
 * independent reference for the payload.
 */
#include <gmock/gmock.h>

#include <cstring>

#include "comm/remote/remote_envelope.h"
#include "comm/remote/remote_records.h"
#include "support/commands/application_event.h"
#include "support/commands/gui_command.h"
#include "tests/support/python.h"

namespace {

using Event = CTarveluneEvent::Number;
using namespace std::string_literals;

// Without a blank `rfind` gives npos, and npos + 1 wraps to 0, so the whole line is returned.
std::string payloadOf(std::string_view line) {
  return std::string(line.substr(line.rfind(' ') + 1));
}

template <class Record>
Record recordOf(const CTarveluneEvent& event, const QString& session = "s1") {
  // The cast to a reference throws when the payload holds another type, so a wrong record fails
  // the test.
  const auto& received = std::any_cast<const RemoteReceived<Record>&>(event.payload());
  EXPECT_EQ(received.sessionId, session);
  return received.record;
}

// Offsets count from the 9 characters of `SetXForm=`: the id takes 16 bytes, then 4x4 doubles
// follow row by row, so 3 * 8 is row 0, column 3, and 144 = 16 + 128 is the view. `length` must be
// at least 57, where the shift ends.
std::string transformMessage(std::size_t length) {
  std::string message = "SetXForm=" + std::string(length - 9, '\0');
  ON_UUID id = ON_UuidFromString("0123abcd-0000-1111-2222-333344445555");
  std::memcpy(message.data() + 9, &id, 16);
  const double shift = 12.5;
  std::memcpy(message.data() + 9 + 16 + 3 * 8, &shift, 8);
  const std::int32_t view = 2;
  if (length >= 161) std::memcpy(message.data() + 9 + 144, &view, 4);
  return message;
}

TEST(RemoteEnvelope, WritesTheMessageAsPythonsUrlSafeBase64WithDotsForPadding) {
  const std::string line = encodeRemoteMessage("abc", 7, 3600000);
  EXPECT_EQ(line, "decode=7 3600000 YWJj");
  EXPECT_EQ(payloadOf(encodeRemoteMessage("a", 1, 0)), "YQ..");

  const std::string binary = transformMessage(161);
  const test::ScratchFolder folder;
  const std::string python = test::runPython(folder.path(), R"(
import base64, sys
data = b"SetXForm=" + bytes(range(152))
sys.stdout.write(base64.urlsafe_b64encode(data).decode().replace("=", "."))
)");
  // Byte 62 is the third of its group of three, so its low six bits, 62, become a character of
  // their own: `-` in the URL-safe alphabet, where plain base64 has `+`.
  std::string counted = "SetXForm=";
  for (int i = 0; i < 152; ++i) counted += char(i);
  EXPECT_EQ(payloadOf(encodeRemoteMessage(counted, 1, 0)), python);
  // 161 bytes make 54 groups of three, the last one padded, and 54 * 4 = 216.
  EXPECT_EQ(payloadOf(encodeRemoteMessage(binary, 1, 0)).size(), 216u);
  EXPECT_EQ(decodeRemoteLine(encodeRemoteMessage(binary, 9, 5)).message, binary);
}

TEST(RemoteEnvelope, ReadsNumberTimeAndMessageAndStopsAtAForeignCharacter) {
  const RemoteLine line =
      decodeRemoteLine("decode=7 3600000 " + payloadOf(encodeRemoteMessage("Action=xyz", 1, 0)));
  EXPECT_EQ(line.number, 7);
  EXPECT_EQ(line.timeOfDay, 3600000);
  EXPECT_EQ(line.message, "Action=xyz");

  // The 12 characters before the first `!` hold the 9 bytes `Action=xy`. A number that cannot be
  // read becomes -1.
  const RemoteLine cut = decodeRemoteLine("decode=x 0 QWN0aW9uPXh5!!!!");
  EXPECT_EQ(cut.number, -1);
  EXPECT_EQ(cut.message, "Action=xy");
}

TEST(RemoteEnvelope, DispatchesEachKindWithItsRecordAndTheSessionItCameIn) {
  const auto action = dispatchRemoteMessage("Action=xyz", "s1");
  ASSERT_TRUE(action);
  EXPECT_EQ(action->number(), Event::RemoteAction);
  EXPECT_EQ(recordOf<std::string>(*action), "xyz");

  const auto slice = dispatchRemoteMessage("SetSliceNumber=12 2", "s1");
  ASSERT_TRUE(slice);
  EXPECT_EQ(recordOf<RemoteSlice>(*slice).slice, 12);
  EXPECT_EQ(recordOf<RemoteSlice>(*slice).viewType, 2);

  const auto level = dispatchRemoteMessage("SetWindowLevel=abc", "s1");
  ASSERT_TRUE(level);
  EXPECT_EQ(recordOf<RemoteWindowLevel>(*level).window, -1);
  EXPECT_EQ(recordOf<RemoteWindowLevel>(*level).level, -1);

  const auto moved = dispatchRemoteMessage(transformMessage(161), "s1");
  ASSERT_TRUE(moved);
  const auto transform = recordOf<RemoteTransform>(*moved);
  EXPECT_EQ(ON_UuidToString(transform.objectId), "0123abcd-0000-1111-2222-333344445555");
  EXPECT_EQ(transform.xform.m_xform[0][3], 12.5);
  EXPECT_EQ(transform.viewType, 2);

  const auto restored = dispatchRemoteMessage("UnRemoveObject=" + std::string(16, 'x'), "s1");
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->number(), Event::RestoreObject);
}

TEST(RemoteEnvelope, ATruncatedOrUnknownMessageGivesNoEvent) {
  // 160 is one byte less than the transform accepted above, and 15 one less than an object's id. A
  // negative view type and a GuiCommand with nothing but its name are refused too.
  for (const std::string& message :
       {transformMessage(160), "SetSliceNumber=12 -1"s, "RemoveObject=" + std::string(15, 'x'),
        "RCNerveCommand=" + std::string(119, 'x'), "SetAbutmentParms=" + std::string(55, 'x'),
        "GuiCommand=ImplantInsert"s, "Unknown=1"s, ""s}) {
    EXPECT_FALSE(dispatchRemoteMessage(message, "s1")) << message.substr(0, 20);
  }
}

TEST(RemoteEnvelope, CarriesTheCommandsTextAsAFifthPieceThatOlderReadersSkip) {
  const std::string nil = ON_UuidToString(ON_nil_uuid);
  // The text goes last, so the comma inside it does not cut it short.
  const std::string payload =
      guiCommandPayload("eSetObjectColor", 2, nil, "NoGuiCommand", "#ff8000, bone");
  EXPECT_THAT(payload, testing::StartsWith("eSetObjectColor, 2 ," + nil + ",NoGuiCommand,"));
  const auto event = dispatchRemoteMessage("GuiCommand=" + payload, "s1");
  ASSERT_TRUE(event);
  const auto command = recordOf<RemoteGuiCommand>(*event);
  EXPECT_EQ(command.command, int(guiCommandFromName("eSetObjectColor")));
  EXPECT_EQ(command.state, 2);
  EXPECT_EQ(command.relatedCommand, int(oxaGuiCommand::NoGuiCommand));
  EXPECT_EQ(command.text, "#ff8000, bone");

  // Three pieces are enough: the related command and the text then take their defaults.
  const auto older = dispatchRemoteMessage("GuiCommand=ImplantInsert, 2 ," + nil, "s1");
  ASSERT_TRUE(older);
  EXPECT_EQ(recordOf<RemoteGuiCommand>(*older).relatedCommand, int(oxaGuiCommand::NoGuiCommand));
  EXPECT_EQ(recordOf<RemoteGuiCommand>(*older).text, "");
}

}  // namespace
