#include "app/command_line.h"

#include <algorithm>
#include <functional>

#include "app/batch.h"
#include "storage/case_paths.h"

QString getArgumentValue(const QStringList& arguments, const QString& prefix, bool* found) {
  const auto match = std::ranges::find_if(arguments, [&prefix](const QString& argument) {
    return argument.startsWith(prefix, Qt::CaseInsensitive);
  });
  if (found) *found = match != arguments.end();
  return match != arguments.end() ? match->mid(prefix.size()) : QString();
}

CommandLine CommandLine::parse(const QStringList& arguments) {
  CommandLine line;
  using Value = const QString&;
  const auto text = [](QString& member) { return [&member](Value value) { member = value; }; };
  const auto number = [](int& member) {
    return [&member](Value value) { member = value.toInt(); };
  };
  const auto flag = [](bool& member) { return [&member](Value) { member = true; }; };
  const auto caseBy = [&line](QString (*find)(Value)) {
    return [&line, find](Value value) {
      line.caseFile = find(value);
      line.namesCase = true;
    };
  };
  const struct {
    QString prefix;
    std::function<void(Value)> take;
    const char* crumb = nullptr;
  } switches[] = {
      {"-p=", text(line.pipeName), "CTarveluneApp:7a"},
      {"-SplashType=", number(line.splashType), "CTarveluneApp:7b"},
      {"-dicomDir=", text(line.dicomDirectory), "CTarveluneApp:7c"},
      {"-dicomSeriesID=", text(line.dicomSeriesId), "CTarveluneApp:7c"},
      // Any one character parts this switch from its value.
      {"-mode", [&](Value value) { line.mode = value.mid(1); }},
      {"-importWendelholmJawType",
       [&](Value value) { line.readerJawType = value.mid(1) == "UpperJaw" ? 0 : 1; }},
      {"-useGeometricImplantToJawFilter", flag(line.geometricImplantToJawFilter)},
      {"-version", flag(line.showVersion), "CTarveluneApp:7d"},
      {"-SkipVolumeView", flag(line.skipVolumeView)},
      {"-language=", text(line.language), "CTarveluneApp:7e"},
      {"-daemon", flag(line.daemon)},
      {"-caseImage=", caseBy(findVolumeFile)},
      {"-openCase=", caseBy(findCaseFile), "CTarveluneApp:7g"},
      {"-openMode=", number(line.openMode)},
      {"-iOS=", [&](Value value) { line.iosCaseFile = findCaseFile(value); }, "CTarveluneApp:7ga"},
      {"-Console", flag(line.console), "CTarveluneApp:7e"},
      {"-volcf", flag(line.volumeCompare)},
  };
  line.skipOpenGLCheck = arguments.contains("-skipOpenGLCheck");
  // Looked for before the walk, so a batch request sees it wherever it stands.
  line.shellBaseAddress = getArgumentValue(arguments, "-domain=");
  for (const QString& argument : arguments) {
    if (isBatchRequest(argument)) {
      line.batchRequest = argument;
      break;
    }
    if (!argument.isEmpty() && !argument.startsWith('-')) line.caseFile = argument;
    for (const auto& [prefix, take, crumb] : switches) {
      if (!argument.startsWith(prefix, Qt::CaseInsensitive)) continue;
      take(argument.mid(prefix.size()));
      if (crumb) line.crumbs << crumb;
    }
  }
  line.userId = getArgumentValue(arguments, "-userID=");
  line.format = getArgumentValue(arguments, "-format=");
  return line;
}

Edition CommandLine::edition() const {
  constexpr int kCodeBySplashType[] = {4, 1, 2, 3, 5, 6, 7, 8, 9, 4, 10};
  const bool known = splashType >= 0 && splashType < std::ssize(kCodeBySplashType);
  return known ? Edition(kCodeBySplashType[splashType]) : Edition();
}
