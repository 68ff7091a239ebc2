#include "app/components/lists/SelectionBar.h"

#include <QHBoxLayout>

#include "app/style/Texts.h"
#include "app/components/ActionButton.h"
#include "app/components/ToneLabel.h"
#include "app/components/lists/BarMaterial.h"

namespace spanwell {

namespace {
constexpr int spacing = 12;
constexpr int spacerMinimum = 8;
}  // namespace

SelectionBar::SelectionBar(QWidget* leading, std::function<void()> action, QWidget* parent)
    : QWidget(parent),
      leading_(leading),
      summary_(new ToneLabel(QString(), TextStyle::callout, Tone::secondary)),
      button_(new ActionButton(QString(), ActionButton::Look::prominent)) {
    summary_->setTextFormat(Qt::PlainText);
    // Each part keeps its own width; only the gap gives way to a longer summary.
    summary_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    leading_->setSizePolicy(QSizePolicy::Fixed, leading_->sizePolicy().verticalPolicy());
    connect(button_, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8 + 1);  // the hairline below
    row->setSpacing(spacing);
    row->addWidget(leading_, 0, Qt::AlignVCenter);
    // The layout puts one spacing between the leading view and the summary,
    // none around the spacer: the spacer holds the other side's spacing too.
    row->addSpacerItem(new QSpacerItem(spacerMinimum + spacing, 0, QSizePolicy::MinimumExpanding));
    row->addWidget(summary_, 0, Qt::AlignVCenter);
    row->addWidget(button_, 0, Qt::AlignVCenter);
}

void SelectionBar::setState(const QString& summary, const QString& actionTitle, bool isEnabled) {
    summary_->setText(summary);
    actionTitle_ = actionTitle;
    button_->setText(escapeMnemonic(actionTitle));
    button_->setEnabled(isEnabled);
    button_->updateGeometry();
}

QString SelectionBar::summary() const { return summary_->text(); }
QString SelectionBar::actionTitle() const { return actionTitle_; }

void SelectionBar::paintEvent(QPaintEvent*) { paintBarMaterial(*this, Qt::BottomEdge); }

}  // namespace spanwell
