#pragma once

#include <QString>

#include "support/settings/settings.h"

/// The base address of the shell's web service. The local shell has none, so the default leads
/// nowhere.
inline constexpr TextSetting kShellWebHost{"Web/host", "https://tarvelune.invalid"};

struct ProxySettings {
  QString host;
  QString port;
  QString user;
  QString password;
};

/// Makes this the HTTP proxy of the whole application; without a host, the system's is used.
void applyProxy(const ProxySettings& settings);
