#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

/// `pdf` with `title` as the title of its document information, which viewers show in place of the
/// file's name. It is added as an incremental update, so the bytes before stay as they were. None
/// when the file ends in no classic cross-reference table and trailer to update.
std::optional<QByteArray> withPdfTitle(const QByteArray& pdf, const QString& title);
