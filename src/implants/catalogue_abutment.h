#pragma once

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <string>

class oxaImplant;

/// The abutment order code of the catalogue that the implant carries: its own, or else the second
/// part of an "Abutment" text of exactly two parts. Empty for none.
std::string catalogueAbutmentCode(const oxaImplant& implant);

/// The catalogue abutment of the implant, seated by its maker's rules, in the implant's frame; null
/// when it has none or the catalogue has no mesh for it. `zOffset` is the shift along the
/// implant's axis that seated it. The catalogue's colour and axis texts of the abutment go into
/// the implant; some makers' rules replace the colour.
vtkSmartPointer<vtkPolyData> getAbutmentCatalogueData(oxaImplant* implant, double& zOffset);
