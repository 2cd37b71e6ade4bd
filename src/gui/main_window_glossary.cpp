// The glossary of the main window: loading a file into the program's or the user's glossary,
// and the project's glossary read for the checks and the editors.

#include <QAction>
#include <QMenu>
#include <QStatusBar>

#include "main_window.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"
#include "terminology/glossary_store.hpp"

namespace varnelle::gui {

void MainWindow::addGlossaryActions(QMenu* edit) {
    QAction* own = edit->addAction(QStringLiteral("载入程序术语表…"));
    own->setObjectName(QStringLiteral("LoadProjectGlossary"));
    own->setToolTip(
        QStringLiteral("把 TSV（术语、译文、备注）或 TBX 文件中的术语并入本程序的术语表"));
    connect(own, &QAction::triggered, this, [this] { loadGlossary(false); });
    QAction* user = edit->addAction(QStringLiteral("载入用户术语表…"));
    user->setObjectName(QStringLiteral("LoadUserGlossary"));
    user->setToolTip(QStringLiteral("把术语并入用户术语表：同一目标语言的所有程序共用"));
    connect(user, &QAction::triggered, this, [this] { loadGlossary(true); });
}

// The store is either the user glossary for the target language or the project's glossary file.
// The chosen file is read, merged into that store and saved, and only then does reloadGlossary
// refresh the glossary used by the checks and editors.
void MainWindow::loadGlossary(bool user) {
    const auto paths = project_.paths();
    if (!paths) {
        prompts_.inform(this, QStringLiteral("还没有打开要汉化的程序。"));
        return;
    }
    const auto chosen = prompts_.chooseFile(
        this, user ? QStringLiteral("载入用户术语表") : QStringLiteral("载入程序术语表"),
        QStringLiteral("术语表 (*.tsv *.txt *.tbx *.xml);;所有文件 (*)"));
    if (!chosen) return;
    const TargetLanguage& language = project_.codePage().language();
    const auto stored = user ? userGlossaryPath(language) : paths->glossaryFile();
    // Checked before the chosen file is read, so nothing is parsed when there is nowhere to save
    // it.
    if (stored.empty()) {
        prompts_.error(this, QStringLiteral("系统没有给出用户数据文件夹，无法保存用户术语表。"));
        return;
    }
    auto imported = readGlossaryFile(toPath(*chosen), language);
    if (!imported) {
        prompts_.error(this, fromUtf8(imported.error().describe()));
        return;
    }
    // The result carries the merge counts shown below and the merged glossary. On failure the
    // error is shown and no reload happens.
    const auto done = importIntoGlossaryFile(stored, *imported, language, user);
    if (!done) {
        prompts_.error(this, fromUtf8(done.error().describe()));
        return;
    }
    const GlossaryMerge& merge = done->merge;
    // Points into done, which lives to the end of the function, so the count below is the stored
    // glossary's size after the merge.
    const Glossary* glossary = &done->glossary;
    reloadGlossary();
    QString text = QStringLiteral("已载入 %1 行术语").arg(merge.added);
    if (merge.replacedTerms)
        text += QStringLiteral("（替换了 %1 个已有术语）").arg(merge.replacedTerms);
    text += QStringLiteral("；%1共 %2 个术语。")
                .arg(user ? QStringLiteral("用户术语表") : QStringLiteral("本程序的术语表"))
                .arg(termCount(*glossary));
    // Shown for 10000 ms, and the replaced count appears only when it is nonzero. Example: 5
    // added, 2 replaced and 40 in all gives one line carrying all three numbers.
    statusBar()->showMessage(text, 10000);
}

}  // namespace varnelle::gui
