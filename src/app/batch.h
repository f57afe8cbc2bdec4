#pragma once

#include <memory>

class QCoreApplication;
class QString;
struct CommandLine;

bool isBatchRequest(const QString& argument);

/// The application object of a batch run: one without a display, unless the answer goes to the
/// clipboard as well and a display is named. A display that cannot be reached, or whose server
/// does not greet the run within seconds, leaves the run without a clipboard, not without its
/// answer.
std::unique_ptr<QCoreApplication> makeBatchApplication(int& argc, char** argv,
                                                       const QString& request);

/// Answers the batch request, without a shell, and returns the exit code. Standard output gets the
/// answer and nothing else; the clipboard, where the request asks for it and the desktop's can be
/// reached, the answer as well. Where it cannot, standard error says so.
int runBatch(const CommandLine& line);
