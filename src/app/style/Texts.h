#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <string_view>

#include "platform/Localization.h"

namespace spanwell {

// The UI's texts, through the engine's one localization hook (the English
// text is the key; this build's wording is applied there).
QString localizedText(std::string_view key);
QString localizedText(std::string_view key, std::initializer_list<LocalizedArg> args);

// A text shown by a button, action, tab or check box, where Qt would take a
// single "&" as the mark of a keyboard mnemonic: each "&" is doubled.
QString escapeMnemonic(const QString& text);
// localizedText, escaped for such a control.
QString controlText(std::string_view key);
// controlText whose first letter is the keyboard mnemonic (a menu's title: Alt and that letter open it).
QString mnemonicText(std::string_view key);
// The entries of one menu (shown texts, not yet escaped), escaped, each with
// a mnemonic of its own: the first letter no earlier entry took (case
// ignored), looked for among the capitals that start a word, then the other
// letters that start one, then any letter. An entry with no such letter
// left has none.
QStringList withMnemonics(const QStringList& entries);

QString fromUtf8(std::string_view text);

}  // namespace spanwell
