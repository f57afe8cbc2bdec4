#include "planning/alignment/case_rows.h"

#include <vtkImageData.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <exception>
#include <memory>

#include "kernel/base/log.h"
#include "planning/alignment/other_jaw.h"
#include "planning/case/case_session.h"
#include "planning/tarvelune_doc.h"
#include "support/gui/waiting.h"
#include "volume/volume_data.h"
#include "volume/voxels.h"

namespace {

// The rows read on a thread of their own while the window's events but the user's run; where
// there is no event loop, or where the system has no thread left to give, here. The window takes
// no clicks meanwhile, and shows it.
RowsOfTeeth readAside(vtkImageData& ct, const Box3d& region) {
  if (!QCoreApplication::instance()) return readRowsOfTeeth(ct, region);
  const CWaitCursor busy;
  RowsOfTeeth rows;
  // A view of its own: reading an image writes what it caches, such as its bounds.
  const auto read = [&rows, &region, image = viewOf(ct)] {
    try {
      rows = readRowsOfTeeth(*image, region);
    } catch (const std::exception& error) {
      logfile::diagnostics() << "rows of teeth not read: " << error.what() << '\n';
    }
  };
  const std::unique_ptr<QThread> reading(QThread::create(read));
  QEventLoop loop;
  QObject::connect(reading.get(), &QThread::finished, &loop, &QEventLoop::quit);
  reading->start();
  if (!reading->isRunning() && !reading->isFinished()) {
    // A thread that could not start never finishes: the loop would wait for ever.
    logfile::diagnostics() << "rows of teeth read on the window's thread: no thread started\n";
    read();
    return rows;
  }
  // The thread may have ended before the loop runs: then the loop is not entered.
  if (!reading->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  reading->wait();
  return rows;
}

}  // namespace

const RowsOfTeeth* CaseRowsSearch::now() {
  const auto region = caseJawSplitRegion(m_doc);
  const oxaVolumeData* volume = getVolumeData(m_doc.session().model());
  if (!region || !volume || !volume->getImageData()) return nullptr;
  // Held while it is read, whatever the events meanwhile do to the case.
  const ImagePointer ct = volume->getImageData();
  // The image's time counts its voxels' changes; a new image is newer than any before it.
  const auto current = [&] {
    return m_read && m_read->ct == ct.Get() && m_read->modified == ct->GetMTime() &&
           m_read->region == *region;
  };
  // What was read of a CT that changed meanwhile is kept as of no time of it: read anew, or when
  // next asked, where it keeps changing.
  constexpr int kTries = 3;
  for (int tries = 0; !current() && tries < kTries; ++tries) {
    const unsigned long long modified = ct->GetMTime();
    RowsOfTeeth rows = readAside(*ct, *region);
    m_read = Read{ct.Get(), ct->GetMTime() == modified ? modified : 0, *region, std::move(rows)};
  }
  return &m_read->rows;
}
