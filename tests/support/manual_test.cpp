// Help opens the manual that lies beside the program in the system's viewer: the file of the
// language's two-letter code, else the one of the language as it was given.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QStringList>
#include <QTextBrowser>

#include "support/files/manual.h"
#include "tests/support/scripted_prompts.h"

namespace {

class Manual : public testing::Test {
 protected:
  // In the place of the system's viewer: its source is the last file opened.
  Manual() { QDesktopServices::setUrlHandler("file", &viewer, "setSource"); }
  ~Manual() override {
    QDesktopServices::unsetUrlHandler("file");
    for (const QString& path : placed) QFile::remove(path);
  }

  /// A manual of that name beside the program.
  QString placeBesideTheProgram(const QString& name) {
    const QString path = QCoreApplication::applicationDirPath() + "/" + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    placed << path;
    return path;
  }

  QTextBrowser viewer;
  ScriptedPrompts prompts;
  QStringList placed;
};

TEST_F(Manual, OpensTheFileOfTheLanguagesCodeElseOfTheLanguageAsGiven) {
  struct Row {
    const char* language;
    const char* file;
  };
  // Portuguese has no code of its own: its manual is found by the language as given.
  for (const auto& [language, file] :
       {Row{"deu", "Tarvelune_de.pdf"}, {"pt", "Tarvelune_pt.pdf"}}) {
    const QString path = placeBesideTheProgram(file);
    EXPECT_TRUE(openHelpPdf(language, prompts)) << language;
    EXPECT_EQ(viewer.source().toLocalFile().toStdString(), path.toStdString()) << language;
    QFile::remove(path);
  }
  EXPECT_EQ(prompts.text(), "");
}

}  // namespace
