#pragma once

#include <QByteArray>
#include <QString>

/// The resource ":/folder/name", or without a folder ":name". A name that starts with a colon is
/// the whole path. Empty when there is no such resource.
QByteArray readResourceBytes(const QString& name, const QString& folder = {});

/// The same as UTF-8 text.
QString readResourceText(const QString& name);

/// False for a missing or empty resource and for a file that cannot be written.
bool copyResourceToFile(const QString& name, const QString& path);
