#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "support/prompts/user_prompts.h"
#include "tests/support/qt_printers.h"

/// Records what the user would see and answers from a script. A question or file chooser that the
/// script has no answer for fails the test; a box with only "OK" needs none.
class ScriptedPrompts final : public UserPrompts {
 public:
  std::deque<QMessageBox::StandardButton> answers;
  /// An empty list cancels the chooser.
  std::deque<QStringList> files;
  bool ticksDoNotRepeat = false;
  /// The entries chosen from menus in turn; an empty one dismisses the menu.
  std::deque<QString> menuChoices;
  /// The states in which the prompts' own check boxes are left; without one, as it was offered.
  std::deque<bool> checkBoxes;
  /// The answers to text questions in turn; none cancels.
  std::deque<std::optional<QString>> texts;
  /// Runs once, while the next modal box is open, as the events that come meanwhile would.
  std::function<void(const Prompt&)> whileOpen;

  std::vector<Prompt> shown;
  std::vector<FileRequest> fileRequests;
  std::vector<MenuRequest> menus;
  std::vector<TextRequest> textRequests;

  /// All that was shown, a line a box.
  std::string text() const {
    QStringList lines;
    for (const Prompt& prompt : shown) lines << prompt.text;
    return lines.join('\n').toStdString();
  }

  PromptAnswer show(const Prompt& prompt) override {
    shown.push_back(prompt);
    if (!prompt.modal) return {};
    const bool closable = prompt.closesWith;
    if (auto meanwhile = std::exchange(whileOpen, nullptr)) meanwhile(prompt);
    if (closable && !prompt.closesWith) return {};  // closed before it was answered
    const auto button =
        prompt.buttons == QMessageBox::Ok ? QMessageBox::Ok : next(answers, prompt.text);
    bool checked = prompt.checkBoxChecked;
    if (!prompt.checkBox.isEmpty() && !checkBoxes.empty()) {
      checked = checkBoxes.front();
      checkBoxes.pop_front();
    }
    return {.button = button,
            .doNotRepeat = prompt.offerNotToRepeat && ticksDoNotRepeat,
            .checkBoxChecked = !prompt.checkBox.isEmpty() && checked};
  }

  QString chooseFromMenu(const MenuRequest& request) override {
    menus.push_back(request);
    return next(menuChoices, request.entries.join(", "));
  }

  std::optional<QString> askText(const TextRequest& request) override {
    textRequests.push_back(request);
    return next(texts, request.question);
  }

  QStringList chooseFiles(const FileRequest& request) override {
    // Where the chooser would open.
    fileRequests.push_back(placed(request));
    return next(files, request.title);
  }

 private:
  template <class Answer>
  static Answer next(std::deque<Answer>& script, const QString& question) {
    if (script.empty()) {
      ADD_FAILURE() << "No answer scripted for: " << question.toStdString();
      return {};
    }
    Answer answer = script.front();
    script.pop_front();
    return answer;
  }
};
