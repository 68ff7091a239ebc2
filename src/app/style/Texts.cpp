/*
 * Turns localization keys into QStrings and prepares texts for Qt controls, where a single "&"
 * marks a keyboard mnemonic. localizedText passes through the localization hook and UTF-8
 * conversion; controlText escapes the result, and mnemonicText puts a mnemonic before its first
 * character. withMnemonics walks one menu's entries in order and keeps a set of lower-cased
 * letters already taken, so each entry avoids the letters of the entries before it.
 */
#include "app/style/Texts.h"

#include <QSet>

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
    // An empty text stays empty, so no lone "&" is shown.
    return text.isEmpty() ? text : QLatin1Char('&') + text;
}

namespace {

// Where in `text` the mnemonic goes, or -1: the first free letter by the order of preference.
qsizetype mnemonicPosition(const QString& text, const QSet<QChar>& taken) {
    // Letters are compared lower-cased, so "O" and "o" count as one mnemonic.
    const auto free = [&](qsizetype i) { return text[i].isLetter() && !taken.contains(text[i].toLower()); };
    const auto startsWord = [&](qsizetype i) { return i == 0 || !text[i - 1].isLetterOrNumber(); };
    for (qsizetype i = 0; i < text.size(); ++i)
        if (free(i) && startsWord(i) && text[i].isUpper()) return i;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (free(i) && startsWord(i)) return i;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (free(i)) return i;
    return -1;
}

}  // namespace

QStringList withMnemonics(const QStringList& entries) {
    QStringList marked;
    QSet<QChar> taken;
    for (const QString& entry : entries) {
        const qsizetype at = mnemonicPosition(entry, taken);
        if (at < 0) {
            marked << escapeMnemonic(entry);
            continue;
        }
        taken.insert(entry[at].toLower());
        // Both halves are escaped apart, so the inserted "&" stays single. Example: after "&Open"
        // took "o", "Options" finds no free word start and gets "O&ptions".
        marked << escapeMnemonic(entry.left(at)) + QLatin1Char('&') + escapeMnemonic(entry.mid(at));
    }
    return marked;
}

}  // namespace spanwell
