/*
 * Converts card names between the card's Shift_JIS bytes and the windows' text. Where the codec is
 * missing or fails, names are read byte for character, and typed text is written as its own bytes.
 */
#include "widgets/CardNames.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

#include "card/CardOperations.h"

namespace vantrel::gui {

QString CardNameText(std::string_view name) {
  const std::string shown = ShownName(name);
  QStringDecoder decoder("Shift_JIS");
  if (decoder.isValid()) {
    QString text = decoder.decode(QByteArrayView(shown.data(), static_cast<qsizetype>(shown.size())));
    // A decoder error, from bytes that are not valid Shift_JIS, drops the decoded text for the
    // Latin-1 reading below.
    if (!decoder.hasError()) return text;
  }
  // A name that is not Shift_JIS still shows, byte for character.
  return QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size()));
}

std::string CardNameBytes(const QString& text) {
  QStringEncoder encoder("Shift_JIS");
  if (encoder.isValid()) {
    const QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError()) return bytes.toStdString();
  }
  // Without the codec, or when the encoder reports an error, the card gets the text's UTF-8 bytes.
  return text.toStdString();
}

}  // namespace vantrel::gui
