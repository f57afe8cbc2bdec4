#pragma once

#include <QString>

#include "support/settings/settings.h"

/// The base address of the shell's web service where no shell names one. The default leads nowhere.
inline constexpr TextSetting kShellWebHost{"Web/host", "https://tarvelune.invalid"};
/// Through this the local shell hands the programs it starts the address of its own web host.
inline constexpr char kWebHostVariable[] = "TARVELUNE_WEB_HOST";

/// The web host: the one that the shell which started the program names, or else the setting's.
QString shellWebHost();

struct ProxySettings {
  QString host;
  QString port;
  QString user;
  QString password;
};

/// Makes this the HTTP proxy of the whole application; without a host, the system's is used.
void applyProxy(const ProxySettings& settings);
