#pragma once

#include <QWidget>
#include <optional>

#include "app/bridge/ViewContext.h"
#include "model/Navigation.h"

class QListWidget;
class QListWidgetItem;

namespace spanwell {

class ActionButton;
class StatusDot;
class ToneLabel;

// The navigation column: the nine screens in their four groups, each row with
// its symbol and badge, the selection bound to the store's screen; under the
// list the scan status and the way to the settings (the shared Settings command).
class SidebarView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(const ViewContext& context, QWidget* parent = nullptr);

    // Rows, badges, selection and footer from the store.
    void refresh();

    QListWidget* list() const { return list_; }
    QListWidgetItem* rowOf(Screen screen) const;
    std::optional<Screen> selectedScreen() const;
    QString badgeOf(Screen screen) const;
    ToneLabel* statusLabel() const { return status_; }
    StatusDot* statusDot() const { return dot_; }
    ActionButton* settingsButton() const { return settings_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void choose(QListWidgetItem* item);

    const ViewContext& context_;
    QListWidget* list_;
    StatusDot* dot_;
    ToneLabel* status_;
    ActionButton* settings_;
};

}  // namespace spanwell
