#include "export/stl/transformed_stl.h"

#include <vtkErrorCode.h>
#include <vtkPolyData.h>
#include <vtkSTLWriter.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QtEndian>
#include <filesystem>
#include <system_error>

#include "kernel/archive/xform.h"
#include "slicing/vtk_transforms.h"
#include "support/files/files.h"

namespace {

bool fail(QString* error, const QString& reason) {
  if (error) *error = reason;
  return false;
}

// Why a binary STL could not be written whole at `path`; empty where it was. The writer tells of a
// file that it cannot open or of a full disk only through its error code, and writes its last
// bytes as it closes the file without a word: the file's length, as its count of triangles asks,
// tells whether all of them reached the disk.
QString writeBinaryStl(vtkPolyData* mesh, const QString& path) {
  auto writer = vtkSmartPointer<vtkSTLWriter>::New();
  writer->SetInputData(mesh);
  writer->SetFileTypeToBinary();
  writer->SetFileName(QFile::encodeName(path).constData());
  const bool written = writer->Write() == 1;
  if (writer->GetErrorCode() == vtkErrorCode::OutOfDiskSpaceError)
    return QStringLiteral("the disk is full");
  if (!written || writer->GetErrorCode() != vtkErrorCode::NoError)
    return QStringLiteral("the file could not be opened for writing");
  QFile file(path);
  quint32 triangles = 0;
  if (!file.open(QIODevice::ReadOnly) || !file.seek(80) ||
      file.read(reinterpret_cast<char*>(&triangles), 4) != 4 ||
      file.size() != 84 + 50 * qint64(qFromLittleEndian(triangles))) {
    return QStringLiteral("the file was cut short, as on a full disk");
  }
  return {};
}

}  // namespace

bool writeTransformedStl(vtkPolyData* mesh, const QString& fileName, const double* matrix,
                         QString* error) {
  if (fileName.isEmpty()) return fail(error, QStringLiteral("No file name was given."));
  if (!mesh || mesh->GetNumberOfPolys() + mesh->GetNumberOfStrips() == 0)
    return fail(error, QStringLiteral("The mesh has no triangles."));

  auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  filter->SetInputData(mesh);
  filter->SetTransform(vtkTransformFromMatrix(matrix));
  filter->Update();

  const QFileInfo target(fileName);
  const auto cannot = [&](const QString& why) {
    return fail(
        error,
        QStringLiteral("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(fileName), why));
  };
  // A name aside that is free, taken where a folder that takes no file says why. The writer makes
  // the file anew, with the permissions that files get, not a temporary file's.
  QTemporaryFile free(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
  if (!free.open()) return cannot(free.errorString());
  const QString aside = free.fileName();
  free.remove();
  if (const QString why = writeBinaryStl(filter->GetOutput(), aside); !why.isEmpty()) {
    QFile::remove(aside);
    return cannot(why);
  }
  std::error_code failure;
  std::filesystem::rename(QFile::encodeName(aside).constData(),
                          QFile::encodeName(target.absoluteFilePath()).constData(), failure);
  if (failure) {
    QFile::remove(aside);
    return fail(error, QStringLiteral("%1 cannot be replaced: %2.")
                           .arg(QDir::toNativeSeparators(fileName),
                                QString::fromStdString(failure.message())));
  }
  return true;
}

bool writePolyDataStl(vtkPolyData* mesh, const QString& fileName, const ON_Xform& transform,
                      QString* error) {
  return writeTransformedStl(mesh, fileName, transform.data(), error);
}
