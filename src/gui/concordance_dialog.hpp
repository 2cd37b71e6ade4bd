#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;
class QLabel;

namespace varnelle::memory {
class TranslationMemory;
}

namespace varnelle::gui {

// "语料检索": the units of the translation memory whose source or target contains a word or
// phrase (letter case ignored), the most recent first, with the program they come from.
class ConcordanceDialog : public QDialog {
    Q_OBJECT
  public:
    ConcordanceDialog(memory::TranslationMemory& memory, QWidget* parent = nullptr);

    // Looks `text` up, as typing it into the search field does.
    void search(const QString& text);

  private:
    void showResults();

    memory::TranslationMemory& memory_;
    QLineEdit* searchEdit_;
    QTableWidget* results_;
    QLabel* countLabel_;
};

}  // namespace varnelle::gui
