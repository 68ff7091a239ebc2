#include "app/components/UnavailableView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/style/Icons.h"
#include "app/components/ToneLabel.h"

namespace spanwell {

namespace {
constexpr int symbolSize = 44;
}

UnavailableView::UnavailableView(std::string symbol, const QString& title, const QString& description,
                                 QWidget* parent)
    : QWidget(parent),
      symbol_(std::move(symbol)),
      icon_(new QLabel),
      title_(new ToneLabel(title, TextStyle::title2, Tone::primary)),
      description_(new ToneLabel(description, TextStyle::body, Tone::secondary)) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    QFont titleFont = title_->font();
    titleFont.setWeight(QFont::Bold);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignHCenter);
    description_->setAlignment(Qt::AlignHCenter);
    description_->setWordWrap(true);
    icon_->setAlignment(Qt::AlignHCenter);
    icon_->setFixedSize(symbolSize, symbolSize);

    column_ = new QVBoxLayout;
    column_->setSpacing(8);
    column_->addWidget(icon_, 0, Qt::AlignHCenter);
    column_->addSpacing(4);
    // Full width, centred text: a wrapped description then gets the height
    // of its lines (an aligned item would be measured at its one-line width).
    column_->addWidget(title_);
    column_->addWidget(description_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addStretch(1);
    outer->addLayout(column_);
    outer->addStretch(1);
    paintSymbol();
}

void UnavailableView::addAction(QWidget* action) {
    if (!actions_) {
        actions_ = new QHBoxLayout;
        actions_->setSpacing(8);
        column_->addSpacing(6);
        column_->addLayout(actions_);
        column_->setAlignment(actions_, Qt::AlignHCenter);
    }
    actions_->addWidget(action);
}

void UnavailableView::setDescriptionWidget(QWidget* description) {
    // Full width like the text it replaces: wrapped lines inside it are then
    // measured at the width they get (an aligned item gets its hint's width
    // and cuts them).
    // The replaced text's layout item is ours to delete; the text stays, hidden.
    delete column_->replaceWidget(description_, description);
    description_->hide();
}

QString UnavailableView::title() const { return title_->text(); }
QString UnavailableView::description() const { return description_->text(); }

void UnavailableView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) paintSymbol();
}

void UnavailableView::paintSymbol() {
    icon_->setPixmap(tintedSymbol(symbol_, symbolSize, toneColor(Tone::tertiary, palette()), devicePixelRatioF()));
}

}  // namespace spanwell
