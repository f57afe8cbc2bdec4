#pragma once

#include <QString>
#include <vector>

class oxaDocument;
class oxaImplant;

/// The current version's implants that stand at a tooth with another, a group a tooth, in the
/// order of `getImplants`. The lists and plans show only the first of each group, so whatever
/// leaves for production checks this first.
std::vector<std::vector<oxaImplant*>> getImplantsSharingTeeth(const oxaDocument& document);

/// Maker, series and sizes, as the user reads them.
QString describeImplantArticle(const oxaImplant& implant);

/// The implant's tooth in the case's notation.
int toothNumberOf(const oxaImplant& implant, bool universalNotation);

/// A line a tooth that holds more than one implant, naming each of them; empty when none does.
QString describeImplantsSharingTeeth(const oxaDocument& document, bool universalNotation);
