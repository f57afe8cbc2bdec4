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
#include <QStringList>
#include <QtEndian>
#include <filesystem>
#include <system_error>
#include <vector>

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

// The mesh of `file`, moved, as binary STL in a free file beside the file's own: that file's name,
// or empty with the reason in `error`.
QString writtenAside(const TransformedStl& file, QString* error) {
  const auto refused = [&](const QString& why) {
    fail(error, why);
    return QString();
  };
  const QString& fileName = file.fileName;
  if (fileName.isEmpty()) return refused(QStringLiteral("No file name was given."));
  vtkPolyData* mesh = file.mesh;
  if (!mesh || mesh->GetNumberOfPolys() + mesh->GetNumberOfStrips() == 0)
    return refused(QStringLiteral("The mesh has no triangles."));

  auto filter = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
  filter->SetInputData(mesh);
  filter->SetTransform(vtkTransformFromMatrix(file.matrix));
  filter->Update();

  const auto cannot = [&](const QString& why) {
    return refused(
        QStringLiteral("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(fileName), why));
  };
  // A name aside that is free, taken where a folder that takes no file says why. The writer makes
  // the file anew, with the permissions that files get, not a temporary file's.
  QString taken;
  const QString aside = makeTemporaryFileName(asideNameTemplate(fileName), &taken);
  if (aside.isEmpty()) return cannot(taken);
  if (const QString why = writeBinaryStl(filter->GetOutput(), aside); !why.isEmpty()) {
    QFile::remove(aside);
    return cannot(why);
  }
  return aside;
}

std::filesystem::path pathOf(const QString& name) {
  return std::filesystem::path(QFile::encodeName(name).constData());
}

// Keeps the file at `target` under a free name beside it, where there is one, so that it can be
// put back: linked, which leaves it in place, or copied where the folder takes no links. True
// with `kept` empty where there is no file to keep, false with the reason in `why`.
bool keepBeside(const QString& target, QString& kept, QString& why) {
  kept.clear();
  std::error_code failure;
  const auto status = std::filesystem::symlink_status(pathOf(target), failure);
  // A folder of that name is no file that the user loses: putting the new one in place fails.
  if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status))
    return true;
  QString refused;
  kept = makeTemporaryFileName(asideNameTemplate(target), &refused);
  if (kept.isEmpty()) {
    why = QStringLiteral("no file can be made beside it: %1").arg(refused);
    return false;
  }
  QFile::remove(kept);
  std::filesystem::create_hard_link(pathOf(target), pathOf(kept), failure);
  if (failure && !std::filesystem::is_symlink(status)) {
    failure.clear();
    std::filesystem::copy_file(pathOf(target), pathOf(kept), failure);
  }
  if (failure) {
    QFile::remove(kept);
    why = QString::fromStdString(failure.message());
    return false;
  }
  return true;
}

}  // namespace

bool writeTransformedStl(vtkPolyData* mesh, const QString& fileName, const double* matrix,
                         QString* error) {
  const TransformedStl file{mesh, fileName, matrix};
  return writeTransformedStls({&file, 1}, error);
}

bool writeTransformedStls(std::span<const TransformedStl> files, QString* error) {
  QStringList asides;
  for (const TransformedStl& file : files) {
    const QString aside = writtenAside(file, error);
    if (aside.isEmpty()) {
      for (const QString& written : asides) QFile::remove(written);
      return false;
    }
    asides << aside;
  }
  // Each file that another may still fail after keeps what its name held, to be put back then;
  // the last one, renamed over it, either replaces it or leaves it.
  struct Placed {
    QString target;
    QString kept;
  };
  std::vector<Placed> placed;
  for (std::size_t n = 0; n < files.size(); ++n) {
    const QString target = QFileInfo(files[n].fileName).absoluteFilePath();
    QString kept, why;
    bool put = n + 1 == files.size() || keepBeside(target, kept, why);
    if (put) {
      std::error_code failure;
      std::filesystem::rename(pathOf(asides[n]), pathOf(target), failure);
      put = !failure;
      if (failure) why = QString::fromStdString(failure.message());
    }
    if (!put) {
      if (!kept.isEmpty()) QFile::remove(kept);
      for (std::size_t rest = n; rest < files.size(); ++rest) QFile::remove(asides[rest]);
      for (auto back = placed.rbegin(); back != placed.rend(); ++back) {
        std::error_code ignored;
        if (back->kept.isEmpty()) {
          QFile::remove(back->target);
        } else {
          std::filesystem::rename(pathOf(back->kept), pathOf(back->target), ignored);
        }
      }
      return fail(error, QStringLiteral("%1 cannot be replaced: %2.")
                             .arg(QDir::toNativeSeparators(files[n].fileName), why));
    }
    placed.push_back({target, kept});
  }
  for (const Placed& file : placed) {
    if (!file.kept.isEmpty()) QFile::remove(file.kept);
  }
  return true;
}

bool writePolyDataStl(vtkPolyData* mesh, const QString& fileName, const ON_Xform& transform,
                      QString* error) {
  return writeTransformedStl(mesh, fileName, transform.data(), error);
}
