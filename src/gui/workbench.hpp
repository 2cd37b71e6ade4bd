#pragma once

#include <QString>
#include <QStringList>

#include "windows.hpp"

namespace varnelle::gui {

class Prompts;

// The running workbench: creates the eight windows once, in their fixed order, links
// them, and ends a running scan before they go.
class Workbench {
public:
  explicit Workbench(Prompts& prompts);
  ~Workbench();
  Workbench(const Workbench&) = delete;
  Workbench& operator=(const Workbench&) = delete;

  [[nodiscard]] const Windows& windows() const { return windows_; }
  // Object names of the windows in the order they were created.
  [[nodiscard]] const QStringList& creationOrder() const { return creationOrder_; }

  // Chooses `path` in the open dialog and opens it, as a user would with the dialog.
  void openTarget(const QString& path);

private:
    Windows windows_;
    QStringList creationOrder_;
};

}  // namespace varnelle::gui
