#include "scripted_prompts.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace varnelle::gui {

bool ScriptedPrompts::ask(QWidget*, const QString& text, const QString& title) {
    shown.push_back({Kind::Ask, text, title});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedPrompts::inform(QWidget*, const QString& text, const QString& title) {
    shown.push_back({Kind::Inform, text, title});
}

void ScriptedPrompts::error(QWidget*, const QString& text) {
    shown.push_back({Kind::Error, text, {}});
}

std::optional<QString> ScriptedPrompts::chooseFile(QWidget*, const QString& title,
                                                   const QString& filter) {
    fileDialogs.push_back({title, filter});
    if (files.empty()) return std::nullopt;
    const QString file = files.front();
    files.pop_front();
    if (file.isEmpty()) return std::nullopt;
    return file;
}

std::optional<QString> ScriptedPrompts::askText(QWidget*, const QString&, const QString&,
                                                const QString&) {
    if (typedTexts.empty()) return std::nullopt;
    QString text = typedTexts.front();
    typedTexts.pop_front();
    return text;
}

std::optional<QString> ScriptedPrompts::chooseSaveFile(QWidget* parent, const QString& title,
                                                       const QString& filter,
                                                       QString* selectedFilter,
                                                       const QString& suggested) {
    auto file = chooseFile(parent, title, filter);
    fileDialogs.back().suggested = suggested;
    if (!file || !selectedFilter) return file;
    for (const QString& entry : filter.split(QStringLiteral(";;"))) {
        const qsizetype open = entry.indexOf(u'('), close = entry.lastIndexOf(u')');
        if (open < 0 || close < open) continue;
        for (const QString& pattern : entry.mid(open + 1, close - open - 1).split(u' ')) {
            if (QDir::match(pattern, QFileInfo(*file).fileName())) {
                *selectedFilter = entry;
                return file;
            }
        }
    }
    return file;
}

std::optional<ExportContent> ScriptedPrompts::chooseExportContent(QWidget*,
                                                                  const ExportContent& start,
                                                                  const ExportCounter& count) {
    std::optional<ExportContent> choice = start;
    if (!exportChoices.empty()) {
        choice = exportChoices.front();
        exportChoices.pop_front();
    }
    if (choice) exportCounts.push_back(count(*choice));
    return choice;
}

QStringList ScriptedPrompts::texts() const {
    QStringList out;
    for (const auto& s : shown) out << s.text;
    return out;
}

}  // namespace varnelle::gui
