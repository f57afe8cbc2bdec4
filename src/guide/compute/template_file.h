#pragma once

#include <QString>

class CFlatMesh;

/// Makes the template one closed solid in the coordinates of the file that it goes into, where
/// rounding the moved points to float may have made facets meet that did not: `guide` is in those
/// coordinates already, and so is `scan`. A fault is mended only where the mended patch keeps at
/// least what the template kept there from the scan, less 0.5 µm; without a scan nothing is mended.
/// Returns why the template is no closed solid there, for the user; empty when it is one.
QString makeTemplateSolidForFile(CFlatMesh& guide, const CFlatMesh* scan);
