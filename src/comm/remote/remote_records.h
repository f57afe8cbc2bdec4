#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "kernel/archive/uuid.h"
#include "kernel/archive/xform.h"

// What a partner's message asks for, read from its payload. The binary records keep the sender's
// little-endian layout, each field at the offset that the order here gives.

struct RemoteGuiCommand {
  std::int32_t state = 0;
  std::int32_t command = 0;
  std::int32_t relatedCommand = 0;
  ON_UUID objectId;
  /// The executor's text argument, such as a colour; empty from a partner that sends none.
  std::string text;
};

struct RemoteSlice {
  std::int32_t slice = -1;
  std::int32_t viewType = 0;
};

struct RemoteWindowLevel {
  double window = -1;
  double level = -1;
};

struct RemoteTransform {
  ON_UUID objectId;
  ON_Xform xform;
  std::int32_t viewType = 5;
  std::int32_t flag = 0;
};

struct RemoteAbutment {
  double diameter = 0;
  double length1 = 0;
  double length2 = 0;
  double angle = 0;
  ON_UUID implantId;
  std::int32_t viewType = 5;
};

/// A message as it arrived, with the session whose poll brought it: nothing of an ended session, or
/// of another one, may reach the case.
template <class Record>
struct RemoteReceived {
  QString sessionId;
  Record record;
};
