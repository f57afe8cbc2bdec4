#include "comm/web_host.h"

#include <QNetworkProxy>

void applyProxy(const ProxySettings& settings) {
  if (settings.host.isEmpty()) {
    QNetworkProxyFactory::setUseSystemConfiguration(true);
  } else {
    QNetworkProxy::setApplicationProxy({QNetworkProxy::HttpProxy, settings.host,
                                        settings.port.toUShort(), settings.user,
                                        settings.password});
  }
}
