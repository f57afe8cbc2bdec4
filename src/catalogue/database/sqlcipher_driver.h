#pragma once

#include <QSqlDriver>
#include <memory>

namespace db {

/// The connect option that lets the driver create the file; without it a missing file is an error.
inline constexpr char kCreateFileOption[] = "CREATE";

/// A Qt SQL driver for files in SQLCipher's default format. Opening fails when the connection's
/// password is empty or not the file's.
std::unique_ptr<QSqlDriver> makeSqlCipherDriver();

}  // namespace db
