#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <string>

#include "patch/patch_options.hpp"
#include "windows.hpp"

namespace varnelle {
class Project;
}

namespace varnelle::gui {

class Prompts;

// What the open dialog hands over when the translator opens a target.
struct OpenChoice {
    std::filesystem::path target;
    std::string languageTag;  // "zh-CN", "zh-TW", ...
    bool deep = true;         // the deep scan was asked for
};

// Runs the project's long steps for the windows: opening a target (the core open step, the
// question about a stale working copy, the scan with its rows shown as they come, the saved
// work put back), a patch run, and the way back to an earlier working copy. Dialogs and
// buttons only ask for these; the controller refuses what cannot run now (a scan still
// filling the tables, a run under way, options that cannot be written) with the message
// the translator needs, before anything changes.
class ProjectController : public QObject {
    Q_OBJECT
  public:
    ProjectController(Prompts& prompts, const Windows& windows, QObject* parent = nullptr);

    void open(const OpenChoice& choice);
    // After a scan that ran to its end: the saved work onto the tables.
    void restoreSavedWork();
    void patch(const PatchOptions& options);
    // "还原" (original: false) or "还原为未修改的原程序" (original: true).
    void restore(bool original);

  private:
    void offerToRenewWorkingCopy(varnelle::Project& project);

    Prompts& prompts_;
    Windows windows_;
};

}  // namespace varnelle::gui
