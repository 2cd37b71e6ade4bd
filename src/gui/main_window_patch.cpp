// The main window's patch commands: the test run of the patched program, restoring the
// working copy, and the lock on the commands that would change a run's input.
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QToolButton>
#include <filesystem>
#include <system_error>

#include "appearance/shell_open.hpp"
#include "dictionary_dialog.hpp"
#include "main_window.hpp"
#include "open_target_dialog.hpp"
#include "patch/patch_messages.hpp"
#include "patch_progress_window.hpp"
#include "prompts.hpp"
#include "qt_text.hpp"

namespace varnelle::gui {

// Starts PatchedCopy: on Windows as the shell does, elsewhere under Wine. Whatever keeps
// it from starting is said, with the reason.
void MainWindow::startTestRun() {
    if (!project_.paths()) {
        prompts_.inform(this, QStringLiteral("还没有打开要汉化的程序。"));
        return;
    }
    const std::filesystem::path file = project_.paths()->patchedCopy();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        prompts_.inform(this, QStringLiteral("还没有汉化后的程序可以测试：\n%1\n请先进行替换。")
                                  .arg(QDir::toNativeSeparators(fromPath(file))));
        return;
    }
    if (runTestProgram) {
        runTestProgram(fromPath(file));
        return;
    }
    launchTestProgram(fromPath(file));
}

void MainWindow::launchTestProgram(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
#if defined(Q_OS_WIN)
    if (!ShellOpen(path)) prompts_.error(this, QStringLiteral("无法启动测试程序：\n%1").arg(shown));
#else
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (wine.isEmpty()) {
        prompts_.error(this,
                       QStringLiteral("无法启动测试程序：\n%1\n\n找不到 wine：这是 Windows 程序，"
                                      "需要先安装 Wine（Debian：apt install wine）。")
                           .arg(shown));
        return;
    }
    auto* process = new QProcess(this);
    process->setObjectName(QStringLiteral("TestRun"));
    process->setProgram(wine);
    process->setArguments({path});
    process->setWorkingDirectory(QFileInfo(path).absolutePath());
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(
        process, &QProcess::errorOccurred, this, [this, process, shown](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart) return;
            prompts_.error(
                this,
                QStringLiteral("无法启动测试程序：\n%1\n\n%2").arg(shown, process->errorString()));
            process->deleteLater();
        });
    connect(process, &QProcess::finished, this,
            [this, process, shown](int exitCode, QProcess::ExitStatus status) {
                process->deleteLater();
                if (status == QProcess::NormalExit && exitCode == 0) return;
                // Wine's last words say why; its earlier chatter does not.
                QStringList lines = QString::fromLocal8Bit(process->readAllStandardError())
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                if (lines.size() > 8) lines = lines.mid(lines.size() - 8);
                const QString reason =
                    status == QProcess::CrashExit
                        ? QStringLiteral("Wine 异常终止。")
                        : QStringLiteral("Wine 以错误码 %1 结束。").arg(exitCode);
                prompts_.error(this, QStringLiteral("测试程序没有正常运行：\n%1\n\n%2\n%3")
                                         .arg(shown, reason, lines.join(QLatin1Char('\n'))));
            });
    process->start();
#endif
}

// BackupCopy back over WorkingCopy: the state before the last run.
void MainWindow::restoreWorkingCopy() {
    controller_.restore(false);
}

// The untouched program back as the working copy (the current one goes into the backup).
void MainWindow::restoreOriginalProgram() {
    controller_.restore(true);
}

void MainWindow::setPatchRunning(bool running) {
    controller_.setPatchRunning(running);
}

// Opening a target would clear the tables; restoring would replace WorkingCopy under the
// writer. The editing commands follow the controller's editing lock.
void MainWindow::showPatchRunning(bool running) {
    setOpenEnabled(!running);
    restoreButton_->setEnabled(!running);
    restoreAction_->setEnabled(!running);
    restoreOriginalAction_->setEnabled(!running);
}

}  // namespace varnelle::gui
