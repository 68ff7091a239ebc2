#pragma once

#include <QDialog>
#include <functional>

#include "store/StoreStates.h"

namespace spanwell {

// The window-modal dialog that holds the cleanup sheet while the store has a
// cleanup phase. Its content is made anew for each phase. It never hides
// itself: every way a person closes it (Escape, the title bar's close button,
// a button of the content that rejects) asks for a dismissal, which the store
// carries out by clearing the phase; while the cleanup runs those ways do
// nothing, since the cleanup would go on with no sheet to stop it (its Stop
// button is the way out).
class CleanupSheetHost : public QDialog {
    Q_OBJECT
public:
    using Dismiss = std::function<void()>;
    CleanupSheetHost(Dismiss dismiss, QWidget* parent);

    // Shows `content` (taking it) for `phase`, in place of the previous content.
    void present(CleanupPhase phase, QWidget* content);
    // The phase is gone: the dialog hides and drops its content.
    void withdraw();

    std::optional<CleanupPhase> phase() const { return phase_; }
    QWidget* content() const { return content_; }

    void reject() override;

private:
    Dismiss dismiss_;
    std::optional<CleanupPhase> phase_;
    QWidget* content_ = nullptr;
};

}  // namespace spanwell
