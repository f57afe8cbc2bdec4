#pragma once

#include <QString>

/// Writes the tables, views and rows of a catalogue file to `targetPath`, encrypted with
/// `password`, which also opens an encrypted source. Returns false when anything could not be
/// copied, logs the reason and leaves `targetPath` as it was.
bool encryptDatabaseCopy(const QString& password, const QString& sourcePath,
                         const QString& targetPath);
