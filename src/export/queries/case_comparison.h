#pragma once

#include <string>

class oxaDocument;

// What differs between two cases, version by version, as one line of JSON. Implants are paired by
// tooth and surfaces by name; of a surface only the placement counts. The models end as they were.

/// A report in short sentences. It stops at once for cases of different ids.
std::string getCaseCompare(oxaDocument& a, oxaDocument& b);

/// A list of differences, each with a member for either case.
std::string getCaseComparePair(oxaDocument& a, oxaDocument& b);
