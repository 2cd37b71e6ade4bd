#include "qt_ui.hpp"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace varnelle::gui {

namespace {

QString titleOr(const QString& title) {
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

}  // namespace

bool QtUi::ask(QWidget* parent, const QString& text, const QString& title) {
    return QMessageBox::question(parent, titleOr(title), text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

void QtUi::inform(QWidget* parent, const QString& text, const QString& title) {
    QMessageBox::information(parent, titleOr(title), text);
}

void QtUi::error(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, titleOr({}), text);
}

std::optional<QString> QtUi::chooseFile(QWidget* parent, const QString& title, const QString& filter) {
    // No initial folder: the dialog starts where the platform remembers.
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), filter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

std::optional<QString> QtUi::chooseSaveFile(QWidget* parent, const QString& title,
                                            const QString& filter, QString* selectedFilter) {
    const QString path =
        QFileDialog::getSaveFileName(parent, title, QString(), filter, selectedFilter);
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace varnelle::gui
