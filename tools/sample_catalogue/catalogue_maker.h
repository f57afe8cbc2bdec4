#pragma once

#include <filesystem>
#include <vector>

/// Runs the SQL scripts on a new database, which then replaces `target`. Beside SQLite's own
/// functions they may call those that make models (see docs/catalogue.md). Throws
/// `std::exception` with the reason, and leaves `target` as it was, when a statement fails.
void makeCatalogue(const std::filesystem::path& target,
                   const std::vector<std::filesystem::path>& scripts);

/// Writes the sample cutting body (`sample::cuttingBody`) of every implant of `catalogue` into
/// `folder`/BoneStudy, named by its order code, and `folder`/bone_study.qrc, which lists them.
/// Throws `std::exception` with the reason.
void writeCuttingBodies(const std::filesystem::path& catalogue,
                        const std::filesystem::path& folder);
