#include "entry_filter_model.hpp"

namespace varnelle::gui {

EntryFilterModel::EntryFilterModel(QObject* parent) : QSortFilterProxyModel(parent) {
    setSortRole(kSortRole);
    setDynamicSortFilter(true);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void EntryFilterModel::setRowTest(std::function<bool(int)> test) {
    test_ = std::move(test);
    refilter();
}

void EntryFilterModel::refilter() {
    invalidateFilter();
}

bool EntryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    if (sourceParent.isValid()) return false;
    return !test_ || test_(sourceRow);
}

}  // namespace varnelle::gui
