#pragma once

#include <QDialog>
#include <filesystem>

#include "dict/dictionary_options.hpp"
#include "patch/patch_options.hpp"
#include "windows.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace varnelle::gui {

class Ui;

// The dictionary and replace-options dialog: two pages behind hidden tabs, chosen by
// the command that shows the dialog (0 dictionary, 1 replace options). It lives for the
// whole run, so its check boxes, radio buttons and combo boxes keep their state from one
// showing to the next.
class THH : public QDialog {
    Q_OBJECT
  public:
    explicit THH(Ui& ui, QWidget* parent = nullptr);

    void setWindows(const Windows& windows) { windows_ = windows; }
    // Selects a page, fills its file labels and shows the dialog modally.
    void showOnPage(int page);
    // Selects a page and fills its file labels, without showing the dialog.
    void preparePage(int page);

    // The folder the basic dictionary lies in; the program's own folder unless set.
    void setProgramFolder(const std::filesystem::path& folder) { programFolder_ = folder; }
    [[nodiscard]] std::filesystem::path basicDictionary() const;

    // The replace options as they stand.
    [[nodiscard]] PatchOptions patchOptions() const;
    // While a patch run is under way, the commands that change the tables, the
    // dictionaries or the project files are off.
    void setRunLocked(bool locked);

    // Handlers, named after control and event.
    void BitBtn1Click();  // 退出 (also 退出 on the replace page)
    void BitBtn2Click();  // 汉化
    void BitBtn3Click();  // 导出
    void BitBtn5Click();  // 替换

    QStackedWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;

    // Dictionary page.
    QLabel* Label15;
    QGroupBox* GroupBox2;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QGroupBox* GroupBox3;
    QRadioButton* RadioButton5;
    QRadioButton* RadioButton6;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    QPushButton* BitBtn1;
    QGroupBox* GroupBox4;
    QLabel* Label1;
    QLabel* Label3;
    QLabel* Label4;
    QCheckBox* CheckBox8;

    // Replace page.
    QLabel* Label5;
    QGroupBox* GroupBox6;
    QCheckBox* CheckBox3;
    QCheckBox* CheckBox4;
    QGroupBox* GroupBox7;
    QCheckBox* CheckBox6;
    QCheckBox* CheckBox7;
    QCheckBox* CheckBox5;
    QLabel* Label6;
    QLabel* Label8;
    QGroupBox* GroupBox8;
    QComboBox* ComboBox1;
    QLabel* Label7;
    QComboBox* ComboBox2;
    QCheckBox* CheckBox9;
    QPushButton* BitBtn5;
    QPushButton* BitBtn4;

  protected:
    Ui& ui_;
    Windows windows_;

  private:
    void buildDictionaryPage();
    void buildReplacePage();
    void fillDictionaryLabels();
    void fillReplaceLabels();
    [[nodiscard]] DictionaryScope scope() const;
    // Tells the main window's views that the translated tables changed.
    void refreshTables();

    std::filesystem::path programFolder_;
};

}  // namespace varnelle::gui
