/*
 * Builds the confirm step: a header with title and explanation, a scrolling list of the store's
 * pending rows, and a footer with the note, Cancel and Clean Now. The title, explanation and rows
 * are read from the store once, at construction. Afterwards only the note and Clean Now's enabled
 * state follow the bridge's cleanupWorkingChanged signal. Clean Now starts the cleanup with the
 * Trash choice fixed at construction. When the pending size is large and the setting asks for it,
 * a window-modal second confirmation opens first.
 */
#include "app/sheet/ConfirmStep.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/style/Appearance.h"
#include "app/style/Icons.h"
#include "app/bridge/StoreBridge.h"
#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/FlushCard.h"
#include "app/components/ToneLabel.h"
#include "model/Formatters.h"
#include "model/UserSettings.h"
#include "platform/Settings.h"
#include "app/sheet/CleanupSheetLook.h"
#include "app/sheet/ShortList.h"

namespace spanwell {

namespace {

// The height at which the pending list stops growing and starts to scroll.
constexpr int listMaximumHeight = 250;

// The accent dot before each row.
class AccentDot : public QWidget {
public:
    AccentDot() { setFixedSize(6, 6); }

protected:
    // The accent is read from the current scheme on every paint, so a theme change needs no
    // rebuild.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColors(schemeOf(*this)).accent);
        painter.drawEllipse(QRectF(rect()));
    }
};

// One pending row: the accent dot, the name over the detail, and the scaled size only when the row
// has bytes.
QWidget* pendingRow(const PendingSummaryRow& row, double sizeScale) {
    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(24, 10, 24, 10);
    line->setSpacing(12);
    auto* name = new ToneLabel(fromUtf8(displayText(row.name)), TextStyle::callout);
    // The name elides at its end and the detail in its middle, so the detail keeps both of its
    // ends visible.
    name->setElideMode(Qt::ElideRight);
    auto* detail = new ToneLabel(fromUtf8(displayText(row.detail)), TextStyle::caption, Tone::tertiary);
    detail->setElideMode(Qt::ElideMiddle);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(name);
    texts->addWidget(detail);
    line->addWidget(new AccentDot, 0, Qt::AlignVCenter);
    // The texts take the stretch, which pushes any size label to the right edge.
    line->addLayout(texts, 1);
    if (const std::optional<std::string> size = pendingRowSize(row.bytes, sizeScale)) {
        line->addSpacing(8);
        auto* bytes = new ToneLabel(fromUtf8(*size), TextStyle::callout);
        bytes->setFont(textFont(TextStyle::callout, QFont::DemiBold));
        bytes->setObjectName(QStringLiteral("size"));
        line->addWidget(bytes, 0, Qt::AlignVCenter);
    }
    return widget;
}

}  // namespace

ConfirmStep::ConfirmStep(const ViewContext& context, bool useTrash, QWidget* parent)
    : QWidget(parent), context_(context), useTrash_(useTrash) {
    // The title, explanation and rows are built from the store only here. Later changes to the
    // staged plan do not rebuild them.
    const OstrelStore& store = context_.bridge.store();
    const double scale = store.sizeScale();

    title_ = new ToneLabel(fromUtf8(confirmTitle(store.pendingBytes(), scale)), TextStyle::title3);
    title_->setFont(textFont(TextStyle::title3, QFont::Bold));
    title_->setElideMode(Qt::ElideRight);
    explanation_ = new ToneLabel(fromUtf8(confirmExplanation(useTrash_, stagedRemovals(store.stagedActions.get()))),
                                 TextStyle::callout, Tone::secondary);
    explanation_->setWordWrap(true);
    auto* header = new QWidget;
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(24, 22, 24, 16);
    headerColumn->setSpacing(6);
    headerColumn->addWidget(title_);
    headerColumn->addWidget(explanation_);

    // The rows scroll within 250; fewer rows shrink the list to their height.
    auto* list = new QWidget;
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    const std::vector<PendingSummaryRow>& pending = store.pendingSummary.get();
    for (size_t i = 0; i < pending.size(); ++i) {
        listColumn->addWidget(pendingRow(pending[i], scale));
        // The list's own divider follows the last row.
        if (i + 1 < pending.size()) listColumn->addWidget(new Divider);
    }
    // shortList fixes the height from the list's size hint at this moment, so every row must
    // already be added.
    rows_ = shortList(list, listMaximumHeight);

    noteIcon_ = new QLabel;
    noteText_ = new ToneLabel(QString(), TextStyle::caption, Tone::tertiary);
    cancel_ = new ActionButton(controlText("Cancel"), ActionButton::Look::bordered);
    // With autoDefault off, Cancel does not become the default button on focus, and Enter stays
    // with Clean Now.
    cancel_->setAutoDefault(false);
    cleanNow_ = new ActionButton(controlText("Clean Now"), ActionButton::Look::prominent);
    cleanNow_->setDefault(true);
    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(24, 18, 24, 18);
    footerRow->setSpacing(10);
    auto* noteRow = new QHBoxLayout;
    noteRow->setSpacing(5);
    noteRow->addWidget(noteIcon_, 0, Qt::AlignVCenter);
    noteRow->addWidget(noteText_, 0, Qt::AlignVCenter);
    footerRow->addLayout(noteRow);
    footerRow->addStretch(1);
    footerRow->addSpacing(8);
    footerRow->addWidget(cancel_);
    footerRow->addWidget(cleanNow_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(new Divider);
    column->addWidget(rows_);
    column->addWidget(new Divider);
    column->addWidget(footer);

    // Cancel asks the store to close the cleanup sheet instead of hiding this widget itself.
    connect(cancel_, &QPushButton::clicked, this, [this] { context_.bridge.store().closeCleanupSheet(); });
    connect(cleanNow_, &QPushButton::clicked, this, &ConfirmStep::cleanNow);
    // The note and Clean Now track whether an earlier cleanup is still working. The refresh below
    // sets them before the step is first shown.
    connect(&context_.bridge, &StoreBridge::cleanupWorkingChanged, this, &ConfirmStep::refreshNote);
    refreshNote();
}

void ConfirmStep::refreshNote() {
    // A closed sheet's cleaner may still be at work: this one waits for it.
    const OstrelStore& store = context_.bridge.store();
    const bool working = store.isCleanupWorking();
    const ConfirmNote note = confirmNote(useTrash_, working, stagedRemovals(store.stagedActions.get()));
    const ColorScheme scheme = schemeOf(*this);
    // A tinted note colours the icon and the text alike. An untinted note draws the icon in the
    // tertiary text colour and clears the label's tint, so the label keeps its own tone.
    const QColor noteColor = note.tint ? namedColor(*note.tint, scheme) : themeColors(scheme).textTertiary;
    noteIcon_->setPixmap(tintedSymbol(note.symbol, 13, noteColor, devicePixelRatioF()));
    noteText_->setText(fromUtf8(note.text));
    noteText_->setTint(note.tint ? std::optional<QColor>(noteColor) : std::nullopt);
    // Clean Now stays disabled while an earlier cleanup works, in line with the note that says so.
    cleanNow_->setEnabled(!working);
}

void ConfirmStep::cleanNow() {
    OstrelStore& store = context_.bridge.store();
    // The setting is read at click time, so a change made while the step is open applies.
    const bool confirmLarge = context_.settings.get(setting::confirmLarge);
    // On this path the cleanup is not started here. askAgain starts it later, and only if Remove
    // is chosen.
    if (needsSecondConfirmation(store.pendingBytes(), confirmLarge)) {
        askAgain();
        return;
    }
    store.startCleanup(useTrash_);
}

void ConfirmStep::askAgain() {
    // A click while the box is already open does nothing, so at most one second confirmation
    // exists.
    if (askingAgain_) return;
    const int64_t pending = context_.bridge.store().pendingBytes();
    askingAgain_ = new QMessageBox(this);
    askingAgain_->setWindowModality(Qt::WindowModal);
    askingAgain_->setIcon(QMessageBox::Warning);
    askingAgain_->setWindowTitle(localizedText("Clean Up"));
    askingAgain_->setText(fromUtf8(secondConfirmationTitle(pending)));
    askingAgain_->setInformativeText(localizedText(
        "This is over 5 GB. Turn off \u201CAsk before removing more than 5 GB\u201D in Settings to skip this step."));
    QPushButton* remove = askingAgain_->addButton(controlText("Remove"), QMessageBox::DestructiveRole);
    QPushButton* cancel = askingAgain_->addButton(controlText("Cancel"), QMessageBox::RejectRole);
    // Cancel is both the default and the escape button, so neither Enter nor Escape removes
    // anything.
    askingAgain_->setDefaultButton(cancel);
    askingAgain_->setEscapeButton(cancel);
    // Opened, never run in a loop of its own: the answer comes back as a signal.
    connect(askingAgain_, &QMessageBox::finished, this, [this, dialog = askingAgain_, remove] {
        const bool removing = dialog->clickedButton() == remove;
        // The box is deleted later, not at once, because the handler runs from the box's own
        // finished signal.
        dialog->deleteLater();
        if (askingAgain_ == dialog) askingAgain_ = nullptr;
        // Starts with the same useTrash_ as the direct path in cleanNow.
        if (removing) context_.bridge.store().startCleanup(useTrash_);
    });
    // open() returns at once. Being window-modal, the box blocks only the window it belongs to.
    askingAgain_->open();
}

}  // namespace spanwell
