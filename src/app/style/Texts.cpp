#include "app/style/Texts.h"

namespace spanwell {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString localizedText(std::string_view key) { return fromUtf8(localized(key)); }

QString localizedText(std::string_view key, std::initializer_list<LocalizedArg> args) {
    return fromUtf8(localizedFormat(key, args));
}

QString escapeMnemonic(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    return escaped;
}

QString controlText(std::string_view key) { return escapeMnemonic(localizedText(key)); }

QString mnemonicText(std::string_view key) {
    const QString text = controlText(key);
    return text.isEmpty() ? text : QLatin1Char('&') + text;
}

}  // namespace spanwell
