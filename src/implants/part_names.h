#pragma once

#include <QString>

class oxaDocument;
class oxaPolyData;

/// The attribute that marks an implant's abutment, add-on or scan body with the implant's id.
inline constexpr char kImplantOfPartKey[] = "AbutmentOfImplant";
/// The attribute that holds a part's kind.
inline constexpr char kPartKindKey[] = "AbutmentKind";

/// The name by which exports list the surface: its own, followed for a part of an implant by that
/// implant's tooth in the case's notation, since the parts of several implants share a name.
QString exportNameOf(const oxaDocument& document, const oxaPolyData& surface);
