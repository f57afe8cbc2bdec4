// The document title of a printed plan, written into the PDF that the web engine made.

#include "export/report/pdf_title.h"

#include <QRegularExpression>

namespace {

// A text string of the PDF in UTF-16BE with its byte order mark, as hexadecimal: safe for any
// character and for parentheses and backslashes.
QByteArray pdfTextString(const QString& text) {
  QByteArray bytes("\xFE\xFF", 2);
  for (const QChar c : text) {
    bytes.append(static_cast<char>(c.unicode() >> 8));
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
  }
  return '<' + bytes.toHex().toUpper() + '>';
}

struct Reference {
  int number = -1, generation = 0;
  QByteArray text() const {
    return QByteArray::number(number) + ' ' + QByteArray::number(generation) + " R";
  }
};

std::optional<Reference> referenceIn(const QString& dictionary, const char* key) {
  const QRegularExpression pattern(
      QStringLiteral("/%1\\s+(\\d+)\\s+(\\d+)\\s+R").arg(QLatin1String(key)));
  const QRegularExpressionMatch match = pattern.match(dictionary);
  if (!match.hasMatch()) return std::nullopt;
  return Reference{match.captured(1).toInt(), match.captured(2).toInt()};
}

// The entries of the object's dictionary, without its brackets; none if the object is not a
// dictionary that can be read so.
std::optional<QByteArray> dictionaryEntries(const QByteArray& pdf, const Reference& object) {
  const QRegularExpression start(QStringLiteral("(^|[\\r\\n\\s])%1\\s+%2\\s+obj\\s*<<")
                                     .arg(object.number)
                                     .arg(object.generation));
  const QString text = QString::fromLatin1(pdf);
  QRegularExpressionMatch match;
  qsizetype at = -1;
  for (auto it = start.globalMatch(text); it.hasNext();) {
    match = it.next();
    at = match.capturedEnd();
  }
  if (at < 0) return std::nullopt;
  const qsizetype end = pdf.indexOf("endobj", at);
  if (end < 0) return std::nullopt;
  const qsizetype close = pdf.lastIndexOf(">>", end);
  if (close < at) return std::nullopt;
  QByteArray entries = pdf.mid(at, close - at);
  // A nested dictionary would need a real parser; the engine writes none here.
  if (entries.contains("<<") || entries.contains(">>")) return std::nullopt;
  return entries;
}

}  // namespace

std::optional<QByteArray> withPdfTitle(const QByteArray& pdf, const QString& title) {
  const qsizetype startXref = pdf.lastIndexOf("startxref");
  const qsizetype trailer = pdf.lastIndexOf("trailer", startXref);
  if (startXref < 0 || trailer < 0) return std::nullopt;
  bool isNumber = false;
  const qint64 previous =
      pdf.mid(startXref + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&isNumber);
  if (!isNumber) return std::nullopt;
  const QString dictionary = QString::fromLatin1(pdf.mid(trailer, startXref - trailer));
  const QRegularExpressionMatch size =
      QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(dictionary);
  const std::optional<Reference> root = referenceIn(dictionary, "Root");
  if (!size.hasMatch() || !root) return std::nullopt;
  int objects = size.captured(1).toInt();

  Reference info{objects, 0};
  QByteArray entries;
  if (const std::optional<Reference> existing = referenceIn(dictionary, "Info")) {
    const std::optional<QByteArray> found = dictionaryEntries(pdf, *existing);
    if (!found) return std::nullopt;
    info = *existing;
    entries = QString::fromLatin1(*found)
                  .remove(QRegularExpression(QStringLiteral("/Title\\s*(\\([^)]*\\)|<[^>]*>)")))
                  .toLatin1();
  } else {
    ++objects;
  }
  // Keep the ID of the original, which a viewer may use to recognise the file.
  const QRegularExpressionMatch id =
      QRegularExpression(QStringLiteral("/ID\\s*\\[[^\\]]*\\]")).match(dictionary);

  QByteArray out = pdf;
  if (!out.endsWith('\n')) out.append('\n');
  const qsizetype objectAt = out.size();
  out += QByteArray::number(info.number) + ' ' + QByteArray::number(info.generation) + " obj\n<<" +
         entries.trimmed() + "\n/Title " + pdfTextString(title) + ">>\nendobj\n";
  const qsizetype xrefAt = out.size();
  out += "xref\n" + QByteArray::number(info.number) + " 1\n" +
         QByteArray::number(objectAt).rightJustified(10, '0') + ' ' +
         QByteArray::number(info.generation).rightJustified(5, '0') + " n\r\n";
  out += "trailer\n<</Size " + QByteArray::number(objects) + " /Root " + root->text() + " /Info " +
         info.text() + " /Prev " + QByteArray::number(previous) +
         (id.hasMatch() ? ' ' + id.captured(0).toLatin1() : QByteArray()) + ">>\nstartxref\n" +
         QByteArray::number(xrefAt) + "\n%%EOF\n";
  return out;
}
