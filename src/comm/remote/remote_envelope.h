#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class CTarveluneEvent;

/// One line of a poll reply, unwrapped.
struct RemoteLine {
  /// The sender's running number; -1 when the line has none that can be read.
  std::int64_t number = -1;
  std::int64_t timeOfDay = 0;
  std::string message;
};

/// "decode=", the running number, a blank, the time of day in milliseconds, a blank and the whole
/// message in the radix-64 form: letters, digits, "-", "_" and "." alone.
std::string encodeRemoteMessage(std::string_view message, std::uint32_t number,
                                std::int64_t timeOfDay);
/// The milliseconds since local midnight.
std::int64_t localTimeOfDay();

/// Reads a line from its marker on. Decoding stops at the first character outside the form.
RemoteLine decodeRemoteLine(std::string_view line);

/// The event that a message of the session `sessionId` asks for, its record read from the payload;
/// null for a message that names no known kind or whose payload is too short for its record.
std::unique_ptr<CTarveluneEvent> dispatchRemoteMessage(const std::string& message,
                                                       const QString& sessionId);

/// The pieces of a "GuiCommand=" payload that its receiver reads. The text travels in the radix-64
/// form as a fifth piece, which an older receiver ignores.
std::string guiCommandPayload(std::string_view command, int state, std::string_view objectId,
                              std::string_view relatedCommand, std::string_view text);
