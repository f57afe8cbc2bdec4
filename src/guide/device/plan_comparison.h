#pragma once

#include <filesystem>

/// A study of the drilling device: reads a plan file, a JSON array of plans, each an object of one
/// member whose name is the plan's and whose value lists positions; a position's first member names
/// it and holds its legs, each an object of a coarse (integer) and a fine setting. Lines that are
/// empty or start with "#" are comments. Prints every plan to the diagnostics; of a file of exactly
/// two plans, A and B, poses the device for every position of A and for each of B's namesakes and,
/// while logging is on, writes the device in each pose as a debug file "<plan>-<position>.out".
/// False, after saying why and where, when the file cannot be read or holds something that is no
/// plan: what was printed before stays.
bool readPlanFile(const std::filesystem::path& path);
