#include "qt_prompts.hpp"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "export_content_dialog.hpp"

namespace varnelle::gui {

namespace {

QString titleOr(const QString& title) {
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

}  // namespace

bool QtPrompts::ask(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, titleOr(title), text, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

void QtPrompts::inform(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox::information(parent, titleOr(title), text);
}

void QtPrompts::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, titleOr({}), text);
}

std::optional<QString> QtPrompts::chooseFile(QWidget* parent, const QString& title,
                                             const QString& filter) {
    // No initial folder: the dialog starts where the platform remembers.
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtPrompts::askText(QWidget* parent, const QString& title,
                                          const QString& label, const QString& text) {
    bool ok = false;
    const QString typed = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    if (!ok) return std::nullopt;
    return typed;
}

std::optional<QString> QtPrompts::chooseSaveFile(QWidget* parent, const QString& title,
                                                 const QString& filter, QString* selectedFilter,
                                                 const QString& suggested) {
    const QString path =
        QFileDialog::getSaveFileName(parent, title, suggested, filter, selectedFilter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<ExportContent> QtPrompts::chooseExportContent(QWidget* parent,
                                                            const ExportContent& start,
                                                            const ExportCounter& count) {
    ExportContentDialog dialog(start, count, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.content();
}

}  // namespace varnelle::gui
