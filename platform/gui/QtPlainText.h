// The text of a plain-text editor as it was typed. QPlainTextEdit's own
// toPlainText() turns a no-break space (U+00A0) into a plain space; here
// only the document's paragraph and line separators become line feeds, and
// every other character stays as it is.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>

namespace qv {

inline QString PlainTextOf(const QPlainTextEdit& Edit) {
  QString text = Edit.document()->toRawText();
  for (QChar& ch : text)
    if (ch == QChar::ParagraphSeparator || ch == QChar::LineSeparator) ch = u'\n';
  return text;
}

}  // namespace qv
