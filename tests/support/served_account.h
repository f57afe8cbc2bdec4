#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include "shell/local_account.h"
#include "shell/local_web_host.h"
#include "shell/service_pages.h"
#include "support/files/platform.h"

/// A new local account in an empty data root, and the web service's pages served for it on this
/// machine. A fixture that sets up more calls this `SetUp` first and stops on its failure.
class ServedAccount : public testing::Test {
 protected:
  void SetUp() override {
    QDir(getDataRoot()).removeRecursively();
    QString error;
    ASSERT_TRUE(account.load(error)) << error.toStdString();
    ASSERT_TRUE(host.listen(error)) << error.toStdString();
  }

  LocalAccount account;
  LocalWebHost host;
  ServicePages pages{host, account};
};
