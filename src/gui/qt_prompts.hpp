#pragma once

#include "prompts.hpp"

namespace varnelle::gui {

// Message boxes and the file dialog of the platform.
class QtPrompts final : public Prompts {
  public:
    bool ask(QWidget* parent, const QString& text, const QString& title) override;
    void inform(QWidget* parent, const QString& text, const QString& title = {}) override;
    void error(QWidget* parent, const QString& text) override;
    std::optional<QString> chooseFile(QWidget* parent, const QString& title,
                                      const QString& filter) override;
    std::optional<QString> askText(QWidget* parent, const QString& title, const QString& label,
                                   const QString& text) override;
    std::optional<QString> chooseSaveFile(QWidget* parent, const QString& title,
                                          const QString& filter, QString* selectedFilter = nullptr,
                                          const QString& suggested = {}) override;
    std::optional<ExportContent> chooseExportContent(QWidget* parent, const ExportContent& start,
                                                     const ExportCounter& count) override;
};

}  // namespace varnelle::gui
