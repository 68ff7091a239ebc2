#pragma once

#include <QLineEdit>
#include <optional>
#include <string>

#include "model/Navigation.h"

namespace spanwell {

class StoreBridge;

// The prompt of the toolbar's search field on a screen that can be searched
// (a localization key); nothing on the others, which show no field.
std::optional<std::string> searchPrompt(Screen screen);

// The one search field of the toolbar, shared by every searchable screen: it
// shows the store's search text and writes what the user types back to it,
// so the text stays when the screen changes. Setting it from the store
// writes nothing back.
class ToolbarSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit ToolbarSearchField(StoreBridge& bridge, QWidget* parent = nullptr);

    // Takes the store's text and the prompt of `screen`; hidden on a screen
    // without search.
    void refresh(Screen screen);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateIcon();

    StoreBridge& bridge_;
    QAction* icon_;
};

}  // namespace spanwell
