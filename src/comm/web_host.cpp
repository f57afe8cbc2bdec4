/*
 * Picks the web service's address, the environment before the setting, and sets the proxy for Qt's
 * networking.
 */
#include "comm/web_host.h"

#include <QNetworkProxy>

QString shellWebHost() {
  const QString fromShell = qEnvironmentVariable(kWebHostVariable);
  return fromShell.isEmpty() ? kShellWebHost.value() : fromShell;
}

void applyProxy(const ProxySettings& settings) {
  if (settings.host.isEmpty()) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
  } else {
    // A port that is no number, or above 65535, becomes 0.
    QNetworkProxy::setApplicationProxy({QNetworkProxy::HttpProxy, settings.host,
                                        settings.port.toUShort(), settings.user,
                                        settings.password});
  }
}
