#include "ui/main/entry_list_model.h"

#include <algorithm>

#include "ui/common/qt_text.h"
#include "ui/main/search_terms.h"
#include "vault/model/categories.h"
#include "vault/model/entries.h"
#include "vault/model/wipe.h"
#include "vault/store/password_store.h"

namespace kiv::ui {

namespace {

std::string category_label(const Json& category) {
    const auto it = category.find("label");
    if (it == category.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::string category_icon(const Json& category) {
    const auto it = category.find("icon");
    if (it == category.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace

EntryListModel::EntryListModel(const PasswordStore& store, QColor even_row, QColor odd_row,
                               QObject* parent)
    : QAbstractTableModel(parent), store_(store), even_row_(even_row), odd_row_(odd_row) {}

EntryListModel::~EntryListModel() {
    _wipe_cache();
}

std::optional<int> EntryListModel::column_of(std::string_view id) {
    for (std::size_t c = 0; c < COLUMN_IDS.size(); ++c) {
        if (COLUMN_IDS[c] == id) return static_cast<int>(c);
    }
    return std::nullopt;
}

std::string EntryListModel::sort_key_for(const PasswordStore& store, std::string_view col,
                                         const Entry& e, std::string_view cat_key) {
    if (col == "cat") return category_label(resolve_cat(store.categories(), cat_key));
    if (col == "site" || col == "user" || col == "note" || col == "updated") {
        return e.text(col);
    }
    return {};
}

void EntryListModel::_wipe_cache() {
    for (auto& entry : cached_)
        kiv::vault::wipe(entry.blob);
    cached_.clear();
}

void EntryListModel::reload() {
    beginResetModel();
    shown_.clear();
    _wipe_cache();
    for (auto& order : orders_)
        order.reset();
    counts_.clear();

    for (const auto& category : store_.categories()) {
        counts_.emplace(entry_text(category, "key"), 0);
    }
    const std::string fallback = fallback_category_key(store_);
    const EntryList& entries = store_.entries();
    cached_.reserve(entries.size());
    for (const Entry& e : entries) {
        // An absent or null category counts under the fallback; so does anything that is no
        // text, which no writer of this program produces.
        const auto category = e.text_view("category");
        std::string key = category ? std::string(*category) : fallback;
        ++counts_[key];
        cached_.push_back({std::move(key), entry_search_blob(e)});
    }
    endResetModel();
}

const EntryListModel::ColumnOrder& EntryListModel::_order_for(int column) {
    auto& slot = orders_.at(static_cast<std::size_t>(column));
    if (slot) return *slot;

    const EntryList& entries = store_.entries();
    const std::string_view id = COLUMN_IDS.at(static_cast<std::size_t>(column));
    const std::size_t n = std::min(cached_.size(), entries.size());
    std::vector<std::string> keys(n);
    if (column == CAT) {
        // One label per distinct key instead of one category lookup per entry.
        std::unordered_map<std::string, std::string> labels;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& cat_key = cached_[i].cat_key;
            auto found = labels.find(cat_key);
            if (found == labels.end()) {
                found =
                    labels.emplace(cat_key, sort_key_for(store_, id, entries[i], cat_key)).first;
            }
            keys[i] = found->second;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = sort_key_for(store_, id, entries[i], cached_[i].cat_key);
    }

    ColumnOrder order;
    order.ascending.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        order.ascending[i] = i;
    // std::string compares bytes as unsigned char, which for UTF-8 is code point order.
    std::stable_sort(order.ascending.begin(), order.ascending.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    // Descending keeps store order within equal keys: the groups of equal keys in reverse,
    // each group itself in store order.
    order.descending.reserve(n);
    std::size_t end = n;
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && keys[order.ascending[begin - 1]] == keys[order.ascending[end - 1]])
            --begin;
        order.descending.insert(order.descending.end(), order.ascending.begin() + begin,
                                order.ascending.begin() + end);
        end = begin;
    }
    slot = std::move(order);
    return *slot;
}

void EntryListModel::show(std::string_view active_cat, const std::vector<std::string>& terms,
                          std::optional<int> sort_col, bool reverse) {
    beginResetModel();
    shown_.clear();
    const bool all = active_cat == "all";
    auto keep = [&](std::size_t i) {
        const CachedEntry& entry = cached_[i];
        if (!all && entry.cat_key != active_cat) return false;
        return terms.empty() || matches_all_terms(entry.blob, terms);
    };
    if (sort_col && *sort_col >= 0 && *sort_col < COLUMN_COUNT) {
        const ColumnOrder& order = _order_for(*sort_col);
        for (const std::size_t i : reverse ? order.descending : order.ascending) {
            if (keep(i)) shown_.push_back(i);
        }
    } else {
        for (std::size_t i = 0; i < cached_.size(); ++i) {
            if (keep(i)) shown_.push_back(i);
        }
    }
    endResetModel();
}

void EntryListModel::set_headings(const std::array<QString, COLUMN_COUNT>& headings) {
    headings_ = headings;
    emit headerDataChanged(Qt::Horizontal, 0, COLUMN_COUNT - 1);
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int EntryListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QString EntryListModel::_cell(const Entry& e, const std::string& cat_key, int column) const {
    switch (column) {
        case CAT: {
            const Json category = resolve_cat(store_.categories(), cat_key);
            return qs(category_icon(category) + " " + category_label(category));
        }
        case SITE:
            return qs(e.text("site"));
        case USER:
            return qs(e.text("user"));
        case NOTE:
            return qs(note_preview(e));
        case UPDATED:
            return qs(e.text("updated"));
        default:
            return {};
    }
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const std::size_t i = shown_[static_cast<std::size_t>(index.row())];
    const EntryList& entries = store_.entries();
    // After a lock the store is empty until the window that shows this model is gone.
    if (i >= entries.size() || i >= cached_.size()) return {};
    switch (role) {
        case Qt::DisplayRole:
            return _cell(entries[i], cached_[i].cat_key, index.column());
        case Qt::TextAlignmentRole:
            if (index.column() == CAT || index.column() == UPDATED) {
                return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
            }
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        case Qt::BackgroundRole:
            return index.row() % 2 == 0 ? even_row_ : odd_row_;
        case StoreIndexRole:
            return static_cast<int>(i);
        default:
            return {};
    }
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= COLUMN_COUNT) return {};
    if (role == Qt::DisplayRole) return headings_[static_cast<std::size_t>(section)];
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    return {};
}

Qt::ItemFlags EntryListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

}  // namespace kiv::ui
