/*
 * Maps each searchable screen to its prompt key and keeps one line edit in step with the store's
 * search text. What the user types reaches the store through textEdited, while refresh copies the
 * store's text in with signals blocked, so neither direction echoes back into the other.
 */
#include "app/ToolbarSearchField.h"

#include <QAction>
#include <QEvent>
#include <QSignalBlocker>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/style/Typography.h"

namespace spanwell {

std::optional<std::string> searchPrompt(Screen screen) {
    switch (screen) {
        case Screen::largeFiles: return "Search files";
        case Screen::duplicates: return "Search duplicates";
        case Screen::temporary: return "Search caches";
        case Screen::apps: return "Search apps";
        case Screen::snapshots: return "Search snapshots";
        // Any screen not listed ends up here, and refresh turns that into a hidden field.
        default: return std::nullopt;
    }
}

ToolbarSearchField::ToolbarSearchField(StoreBridge& bridge, QWidget* parent)
    : QLineEdit(parent), bridge_(bridge), icon_(new QAction(this)) {
    setFont(textFont(TextStyle::body));
    setClearButtonEnabled(true);
    setFixedWidth(220);
    addAction(icon_, QLineEdit::LeadingPosition);
    updateIcon();
    // Typing and the clear button edit the text; setting it from the store does not.
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { bridge_.store().searchText.set(text.toStdString()); });
}

void ToolbarSearchField::refresh(Screen screen) {
    const std::optional<std::string> prompt = searchPrompt(screen);
    setVisible(prompt.has_value());
    if (!prompt) return;
    setPlaceholderText(localizedText(*prompt));
    setAccessibleName(localizedText(*prompt));
    const QString text = QString::fromStdString(bridge_.store().searchText.get());
    // Compared first so that a refresh with unchanged text keeps the cursor and undo history,
    // which setText would reset.
    if (this->text() != text) {
        const QSignalBlocker blocker(this);
        setText(text);
    }
}

void ToolbarSearchField::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // The icon is tinted with the scheme's secondary text colour, so a palette change such as a
    // light/dark switch has to retint it.
    if (event->type() == QEvent::PaletteChange) updateIcon();
}

void ToolbarSearchField::updateIcon() {
    icon_->setIcon(tintedSymbolIcon("magnifyingglass", themeColors(schemeOf(*this)).textSecondary));
}

}  // namespace spanwell
