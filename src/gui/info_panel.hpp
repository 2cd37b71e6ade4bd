#pragma once

#include <QStackedWidget>
#include <cstdint>
#include <optional>

#include "edit/string_info.hpp"

class QLabel;
class QLineEdit;
class QPushButton;

namespace varnelle::gui {

class UpDown;

// The information panel under the tables, one page at a time: the current ASCII row's
// lengths and block with the lending of its spare bytes, the hint for Unicode texts, and
// the newcomer guide with its two links.
class InfoPanel : public QStackedWidget {
    Q_OBJECT
  public:
    explicit InfoPanel(QWidget* parent = nullptr);

    void showStringInfoPage();
    void showHintPage();
    void showGuidePage();
    [[nodiscard]] bool showsStringInfo() const;

    // Fills the string information page; none (no row selected) leaves it as it is. The
    // lend button stays off while `locked` (a patch run reads the rows).
    void showStringInfo(const std::optional<StringInfo>& info, bool locked);
    // Empties the figures: none of them belongs to a program opened since.
    void clearStringInfo();
    // The bytes the stepper lends.
    [[nodiscard]] std::uint32_t lendAmount() const;
    [[nodiscard]] QString lendCaption() const;
    void setLendLocked(bool locked);

  signals:
    // "修改": the current row lends lendAmount() bytes.
    void lendRequested();
    void tutorialRequested();
    void communityRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    QWidget* stringInfoPage_;
    QWidget* hintPage_;
    QWidget* guidePage_;
    QLabel* originalLength_;
    QLabel* currentLength_;
    QLabel* block_;
    QLineEdit* lendEdit_;
    UpDown* lendStepper_;
    QPushButton* lendButton_;
    QLabel* tutorialLink_;
    QLabel* communityLink_;
};

}  // namespace varnelle::gui
