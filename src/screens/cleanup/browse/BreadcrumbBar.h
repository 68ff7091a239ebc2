#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "screens/cleanup/browse/BrowseLook.h"

class QAbstractButton;
class QHBoxLayout;

namespace spanwell {

class ToneLabel;

// The bar above the browse table: a link per folder from the tree's root down
// to the selection (the selection in semibold), chevrons between them, then
// the scan's file count and the inspector's switch. When the crumbs do not
// fit, the root, an ellipsis and the nearest crumbs are shown; only the
// crumbs shown are made, so a path thousands of folders deep stays cheap.
class BreadcrumbBar : public QWidget {
    Q_OBJECT
public:
    explicit BreadcrumbBar(QWidget* parent = nullptr);

    void setCrumbs(std::vector<Crumb> crumbs);
    void setFilesText(const QString& text);
    void setInspectorShown(bool shown);

    // The crumbs drawn now (their indexes in the path), for tests.
    const std::vector<size_t>& shownCrumbs() const { return shown_; }
    QAbstractButton* crumbButton(size_t index) const;
    QAbstractButton* inspectorButton() const { return inspector_; }
    QString filesText() const;

    QSize minimumSizeHint() const override;

signals:
    void crumbPressed(const std::string& id);
    void inspectorToggled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void tintSwitch();
    double crumbsRoom() const;

    int builtForWidth_ = -1;
    std::vector<Crumb> crumbs_;
    std::vector<size_t> shown_;
    std::vector<QAbstractButton*> buttons_;  // one per shown crumb
    QWidget* trail_;
    QHBoxLayout* trailLayout_;
    ToneLabel* files_;
    QAbstractButton* inspector_;
};

}  // namespace spanwell
