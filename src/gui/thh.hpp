#pragma once

#include <QDialog>

#include "windows.hpp"

class QStackedWidget;

namespace varnelle::gui {

class Ui;

// The dictionary and replace-options dialog: two pages behind hidden tabs, chosen by
// the command that shows the dialog (0 dictionary, 1 replace options).
class THH : public QDialog {
    Q_OBJECT
public:
    explicit THH(Ui& ui, QWidget* parent = nullptr);

    void setWindows(const Windows& windows) { windows_ = windows; }
    // Selects a page and shows the dialog modally.
    void showOnPage(int page);

    QStackedWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;

protected:
    Ui& ui_;
    Windows windows_;
};

}  // namespace varnelle::gui
