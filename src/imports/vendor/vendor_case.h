#pragma once

#include <QString>
#include <QStringList>

class oxaDocument;

namespace Wendelholm {
class oxaWendelholmData;
}

/// The record name of a CT vendor's export in the case.
inline constexpr char kWendelholmRecordName[] = "WENDELHOLM";

/// The export's object on the current version; finding never creates.
Wendelholm::oxaWendelholmData* findWendelholmData(const oxaDocument& model);
/// A new, empty one on the current version, owned by the model.
Wendelholm::oxaWendelholmData* createWendelholmData(oxaDocument& model);
/// The one there is, or a new one.
Wendelholm::oxaWendelholmData* getWendelholmData(oxaDocument& model);

/// Reads the manifest below `folder` into the case's export object, and keeps its text enciphered
/// in the version's "wendelholmJSON". False, with the reasons in `problems` and the case as it was,
/// when the manifest is missing, malformed or holds values that are no numbers.
bool readWendelholmCase(oxaDocument& model, const QString& folder, QStringList& problems);

/// Whether the current version keeps a vendor's manifest.
bool hasWendelholmJson(const oxaDocument& model);
