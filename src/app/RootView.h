#pragma once

#include <QWidget>

#include "app/bridge/ViewContext.h"

class QSplitter;

namespace spanwell {

class CleanupSheetHost;
class DetailView;
class ScreenTable;
class SidebarView;

// The main window's content: the sidebar beside the detail column; the
// cleanup sheet while the store has a cleanup phase; and the one desktop
// notification after a cleanup, posted when the store tells that a cleanup
// from the sheet or an automatic one has returned.
class RootView : public QWidget {
    Q_OBJECT
public:
    RootView(const ViewContext& context, const ScreenTable& screens, QWidget* parent = nullptr);

    SidebarView* sidebar() const { return sidebar_; }
    DetailView* detail() const { return detail_; }
    QSplitter* splitter() const { return splitter_; }
    // Made when the first cleanup phase arrives; null before.
    CleanupSheetHost* sheet() const { return sheet_; }

private:
    void presentCleanupSheet();
    void notifyCleanupFinished();

    const ViewContext& context_;
    const ScreenTable& screens_;
    QSplitter* splitter_;
    SidebarView* sidebar_;
    DetailView* detail_;
    CleanupSheetHost* sheet_ = nullptr;
};

}  // namespace spanwell
