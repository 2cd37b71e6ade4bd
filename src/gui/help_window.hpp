#pragma once

#include <QWidget>

class QTextBrowser;

namespace varnelle::gui {

// The shipped HTML help in a window of the workbench's own, for systems where no browser
// or help viewer takes the pages.
class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the page `path` (an HTML file of the help) and brings the window up.
    void showPage(const QString& path);
    [[nodiscard]] QTextBrowser* browser() const { return browser_; }

  private:
    QTextBrowser* browser_;
};

}  // namespace varnelle::gui
