#pragma once

#include <QString>

/// The local case store, `Cases/<user>/<case id>` below the data root. Created when missing.
QString getCasesFolder();

/// The file with which the case in `folder` is opened: its volume file, or its only geometry file
/// when it has no volume. Empty when the folder holds no case.
QString findCaseFileInFolder(const QString& folder);
