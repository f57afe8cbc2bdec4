#include "app/command_line.h"

#include <cstring>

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
  const std::pair<QString, std::function<void(Value)>> switches[] = {
      {"-p=", text(line.pipeName)},
      {"-SplashType=", number(line.splashType)},
      {"-dicomDir=", text(line.dicomDirectory)},
      {"-dicomSeriesID=", text(line.dicomSeriesId)},
      // Any one character parts this switch from its value.
      {"-mode", [&](Value value) { line.mode = value.mid(1); }},
      {"-importWendelholmJawType",
       [&](Value value) { line.readerJawType = value.mid(1) == "UpperJaw" ? 0 : 1; }},
      {"-useGeometricImplantToJawFilter", flag(line.geometricImplantToJawFilter)},
      {"-version", flag(line.showVersion)},
      {"-SkipVolumeView", flag(line.skipVolumeView)},
      {"-language=", text(line.language)},
      {"-daemon", flag(line.daemon)},
      {"-caseImage=", caseBy(findVolumeFile)},
      {"-openCase=", caseBy(findCaseFile)},
      {"-openMode=", number(line.openMode)},
      {"-iOS=", [&](Value value) { line.iosCaseFile = findCaseFile(value); }},
      {"-Console", flag(line.console)},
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
    for (const auto& [prefix, take] : switches) {
      if (argument.startsWith(prefix, Qt::CaseInsensitive)) take(argument.mid(prefix.size()));
    }
  }
  for (const QString& argument : arguments) {
    for (const auto& [prefix, field] :
         {std::pair{"-userID=", &line.userId}, std::pair{"-format=", &line.format}}) {
      if (argument.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
        *field = argument.mid(static_cast<int>(std::strlen(prefix)));
    }
  }
  return line;
}

Edition CommandLine::edition() const {
  constexpr int kCodeBySplashType[] = {4, 1, 2, 3, 5, 6, 7, 8, 9, 4, 10};
  const bool known = splashType >= 0 && splashType < std::ssize(kCodeBySplashType);
  return known ? Edition(kCodeBySplashType[splashType]) : Edition();
}
