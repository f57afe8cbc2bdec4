#include "export/stl/transformed_stl.h"

#include <vtkPolyData.h>
#include <vtkSTLWriter.h>
#include <vtkSmartPointer.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The writer reports a file it cannot open only through VTK's error output.
bool writeBinaryStl(vtkPolyData* mesh, const QString& path) {
  auto writer = vtkSmartPointer<vtkSTLWriter>::New();
  writer->SetInputData(mesh);
  writer->SetFileTypeToBinary();
  writer->SetFileName(QFile::encodeName(path).constData());
  return writer->Write() == 1 && writer->GetErrorCode() == 0;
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
  const QString aside =
      makeTemporaryFileName(target.absolutePath() + "/." + target.fileName() + ".XXXXXX");
  if (aside.isEmpty() || !writeBinaryStl(filter->GetOutput(), aside)) {
    if (!aside.isEmpty()) QFile::remove(aside);
    return fail(error,
                QStringLiteral("%1 cannot be written.").arg(QDir::toNativeSeparators(fileName)));
  }
  std::error_code failure;
  std::filesystem::rename(QFile::encodeName(aside).constData(),
                          QFile::encodeName(target.absoluteFilePath()).constData(), failure);
  if (failure) {
    QFile::remove(aside);
    return fail(error, QStringLiteral("%1 cannot be replaced: %2")
                           .arg(QDir::toNativeSeparators(fileName),
                                QString::fromStdString(failure.message())));
  }
  return true;
}

bool writePolyDataStl(vtkPolyData* mesh, const QString& fileName, const ON_Xform& transform,
                      QString* error) {
  return writeTransformedStl(mesh, fileName, transform.data(), error);
}
