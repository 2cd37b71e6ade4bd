#pragma once

#include <QDialog>
#include <filesystem>

#include "project_controller.hpp"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace varnelle::gui {

class Prompts;

// The open-target dialog. It keeps the chosen target and its texts for the whole run;
// "打开" asks for that target to be opened, in the language and with the scan chosen.
class OpenTargetDialog : public QDialog {
    Q_OBJECT
  public:
    explicit OpenTargetDialog(Prompts& prompts, QWidget* parent = nullptr);


    // The full path of the last chosen target; empty until a file is chosen.
    [[nodiscard]] const std::filesystem::path& targetPath() const { return targetPath_; }
    // Sets the chosen target as the browse step does (a path given on the command line).
    void choose(const QString& fullPath);
    // Shows the dialog on its first page, modally.
    void showOnFirstPage();
    // Opening is refused while a scan fills the tables, so two scans never mix.
    void setOpenEnabled(bool on);

    // "..." chooses a file; "打开" opens the chosen target.
    void browse();
    void openChosenTarget();

  signals:
    // "打开" with the target, the language and the scan chosen.
    void openRequested(const varnelle::gui::OpenChoice& choice);

  private:
    Prompts& prompts_;
    std::filesystem::path targetPath_;

    QStackedWidget* pageStack_;
    QWidget* page_;
    QFrame* fileFrame_;
    QLabel* captionLabel_;
    QLineEdit* pathEdit_;
    QToolButton* browseButton_;
    QLabel* fileIcon_;
    QLabel* fileNameCaption_;
    QLabel* fileNameLabel_;
    // "深度扫描（推荐）": fill the ASCII and font tables from the forms' own structure.
    // Unchecked at start; keeps its state while the program runs.
    QCheckBox* deepScanBox_;
    QComboBox* languageBox_ = nullptr;
    QFrame* noteFrame_;
    QLabel* noteLabel_;
    QPushButton* openButton_;
    QPushButton* cancelButton_;
};

// The open dialog's title and its filter in the Windows notation it is written in.
inline constexpr const char* kBrowseTitle = "选择程序位置";
inline constexpr const char* kBrowseFilter =
    "系统文件(*.EXE,*.COM,*.Dll,*.OCX,*.SYS)|*.exe;*.com;*.dll;*.OCX;*.sys|所有文件(*.*)|*.*";

}  // namespace varnelle::gui
