#pragma once

#include <QWidget>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "formlayout/fit_checks.hpp"
#include "formlayout/text_extent.hpp"
#include "tables/control_edit.hpp"

class QCheckBox;
class QLabel;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QScrollArea;

namespace varnelle {
class Program;
}

namespace varnelle::gui {

class FormCanvas;
class Prompts;
class TableHistory;
class WorkbenchProject;
struct FormPicture;

// The form view: every form the deep scan read, drawn as the patched program will show it
// (the translations in the target font, or the original texts), with the texts that do not
// fit their controls outlined in red. The translator chooses a control to see its rows, moves
// and resizes controls with the mouse or by numbers, and lets the texts that do not fit widen
// their controls ("适应文字"). Every change is one step of the tables' history.
class FormViewWindow : public QWidget {
    Q_OBJECT
  public:
    // `editable`: whether the tables may be changed now (no patch run or scan under way).
    FormViewWindow(WorkbenchProject& project, TableHistory& history, Prompts& prompts,
                   std::function<bool()> editable, QWidget* parent = nullptr);
    ~FormViewWindow() override;

    // Reads the forms again and redraws: after a change of the tables or another open.
    void refresh();
    // Shows the form and control ASCII row `row` belongs to.
    void showAsciiRow(std::size_t row);

    // The form shown (index among the program's forms), none when none can be.
    [[nodiscard]] std::optional<std::size_t> currentForm() const { return form_; }
    [[nodiscard]] FormCanvas* canvas() const { return canvas_; }
    // Sets one stored bounds field of a control of the current form (twips): one undo step.
    bool setBound(std::size_t control, BoundsField field, std::int64_t value);
    // Widens the controls whose texts do not fit: the chosen one, or all of the form.
    void fitText(bool wholeForm);

  signals:
    // The translator chose a control (or the form) with a text: its first ASCII row.
    void asciiRowChosen(std::size_t row);

  private:
    void showForm(std::optional<std::size_t> form);
    void fillFormList();
    void redraw();
    void showChosen();
    void applyBounds(std::size_t control, QRect from, QRect to);
    bool setBounds(std::size_t control,
                   const std::vector<std::pair<BoundsField, std::int64_t>>& values,
                   const QString& label);
    [[nodiscard]] FormPicture pictureOf(const formlayout::FormReport& report) const;
    [[nodiscard]] std::optional<std::size_t> firstRowOf(std::optional<std::size_t> control) const;

    WorkbenchProject& project_;
    TableHistory& history_;
    Prompts& prompts_;
    std::function<bool()> editable_;
    formlayout::SystemFontExtents extents_;

    // The program the layouts were read from, its forms as stored and as the tables make them.
    std::shared_ptr<const Program> program_;
    std::vector<formlayout::FormLayout> originals_;
    std::vector<formlayout::FormReport> reports_;
    // Where each ASCII row of a form is shown: form, and control (none: the form itself).
    std::map<std::size_t, std::pair<std::size_t, std::optional<std::size_t>>> rowPlaces_;
    std::optional<std::size_t> form_;
    bool refreshing_ = false;

    QTreeWidget* formList_;
    QScrollArea* scroll_;
    FormCanvas* canvas_;
    QCheckBox* showOriginal_;
    QToolButton* fitButton_;
    QLabel* chosenLabel_;
    QSpinBox* left_;
    QSpinBox* top_;
    QSpinBox* width_;
    QSpinBox* height_;
    QLabel* info_;
};

}  // namespace varnelle::gui
