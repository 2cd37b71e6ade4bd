#include "scripted_ui.hpp"

#include <QStringList>

namespace varnelle::gui {

bool ScriptedUi::ask(QWidget*, const QString& text, const QString& title) {
    shown.push_back({Kind::Ask, text, title});
    if (answers.empty()) return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedUi::inform(QWidget*, const QString& text, const QString& title) {
    shown.push_back({Kind::Inform, text, title});
}

void ScriptedUi::error(QWidget*, const QString& text) { shown.push_back({Kind::Error, text, {}}); }

std::optional<QString> ScriptedUi::chooseFile(QWidget*, const QString& title, const QString& filter) {
    fileDialogs.push_back({title, filter});
    if (files.empty()) return std::nullopt;
    const QString file = files.front();
    files.pop_front();
    if (file.isEmpty()) return std::nullopt;
    return file;
}

QStringList ScriptedUi::texts() const {
    QStringList out;
    for (const auto& s : shown) out << s.text;
    return out;
}

}  // namespace varnelle::gui
