#pragma once

class QString;
struct CommandLine;

bool isBatchRequest(const QString& argument);

/// Answers the batch request, without a display or a shell, and returns the exit code. Standard
/// output gets the answer and nothing else.
int runBatch(const CommandLine& line);
