/*
 * Searches the translation memory as the user types and fills a read-only, three-column table with
 * the source, target and program of each unit found. Every text change clears the table and reruns
 * the lookup, capped at kMostShown units. search sets the field from outside and shows the
 * results.
 */
#include "concordance_dialog.hpp"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "memory/translation_memory.hpp"
#include "qt_text.hpp"

namespace varnelle::gui {

namespace {
// The most units asked of concordance per search. Reaching this count is reported as more found
// than shown.
constexpr std::size_t kMostShown = 500;
}

ConcordanceDialog::ConcordanceDialog(memory::TranslationMemory& memory, QWidget* parent)
    : QDialog(parent), memory_(memory) {
    setObjectName(QStringLiteral("concordanceDialog"));
    setWindowTitle(QStringLiteral("语料检索"));
    auto* layout = new QVBoxLayout(this);
    searchEdit_ = new QLineEdit(this);
    searchEdit_->setObjectName(QStringLiteral("concordanceSearch"));
    searchEdit_->setPlaceholderText(QStringLiteral("在记忆库的原文和译文中查找词语"));
    searchEdit_->setClearButtonEnabled(true);
    layout->addWidget(searchEdit_);
    results_ = new QTableWidget(0, 3, this);
    results_->setObjectName(QStringLiteral("concordanceResults"));
    results_->setHorizontalHeaderLabels(
        {QStringLiteral("原文"), QStringLiteral("译文"), QStringLiteral("程序")});
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setWordWrap(true);
    results_->verticalHeader()->hide();
    results_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    results_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    results_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    layout->addWidget(results_, 1);
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("concordanceCount"));
    layout->addWidget(countLabel_);
    connect(searchEdit_, &QLineEdit::textChanged, this, &ConcordanceDialog::showResults);
    resize(640, 420);
}

void ConcordanceDialog::search(const QString& text) {
    searchEdit_->setText(text);
    showResults();
}

void ConcordanceDialog::showResults() {
    // Surrounding spaces are dropped, and a blank field clears the table and count without
    // querying the memory.
    const QString text = searchEdit_->text().trimmed();
    results_->setRowCount(0);
    if (text.isEmpty()) {
        countLabel_->clear();
        return;
    }
    // toStdString gives UTF-8, which matches the fromUtf8 used on the results.
    const auto found = memory_.concordance(text.toStdString(), kMostShown);
    // On a failed lookup the table stays empty and the count label shows the error's description
    // instead.
    if (!found) {
        countLabel_->setText(fromUtf8(found.error().describe()));
        return;
    }
    results_->setRowCount(static_cast<int>(found->size()));
    for (int r = 0; r < static_cast<int>(found->size()); ++r) {
        const auto& u = (*found)[static_cast<std::size_t>(r)];
        const QString cells[] = {fromUtf8(u.source), fromUtf8(u.target), fromUtf8(u.program)};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            results_->setItem(r, c, item);
        }
    }
    // Exactly kMostShown results counts as "more than", since the cap hides whether further units
    // exist.
    countLabel_->setText(found->size() >= kMostShown
                             ? QStringLiteral("找到 %1 条以上，只列出最近的 %1 条").arg(kMostShown)
                             : QStringLiteral("找到 %1 条").arg(found->size()));
}

}  // namespace varnelle::gui
