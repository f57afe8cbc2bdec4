#pragma once

#include <vtkSmartPointer.h>

#include <QString>
#include <QStringList>

class vtkPolyData;

/// The length unit of a PLY file's header as a factor to millimetres: 1000 for " meter", 100 for
/// " decimeter", 10 for " centimeter", else 1. Only the header is read.
double readPly(const QString& path);

/// The texture named by the header's "comment TextureFile " line, as written there; else the
/// full path of the image beside the file named like it with "_0.jpg"; else an empty text.
QString readTexturedPly(const QString& path);

/// Where the texture that a PLY file names lies: inside the mesh's own folder or below it, never
/// elsewhere. Empty for an absolute name or one that climbs out of the folder, since the image is
/// copied into the case.
QString resolveTexturePath(const QString& meshPath, const QString& textureName);

/// Quadric decimation down to `target` polygons. Null for a null mesh, one of fewer than three
/// polygons or a target below three; the mesh itself when it has no more than `target`, or when
/// the decimation fails, which `failed` then tells. Safe on a worker thread for a mesh that no one
/// else uses.
vtkSmartPointer<vtkPolyData> reduceMeshToTarget(vtkSmartPointer<vtkPolyData> mesh, int target,
                                                bool* failed = nullptr);

/// One or more mesh files read, merged and reduced: plain values, for a worker thread.
struct MeshImport {
  vtkSmartPointer<vtkPolyData> mesh;
  /// The image that textures the mesh; empty without one. Only a single PLY file has one.
  QString texturePath;
  /// What went wrong, for the user, and the title of its message; empty on success.
  QString error;
  QString errorTitle;
  /// The error may come from too little memory: the message then says how much was free.
  bool mayLackMemory = false;
  /// What the user should know of an import that succeeded, such as a failed reduction.
  QString notice;
  /// Polygons read before the reduction.
  long long polygonsRead = 0;
};

/// The longest side, in millimetres, that a jaw or its scan or template can have; a mesh outside
/// them is in other units, such as metres or inches, or has points far out.
inline constexpr double kSmallestJaw = 5;
inline constexpr double kLargestJaw = 250;

/// Why the mesh cannot be a jaw in millimetres, with its size; empty where it can.
QString jawSizeProblem(vtkPolyData* mesh);

/// `length` in millimetres as a refusal tells it: to a tenth, or, where it lies outside `low` to
/// `high`, to as many places as it takes to lie outside them as written (4.99, not 5.0, where the
/// least is 5). Under 1 mm, to two significant digits.
QString millimetresBeyond(double length, double low, double high);

/// Fewer triangles than these cannot show teeth or gums: a scan of a single gap, reduced for a
/// template, still keeps thousands. Scan bodies and other small parts are no jaw's scans and are
/// not held to it.
inline constexpr long long kFewestJawTriangles = 500;

/// Why the mesh has too few triangles to be the scan of a jaw; empty where it has enough.
QString tooFewTrianglesForJaw(vtkPolyData* mesh);

/// Reads STL, POL and PLY files (a PLY scaled to millimetres by its header's unit), appends them
/// in order and reduces the result to `target` polygons (0 or less keeps all). A file that cannot
/// be read fails the whole import with its name and reason, and so does one that is no jaw's size
/// where `jawSized` asks for it, as do files that hold together too few triangles for a jaw;
/// nothing is dropped silently.
MeshImport readMeshFiles(const QStringList& paths, int target, bool jawSized = false);

/// One file read and reduced; null when it holds no polygon or cannot be read.
vtkSmartPointer<vtkPolyData> loadMeshReduced(const QString& path, int target);
