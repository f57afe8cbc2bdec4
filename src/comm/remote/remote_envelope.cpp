/*
 * Translates between a message, a name with its payload, and the line that travels, and turns a
 * received message into an event. Going out, the whole message is wrapped with a number and a
 * time; coming in, the line is unwrapped and the message is looked up by its start in a table. The
 * table's reader gives a record in a `std::any`, or nothing when the payload does not fit. The
 * record is then joined with the session id, and that combined type is what the event carries.
 */
#include "comm/remote/remote_envelope.h"

#include <QTime>
#include <any>
#include <charconv>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

#include "comm/remote/remote_records.h"
#include "kernel/base/log.h"
#include "support/commands/application_event.h"
#include "support/commands/gui_command.h"
#include "support/texts/text_cipher.h"

namespace {

constexpr std::string_view kMarker = "decode=";

std::string toRadix64(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  std::ostringstream out;
  TextScrambler::encodeBase64(in, out);
  return out.str();
}

std::string fromRadix64(std::string_view letters) {
  std::istringstream in{std::string(letters)};
  std::ostringstream out;
  // Bad input is logged, not refused: what was decoded before the bad character is still returned.
  if (!TextScrambler::decodeBase64(in, out)) {
    logfile::sstream() << "a remote message holds a character outside its text form\n";
  }
  return out.str();
}

/// Reads a decimal number at the start of `text`, after blanks.
template <class Number>
Number leadingNumber(std::string_view text, Number fallback) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  Number value{};
  // `from_chars` ignores what follows the number, so "1 " gives 1. Text without digits, or a value
  // too large for `Number`, gives the fallback.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? value : fallback;
}

// The caller must have checked the length, as nothing is checked here. Copying bytes makes the
// field's alignment in the payload irrelevant and takes them in this machine's byte order.
template <class Record>
void copyBytes(std::string_view bytes, Record& record, std::size_t& offset) {
  std::memcpy(&record, bytes.data() + offset, sizeof record);
  offset += sizeof record;
}

/// The two values of a text payload up to its first zero byte.
template <class Number>
std::pair<Number, Number> twoNumbers(std::string_view payload, Number first, Number second) {
  std::istringstream in{std::string(payload.substr(0, payload.find('\0')))};
  // Keeps the point as the decimal sign, whatever the global locale is.
  in.imbue(std::locale::classic());
  Number a{};
  Number b{};
  // A failed read stores 0 in its target, so the defaults are replaced only after success: "400"
  // with defaults of -1 gives 400 and -1. Once the first read fails, so does the second.
  if (in >> a) first = a;
  if (in >> b) second = b;
  return {first, second};
}

using Reader = std::function<std::optional<std::any>(std::string_view payload)>;

std::optional<std::any> asText(std::string_view payload) { return std::string(payload); }

std::optional<std::any> readTransform(std::string_view payload) {
  // An id of 16 bytes, 16 doubles and two 32-bit integers, which lie at 144 and 148.
  if (payload.size() < 152) return std::nullopt;
  RemoteTransform record;
  std::size_t offset = 0;
  copyBytes(payload, record.objectId, offset);
  copyBytes(payload, record.xform.m_xform, offset);
  copyBytes(payload, record.viewType, offset);
  copyBytes(payload, record.flag, offset);
  return record;
}

std::optional<std::any> readAbutment(std::string_view payload) {
  // Four doubles, the id and one integer take 52 bytes; the last four of the 56 are required but
  // not read.
  if (payload.size() < 56) return std::nullopt;
  RemoteAbutment record;
  std::size_t offset = 0;
  for (double* value : {&record.diameter, &record.length1, &record.length2, &record.angle}) {
    copyBytes(payload, *value, offset);
  }
  copyBytes(payload, record.implantId, offset);
  copyBytes(payload, record.viewType, offset);
  return record;
}

std::optional<std::any> readWindowLevel(std::string_view payload) {
  const auto [window, level] = twoNumbers(payload, -1.0, -1.0);
  return RemoteWindowLevel{window, level};
}

std::optional<std::any> readSlice(std::string_view payload) {
  const auto [slice, view] = twoNumbers(payload, -1, 0);
  if (view < 0) return std::nullopt;
  return RemoteSlice{slice, view};
}

std::optional<std::any> readGuiCommand(std::string_view payload) {
  std::vector<std::string_view> pieces;
  for (std::size_t begin = 0; begin <= payload.size();) {
    const std::size_t comma = std::min(payload.find(',', begin), payload.size());
    // Empty pieces are skipped and later ones move up: "A, 1 ,,B" gives B as the object id. A
    // sender must therefore fill each piece that has another behind it.
    if (comma > begin) pieces.push_back(payload.substr(begin, comma - begin));
    begin = comma + 1;
  }
  if (pieces.size() < 2) return std::nullopt;
  const auto name = [](std::string_view piece) {
    return static_cast<std::int32_t>(guiCommandFromName(piece));
  };
  RemoteGuiCommand record;
  record.command = name(pieces[0]);
  record.state = leadingNumber(pieces[1], 0);
  if (pieces.size() > 2) record.objectId = ON_UuidFromString(pieces[2]);
  record.relatedCommand =
      pieces.size() > 3 ? name(pieces[3]) : static_cast<std::int32_t>(oxaGuiCommand::NoGuiCommand);
  if (pieces.size() > 4) record.text = fromRadix64(pieces[4]);
  return record;
}

std::optional<std::any> fixedBytes(std::string_view payload, std::size_t length) {
  if (payload.size() < length) return std::nullopt;
  return std::string(payload);
}

struct MessageKind {
  std::string_view prefix;
  int event;
  Reader read;
};

// Names are compared with the start of the message; a few without their "=".
const std::vector<MessageKind>& messageKinds() {
  using enum CTarveluneEvent::Number;
  // The first match wins, so a name that begins with another entry's whole prefix must stand
  // before that entry.
  static const std::vector<MessageKind> kKinds = {
      {"SetXForm=", SetXForm, readTransform},
      {"SetAbutmentParms=", SetAbutmentParams, readAbutment},
      {"SetWindowLevel", SetWindowLevel, readWindowLevel},
      {"SetSliceNumber", SetSlicePos, readSlice},
      {"GuiCommand=", ExecuteGuiCommand, readGuiCommand},
      {"InsertNewImplant=", InsertNewImplant, asText},
      {"setImplantNumbers=", SetImplantNumbers, asText},
      {"setCamera=", SetCamera, asText},
      {"setMousePos=", SetMousePos, asText},
      {"RemoveObject=", RemoveObject, [](auto payload) { return fixedBytes(payload, 16); }},
      {"UnRemoveObject=", RestoreObject, [](auto payload) { return fixedBytes(payload, 16); }},
      {"RCNerveCommand=", RCNerveCommand, [](auto payload) { return fixedBytes(payload, 120); }},
      {"BiteSpline=", SetBiteSpline, asText},
      {"Action=", RemoteAction, asText},
      {"enterSession=", EnterSession, asText},
      {"rejectSession=", RejectSession, asText},
      {"leaveSession=", LeaveSession, asText},
  };
  return kKinds;
}

template <class Record>
std::any received(const QString& sessionId, const std::any& record) {
  return RemoteReceived<Record>{sessionId, std::any_cast<const Record&>(record)};
}

// `std::any` is matched by exact type. A new record type needs its own line here, or the last one
// throws `std::bad_any_cast`.
std::any tagged(const QString& sessionId, const std::any& record) {
  if (record.type() == typeid(std::string)) return received<std::string>(sessionId, record);
  if (record.type() == typeid(RemoteTransform)) return received<RemoteTransform>(sessionId, record);
  if (record.type() == typeid(RemoteAbutment)) return received<RemoteAbutment>(sessionId, record);
  if (record.type() == typeid(RemoteWindowLevel))
    return received<RemoteWindowLevel>(sessionId, record);
  if (record.type() == typeid(RemoteSlice)) return received<RemoteSlice>(sessionId, record);
  return received<RemoteGuiCommand>(sessionId, record);
}

}  // namespace

// `isNewLine` compares this value for equality alone, so the jump back to 0 at midnight does not
// matter there.
std::int64_t localTimeOfDay() { return QTime::currentTime().msecsSinceStartOfDay(); }

std::string encodeRemoteMessage(std::string_view message, std::uint32_t number,
                                std::int64_t timeOfDay) {
  const std::size_t equals = message.find('=');
  if (isDeveloperMode() && equals != message.npos) {
    logfile::sstream() << "devsys:encoding and sending command=" << message.substr(0, equals)
                       << '\n';
  }
  // The message is encoded whole, so blanks or binary data in it cannot be taken for the two
  // blanks that part the fields. Number 7 sent at noon begins "decode=7 43200000 ".
  return std::string(kMarker) + std::to_string(number) + ' ' + std::to_string(timeOfDay) + ' ' +
         toRadix64(message);
}

RemoteLine decodeRemoteLine(std::string_view line) {
  if (line.starts_with(kMarker)) line.remove_prefix(kMarker.size());
  RemoteLine decoded;
  // A line with a single blank has a number but no time, which stays 0; one without a blank is
  // taken as text alone, with number -1.
  if (const std::size_t blank = line.find(' '); blank != line.npos) {
    decoded.number = leadingNumber<std::int64_t>(line.substr(0, blank), -1);
    line.remove_prefix(blank + 1);
    if (const std::size_t second = line.find(' '); second != line.npos) {
      decoded.timeOfDay = leadingNumber<std::int64_t>(line.substr(0, second), 0);
      line.remove_prefix(second + 1);
    }
  }
  decoded.message = fromRadix64(line);
  return decoded;
}

std::unique_ptr<CTarveluneEvent> dispatchRemoteMessage(const std::string& message,
                                                       const QString& sessionId) {
  const std::string_view text = message;
  for (const MessageKind& kind : messageKinds()) {
    if (!text.starts_with(kind.prefix)) continue;
    // The first "=" ends the name and later ones belong to the payload. A bare "SetSliceNumber"
    // matches too; its empty payload gives slice -1 in view 0.
    const std::size_t equals = text.find('=');
    const std::string_view payload =
        equals == text.npos ? std::string_view() : text.substr(equals + 1);
    const std::optional<std::any> record = kind.read(payload);
    if (!record) return nullptr;
    return CTarveluneEvent::withPayload(kind.event, tagged(sessionId, *record));
  }
  return nullptr;
}

std::string guiCommandPayload(std::string_view command, int state, std::string_view objectId,
                              std::string_view relatedCommand, std::string_view text) {
  std::string payload = std::string(command) + ", " + std::to_string(state) + " ," +
                        std::string(objectId) + "," + std::string(relatedCommand);
  // Encoded, because `readGuiCommand` cuts at commas and the text may hold some.
  if (!text.empty()) payload += "," + toRadix64(text);
  return payload;
}
