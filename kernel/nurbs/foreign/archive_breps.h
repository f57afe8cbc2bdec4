#pragma once

#include <memory>

class CCONS;
class CFace;
class CFlatMesh;
class ON_Brep;
struct ON_BrepEdge;
struct ON_BrepFace;
struct ON_BrepTrim;
class ON_NurbsSurface;
namespace iTorv {
class NurbsSurf;
}

// Between the surfaces and breps of the archive and the kernel's surfaces, faces and meshes.

/// The surface with all its knots; rational where the archive's is. Null for null and for a
/// surface that is not valid.
std::unique_ptr<iTorv::NurbsSurf> onNurbsSurfaceToNurbsSurf(const ON_NurbsSurface* surface);

/// The face of `brep` on its surface as NURBS, its first loop the outer one and the others holes,
/// each trim a curve in the surface's parameters. Null where the surface or a trim has no NURBS
/// form here, and for a face on a turned surface whose trims leave the border of its parameters,
/// where the NURBS form's parameters are not the surface's.
std::unique_ptr<CFace> brepFaceToFace(const ON_Brep& brep, const ON_BrepFace& face);

/// Every face tessellated within `tolerance`, its facets facing as the face does. Null where a face
/// or a surface of the brep cannot be converted.
std::unique_ptr<CFlatMesh> brepToFlatMesh(const ON_Brep& brep, double tolerance);

/// The trim as a curve on its face's surface: a view of the part of its 2-D curve that it uses, on
/// a `ciSurface` over the surface, whose normal is the face's. The curve owns both views, and the
/// brep must outlive it; it cannot be cloned, as the view of the 2-D curve cannot. Null where the
/// trim lacks its curve, its loop, its face or its surface.
std::unique_ptr<CCONS> onTrimToCons(const ON_Brep& brep, const ON_BrepTrim& trim);

/// The edge as the curve on the surface of its last trim, running as the edge does. Null for an
/// edge without trims, and as for the trim.
std::unique_ptr<CCONS> onTrimToCons(const ON_Brep& brep, const ON_BrepEdge& edge);
