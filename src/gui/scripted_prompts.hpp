#pragma once

#include <QString>
#include <deque>
#include <vector>

#include "prompts.hpp"

namespace varnelle::gui {

// A Prompts that answers from a script and records what was shown; GUI tests drive the
// windows through it.
class ScriptedPrompts final : public Prompts {
  public:
    enum class Kind { Ask, Inform, Error };
    struct Shown {
        Kind kind;
        QString text;
        QString title;
    };
    struct FileDialog {
        QString title;
        QString filter;
        QString suggested;  // the file a save dialog offered
    };

    std::vector<Shown> shown;
    std::vector<FileDialog> fileDialogs;
    std::deque<bool> answers;        // for ask(); none left means Cancel
    std::deque<QString> files;       // for chooseFile(); an empty entry or none left means cancel
    std::deque<QString> typedTexts;  // for askText(); none left means cancel
    // For chooseExportContent(): an entry is the choice made (none: cancel); none left takes
    // what the dialog offered. `exportCounts` records the count of each choice made.
    std::deque<std::optional<ExportContent>> exportChoices;
    std::vector<std::size_t> exportCounts;

    bool ask(QWidget* parent, const QString& text, const QString& title) override;
    void inform(QWidget* parent, const QString& text, const QString& title = {}) override;
    void error(QWidget* parent, const QString& text) override;
    std::optional<QString> chooseFile(QWidget* parent, const QString& title,
                                      const QString& filter) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text) override;
    // Answers from `files` too; the filter chosen is the first whose patterns match the
    // file's name.
    std::optional<QString> chooseSaveFile(QWidget* parent, const QString& title,
                                          const QString& filter, QString* selectedFilter = nullptr,
                                          const QString& suggested = {}) override;
    std::optional<ExportContent> chooseExportContent(QWidget* parent, const ExportContent& start,
                                                     const ExportCounter& count) override;

    // The texts shown so far, in order.
    [[nodiscard]] QStringList texts() const;
};

}  // namespace varnelle::gui
