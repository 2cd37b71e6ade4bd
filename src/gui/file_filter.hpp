#pragma once

#include <QString>

namespace varnelle::gui {

// Turns a Windows open-dialog filter ("Name|*.a;*.b|All|*.*") into Qt's syntax
// ("Name (*.a *.b);;All (*)"). Windows matches names without regard to case, so each
// pattern is also offered in lower and upper case; "*.*" becomes "*" so that names
// without an extension are listed too.
[[nodiscard]] QString qtFileFilter(const QString& windowsFilter);

}  // namespace varnelle::gui
