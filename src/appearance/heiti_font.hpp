#pragma once

#include <QFont>

namespace varnelle {

// 黑体 at `pointSize`, or the closest CJK sans-serif face installed where 黑体 is not.
[[nodiscard]] QFont heitiFont(qreal pointSize);

}  // namespace varnelle
