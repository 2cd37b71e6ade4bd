#pragma once

#include <QString>
#include <optional>

#include "export_content.hpp"

class QWidget;

namespace varnelle::gui {

// Every message box and file dialog of the workbench goes through this interface, so
// the windows can be driven by tests without a person at the screen.
class Prompts {
  public:
    virtual ~Prompts() = default;

    // A question answered with 是 or 否; true for 是.
    virtual bool ask(QWidget* parent, const QString& text, const QString& title) = 0;
    // A message with an OK button; the title defaults to the application's name.
    virtual void inform(QWidget* parent, const QString& text, const QString& title = {}) = 0;
    // A failure the user must know about.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // The open-file dialog; `filter` uses Qt's syntax ("Name (*.a *.b);;All (*)").
    // None when the user cancels.
    virtual std::optional<QString> chooseFile(QWidget* parent, const QString& title,
                                              const QString& filter) = 0;
    // One line of text (a translator's note); none when the user cancels.
    virtual std::optional<QString> askText(QWidget* parent, const QString& title,
                                           const QString& label, const QString& text) = 0;
    // The save-file dialog; `selectedFilter`, when given, receives the filter chosen.
    // `suggested`: the file the dialog offers first (a full path), or none.
    virtual std::optional<QString> chooseSaveFile(QWidget* parent, const QString& title,
                                                  const QString& filter,
                                                  QString* selectedFilter = nullptr,
                                                  const QString& suggested = {}) = 0;
    // The tables and statuses an export is to hold, starting from `start`; `count` says how
    // many rows a choice writes. None when the user cancels.
    virtual std::optional<ExportContent> chooseExportContent(QWidget* parent,
                                                             const ExportContent& start,
                                                             const ExportCounter& count) = 0;
};

}  // namespace varnelle::gui
