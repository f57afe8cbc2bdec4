#pragma once

#include <QString>
#include <filesystem>
#include <string_view>

#include "kernel/archive/text.h"
#include "kernel/archive/uuid.h"

// Between Qt's texts and the archive's.

inline ON_wString toWide(const QString& text) { return text.toStdU16String(); }

/// Unlike `QString::fromStdU16String`, this takes no first character for a byte order mark.
inline QString toQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
}

inline QString toQString(const ON_UUID& id) { return QString::fromStdString(ON_UuidToString(id)); }

inline std::filesystem::path toPath(const QString& path) { return path.toStdString(); }
