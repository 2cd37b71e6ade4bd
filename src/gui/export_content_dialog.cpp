/*
 * Lets the user choose which string tables and which row statuses go into an export, and shows
 * after every change how many rows that choice would write. The constructor builds one box per
 * table and one per status in kAllRowStatuses, each checked as in `start`. content() reads the
 * boxes back into an ExportContent, and updateCount passes that to the caller's counter to refresh
 * the label and the OK button.
 */
#include "export_content_dialog.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt_text.hpp"

namespace varnelle::gui {

ExportContentDialog::ExportContentDialog(const ExportContent& start, ExportCounter count,
                                         QWidget* parent)
    : QDialog(parent), count_(std::move(count)) {
    setObjectName(QStringLiteral("exportContentDialog"));
    setWindowTitle(QStringLiteral("导出翻译文件"));

    auto* tables = new QGroupBox(QStringLiteral("字串表"), this);
    ascii_ = new QCheckBox(QStringLiteral("ASCII 字串"), tables);
    ascii_->setObjectName(QStringLiteral("exportAscii"));
    ascii_->setChecked(start.ascii);
    unicode_ = new QCheckBox(QStringLiteral("Unicode 字串"), tables);
    unicode_->setObjectName(QStringLiteral("exportUnicode"));
    unicode_->setChecked(start.unicode);
    auto* tableLayout = new QHBoxLayout(tables);
    tableLayout->addWidget(ascii_);
    tableLayout->addWidget(unicode_);
    tableLayout->addStretch();

    auto* statuses = new QGroupBox(QStringLiteral("包含以下状态的字串"), this);
    auto* statusLayout = new QGridLayout(statuses);
    int i = 0;
    // Status boxes fill a two-column grid in kAllRowStatuses order: the i-th goes to row i / 2,
    // column i % 2. For example, the fifth (i = 4) lands at row 2, column 0.
    for (const RowStatus s : kAllRowStatuses) {
        auto* box = new QCheckBox(fromUtf8(statusName(s)), statuses);
        box->setObjectName(QStringLiteral("exportStatus_") + fromUtf8(statusKeyword(s)));
        box->setChecked(start.statuses.contains(s));
        statusLayout->addWidget(box, i / 2, i % 2);
        // Each box is kept with its status, so content() rebuilds the set from the pairs rather
        // than from labels or grid positions.
        statuses_.emplace_back(s, box);
        ++i;
    }

    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("exportCount"));
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok_->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tables);
    layout->addWidget(statuses);
    layout->addWidget(countLabel_);
    layout->addWidget(buttons);

    // Connected only once every box exists, so every table and status box recounts when toggled.
    // The call after the loop sets the label and OK for the starting choice.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::toggled, this, &ExportContentDialog::updateCount);
    updateCount();
}

ExportContent ExportContentDialog::content() const {
    ExportContent content;
    content.ascii = ascii_->isChecked();
    content.unicode = unicode_->isChecked();
    // The set is emptied first, replacing the struct's all-statuses default, so only the checked
    // boxes end up in it.
    content.statuses = {};
    for (const auto& [status, box] : statuses_)
        if (box->isChecked()) content.statuses.add(status);
    return content;
}

void ExportContentDialog::updateCount() {
    // Without a counter the count is 0, which keeps OK disabled.
    const std::size_t n = count_ ? count_(content()) : 0;
    countLabel_->setText(QStringLiteral("将导出 %1 条字串。").arg(n));
    ok_->setEnabled(n > 0);
}

}  // namespace varnelle::gui
