#include "app/components/FlushCard.h"

#include <QChildEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/components/CardChrome.h"

namespace spanwell {

namespace {

// Paints, over the card's children, what lies outside the rounded outline in
// the colour behind the card, then the border: the children look cut at the
// corners with smooth edges (a widget mask could only cut them jagged).
class CornerMask final : public QWidget {
public:
    explicit CornerMask(QWidget* card) : QWidget(card) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        auto style = cardChromeStyle(schemeOf(*this));
        QPainterPath outside;
        outside.addRect(rect());
        outside = outside.subtracted(cardPath(rect(), style.radius));
        QWidget* behind = parentWidget()->parentWidget();
        painter.fillPath(outside, (behind ? behind : parentWidget())->palette().color(QPalette::Window));
        paintCardBorder(painter, rect(), style);
    }
};

}  // namespace

FlushCard::FlushCard(QWidget* parent) : QWidget(parent) {
    layout_ = new QVBoxLayout(this);
    corners_ = new CornerMask(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void FlushCard::addWidget(QWidget* child, int stretch) { layout_->addWidget(child, stretch); }

void FlushCard::addDivider() { layout_->addWidget(new Divider(this)); }

void FlushCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCardFill(painter, rect(), cardChromeStyle(schemeOf(*this)));
}

void FlushCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    corners_->setGeometry(rect());
    corners_->raise();
}

bool FlushCard::event(QEvent* event) {
    // A child added later must still lie under the corner mask.
    if (event->type() == QEvent::ChildAdded && corners_) corners_->raise();
    return QWidget::event(event);
}

Divider::Divider(QWidget* parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeColors(schemeOf(*this)).separator);
}

}  // namespace spanwell
