#pragma once

#include <QString>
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

QString fromUtf8(std::string_view text);

}  // namespace spanwell
