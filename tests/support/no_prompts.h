#pragma once

#include <stdexcept>

#include "support/prompts/user_prompts.h"

namespace test {

/// For a benchmark, which no one answers: any message ends the run with its text, and a file
/// chooser is cancelled.
struct NoPrompts : UserPrompts {
  PromptAnswer show(const Prompt& prompt) override {
    throw std::runtime_error(prompt.text.toStdString());
  }
  QStringList chooseFiles(const FileRequest&) override { return {}; }
};

}  // namespace test
