/*
 * Turns the argument list into a `CommandLine` by walking it once against a table of prefixes,
 * each with an action that writes to a field. A batch request ends that walk, while
 * `getArgumentValue` searches the whole list for "-domain=", "-userID=" and "-format=". The first
 * match counts in such a search, whereas a later switch in the walk overwrites an earlier one. The
 * splash number read here is turned into an edition only when `edition` is called.
 */
#include "app/command_line.h"

#include <algorithm>
#include <functional>

#include "app/batch.h"
#include "storage/case_paths.h"

// The value keeps its own letter case: prefix "-userID=" on "-USERID=Ab1" gives "Ab1". A bare
// "-userID=" gives an empty value too, but with `found` true.
QString getArgumentValue(const QStringList& arguments, const QString& prefix, bool* found) {
  const auto match = std::ranges::find_if(arguments, [&prefix](const QString& argument) {
    return argument.startsWith(prefix, Qt::CaseInsensitive);
  });
  if (found) *found = match != arguments.end();
  return match != arguments.end() ? match->mid(prefix.size()) : QString();
}

namespace {

/// Switches read apart from the walk of `CommandLine::parse`, and the toolkit's own, which the
/// program passes on to it.
bool isReadElsewhere(const QString& argument) {
  // A match here only keeps the argument out of `unknownSwitches`; the table is still tried on it.
  // As these are beginnings, "-style=fusion" and "-stylesheet" both pass through "-style".
  static const QStringList kPrefixes = {
      "-skipOpenGLCheck", "-domain=", "-userID=",  "-format=", "-platform",
      "-plugin",          "-qwindow", "-reverse",  "-session", "-style",
      "-widgetcount",     "-display", "-geometry", "-name",    "-title",
      "-visual",          "-nograb",  "-dograb",   "-sync",    "-qmljsdebugger"};
  return std::ranges::any_of(kPrefixes, [&](const QString& prefix) {
    return argument.startsWith(prefix, Qt::CaseInsensitive);
  });
}

}  // namespace

CommandLine CommandLine::parse(const QStringList& arguments) {
  CommandLine line;
  using Value = const QString&;
  // These helpers build the table's actions. `member` is a reference, so the returned lambda is
  // bound to the field of `line` itself and stays valid after the helper has returned, for as long
  // as `line` lives.
  const auto text = [](QString& member) { return [&member](Value value) { member = value; }; };
  const auto number = [](int& member) {
    // `toInt` gives 0 for text that is no number, so "-openMode=" and "-openMode=x" both set 0,
    // viewing only, and not the default of 1.
    return [&member](Value value) { member = value.toInt(); };
  };
  const auto flag = [](bool& member) { return [&member](Value) { member = true; }; };
  const auto caseBy = [&line](const char* prefix, QString (*find)(Value)) {
    return [&line, prefix, find](Value value) {
      // The result is stored even if it is empty, so a case file named earlier is replaced.
      // `namesCase` and `caseNamedBy` then let the caller tell a case that was not found from none
      // asked for. `caseNamedBy` takes the table's spelling of the prefix, whatever letter case
      // was typed.
      line.caseFile = find(value);
      line.namesCase = true;
      line.caseNamedBy = prefix + value;
    };
  };
  // One row a switch: its beginning, the action that gets the rest of the argument, and the crumb,
  // which stays null for a switch that leaves none.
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
      {"-caseImage=", caseBy("-caseImage=", findVolumeFile)},
      {"-openCase=", caseBy("-openCase=", [](Value id) { return findCaseFile(id); }),
       "CTarveluneApp:7g"},
      {"-openMode=", number(line.openMode)},
      {"-iOS=",
       [&](Value value) {
         QString ambiguity;
         // This goes to a field of its own, so "-iOS=" does not disturb the case named by
         // "-openCase=" or a bare file.
         line.iosCaseFile = findCaseFile(value, &ambiguity);
         if (!ambiguity.isEmpty()) line.refusals << "-iOS=" + value + " is ignored: " + ambiguity;
       },
       "CTarveluneApp:7ga"},
      {"-Console", flag(line.console), "CTarveluneApp:7e"},
      {"-volcf", flag(line.volumeCompare)},
  };
  line.skipOpenGLCheck = arguments.contains("-skipOpenGLCheck");
  // Looked for before the walk, so a batch request sees it wherever it stands.
  line.shellBaseAddress = getArgumentValue(arguments, "-domain=");
  for (const QString& argument : arguments) {
    // Tested before anything else, so the request is taken neither for a case file nor for an
    // unknown switch. Switches that stood before it have already taken effect.
    if (isBatchRequest(argument)) {
      line.batchRequest = argument;
      break;
    }
    // Among several bare arguments the last one wins. An empty argument names no file, and as it
    // has no dash it is not reported as unknown either.
    if (!argument.isEmpty() && !argument.startsWith('-')) line.caseFile = argument;
    bool known = !argument.startsWith('-') || isReadElsewhere(argument);
    for (const auto& [prefix, take, crumb] : switches) {
      // The loop goes on after a match, so a new prefix that is the beginning of another would
      // make both rows act on one argument.
      if (!argument.startsWith(prefix, Qt::CaseInsensitive)) continue;
      take(argument.mid(prefix.size()));
      if (crumb) line.crumbs << crumb;
      known = true;
    }
    if (!known) line.unknownSwitches << argument;
  }
  line.userId = getArgumentValue(arguments, "-userID=");
  line.format = getArgumentValue(arguments, "-format=");
  return line;
}

bool asksForHelp(const QStringList& arguments) {
  // Unlike the switches, these are compared whole and in exact letter case: "-H" or "-helpme" does
  // not ask for help. Any position in the list counts.
  return std::ranges::any_of(arguments, [](const QString& argument) {
    return argument == "--help" || argument == "-help" || argument == "-h" || argument == "-?";
  });
}

// The text is kept by hand, apart from the table in `parse`: a switch added or renamed there has
// to be entered here as well.
QString commandLineHelp() {
  return QStringLiteral(
      "Usage: tarvelune [CASE_FILE] [SWITCH...]\n"
      "       tarvelune BATCH_REQUEST [-userID=ID] [-format=FORMAT]\n"
      "\n"
      "Plans dental implants and their drilling template. The local shell, tarvelune-shell,\n"
      "starts it; switches are matched by their beginning, in any letter case.\n"
      "\n"
      "Opening\n"
      "  CASE_FILE                  open this case file (-vol.oxa or -geo.oxa)\n"
      "  -openCase=ID               open the case of this id (its folder's name) in the store\n"
      "  -caseImage=FOLDER          open the volume file in this case folder\n"
      "  -iOS=ID                    the case of this id that an intraoral scan belongs to\n"
      "  -dicomDir=FOLDER           begin a new case from the DICOM series in this folder\n"
      "  -dicomSeriesID=UID         the series to take from that folder\n"
      "  -openMode=N                0 opens the case for viewing only, 1 (the default) to edit\n"
      "  -volcf                     begin a volume comparison with its surfaces' import\n"
      "\n"
      "The window\n"
      "  -language=CODE             the language of the window (de, en, ...)\n"
      "  -SplashType=N              the edition whose look the window takes\n"
      "  -SkipVolumeView            leave the 3-D volume view out\n"
      "  -skipOpenGLCheck           start without checking the graphics driver\n"
      "  -Console                   open the debug console and show the libraries' warnings\n"
      "  -version                   show the About box on start\n"
      "\n"
      "With the shell and partners\n"
      "  -p=NAME                    the shell's pipe\n"
      "  -domain=URL                the shell's web service\n"
      "  -daemon                    serve the shell's pictures of a case, without a window\n"
      "  -mode=Prentix|wendelholm   a partner's start\n"
      "  -importWendelholmJawType=UpperJaw|LowerJaw   the jaw of a CT vendor's export\n"
      "  -useGeometricImplantToJawFilter              match its implants to the jaw by geometry\n"
      "\n"
      "Batch requests, answered on standard output without a display or a shell\n"
      "  -listImplants=CASE         the case's implants\n"
      "  -caseInformation=CASE      the case's patient, versions and state\n"
      "  -caseCompare=CASE,...      how the cases' plannings differ\n"
      "  -caseComparePair=A,B       how two cases' plannings differ\n"
      "  -getPotilaanNimi=CASE      the patient's name\n"
      "  -getPersonalIdentification=CASE   the patient's identification\n"
      "  -writeAsVolCF=CASE         write the case's volume for the volume comparison\n"
      "  -exportStentSTL=CASE       write the template as STL for the printer (each jaw's to a\n"
      "                             file of its own: a path a line)\n"
      "  -exportPlanningSTL=CASE    write the planning's meshes as STL\n"
      "  -exportPlanningCAD=CASE    write the planning for CAD (-format=3dm or stl)\n"
      "CASE is a case folder, a file in it, or the name of a folder in the case store.\n"
      "\n"
      "  --help, -h                 show this text\n");
}

Edition CommandLine::edition() const {
  // The index is the splash type and the value the edition code: types 0 and 9 both give code 4,
  // type 3 gives code 3 and type 10 gives code 10. A type outside 0 to 10, such as -1 or 11, gives
  // a default `Edition`.
  constexpr int kCodeBySplashType[] = {4, 1, 2, 3, 5, 6, 7, 8, 9, 4, 10};
  const bool known = splashType >= 0 && splashType < std::ssize(kCodeBySplashType);
  return known ? Edition(kCodeBySplashType[splashType]) : Edition();
}
