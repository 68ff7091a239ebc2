#pragma once

#include <QWidget>
#include <optional>

#include "app/bridge/ViewContext.h"
#include "model/Navigation.h"

class QStackedLayout;

namespace spanwell {

class ActionButton;
class ScanPlaceholder;
class ScanProgressBar;
class ScreenTable;
class SegmentedControl;
class ToneLabel;
class ToolbarSearchField;

// The detail column: a header strip with the screen's title and the scan's
// subtitle, the appearance choice and the Rescan or Stop button; under it the
// scan placeholder until a result exists, then the chosen screen; and the
// slim progress bar at the bottom while a scan runs over a result. While the
// placeholder stands, the chosen screen's view is made (hidden) by the launch
// or in the turn after the window's first paint, so that the first result
// only switches to it: making a screen and drawing it do not fall in one turn
// of the event loop.
class DetailView : public QWidget {
    Q_OBJECT
public:
    DetailView(const ViewContext& context, const ScreenTable& screens, QWidget* parent = nullptr);

    void refresh();
    // Makes the chosen screen's view ahead, hidden, while the placeholder
    // stands (the launch, while the saved scan is read); nothing once a
    // result exists or a view waits.
    void prepareScreen();

    QString title() const;
    QString subtitle() const;
    bool showsPlaceholder() const;
    // The screen whose view is shown; nothing while the placeholder is.
    std::optional<Screen> shownScreen() const;
    QWidget* screenView() const { return screenView_; }
    // The screen's view made ahead while the placeholder stands; null when none waits.
    QWidget* preparedView() const { return prepared_; }
    ScanPlaceholder* placeholder() const { return placeholder_; }
    ScanProgressBar* progressBar() const { return progressBar_; }
    SegmentedControl* appearancePicker() const { return appearance_; }
    ActionButton* rescanButton() const { return rescan_; }
    ActionButton* stopButton() const { return stop_; }
    ToolbarSearchField* searchField() const { return search_; }

signals:
    // The window takes the screen's title as its own.
    void titleChanged(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* buildHeader();
    void fitScanButtons();
    void showScreen(Screen screen);

    const ViewContext& context_;
    const ScreenTable& screens_;
    ToneLabel* title_ = nullptr;
    ToneLabel* subtitle_ = nullptr;
    SegmentedControl* appearance_ = nullptr;
    ActionButton* rescan_ = nullptr;
    ActionButton* stop_ = nullptr;
    ToolbarSearchField* search_ = nullptr;
    QWidget* header_ = nullptr;
    QStackedLayout* content_;
    ScanPlaceholder* placeholder_;
    QWidget* screenView_ = nullptr;
    std::optional<Screen> shownScreen_;
    QWidget* prepared_ = nullptr;
    Screen preparedScreen_ = Screen::dashboard;
    bool painted_ = false;
    ScanProgressBar* progressBar_;
};

}  // namespace spanwell
