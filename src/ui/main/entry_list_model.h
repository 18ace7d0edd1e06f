#pragma once

// The rows of the main window's entry list as a Qt model over the store's `entries`.
//
// The model keeps no entry data of its own beyond what a keystroke needs: for every entry its
// category key and its lower-cased search text, read once per store change (`reload`). Filtering,
// sorting and counting (`show`) work on that cache; the cells are read from the store when the
// view paints them. Sort orders are computed once per column and store change, so a keystroke
// costs one pass over the cached search texts.

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vault/model/entry.h"
#include "vault/model/json_text.h"

namespace kiv {
class PasswordStore;
}

namespace kiv::ui {

class EntryListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { CAT = 0, SITE, USER, NOTE, UPDATED, COLUMN_COUNT };
    // Column ids in column order.
    static constexpr std::array<std::string_view, COLUMN_COUNT> COLUMN_IDS{"cat", "site", "user",
                                                                           "note", "updated"};
    // The store index of a row (an int).
    static constexpr int StoreIndexRole = Qt::UserRole + 1;

    // The two stripe colours, by display position: first, third, ... row, then the others.
    EntryListModel(const PasswordStore& store, QColor even_row, QColor odd_row,
                   QObject* parent = nullptr);
    ~EntryListModel() override;
    EntryListModel(const EntryListModel&) = delete;
    EntryListModel& operator=(const EntryListModel&) = delete;

    // Column index of a column id, or nullopt.
    static std::optional<int> column_of(std::string_view id);

    // The sort key of entry e (category key cat_key) for column id col: the category's label for
    // "cat", the member of that name for the others ("" when absent), "" for any other id.
    static std::string sort_key_for(const PasswordStore& store, std::string_view col,
                                    const Entry& e, std::string_view cat_key);

    // Re-reads the category key and search text of every entry and the per-category counts.
    // Call after every change of the store's entries or categories.
    void reload();

    // Rebuilds the shown rows from the cache: entries of active_cat ("all" for every one) whose
    // search text holds every term, sorted stably by column sort_col (store order when unset),
    // descending when reverse. Leaves no row selected in any view.
    void show(std::string_view active_cat, const std::vector<std::string>& terms,
              std::optional<int> sort_col, bool reverse);

    int total() const { return static_cast<int>(cached_.size()); }
    int shown() const { return static_cast<int>(shown_.size()); }
    // Entries per category key: every stored category (0 included), plus any key that entries
    // name but no category has.
    const std::unordered_map<std::string, int>& counts() const { return counts_; }
    // The store index shown at display row `row`.
    std::size_t store_index(int row) const { return shown_.at(static_cast<std::size_t>(row)); }

    void set_headings(const std::array<QString, COLUMN_COUNT>& headings);
    QString heading(int column) const { return headings_.at(static_cast<std::size_t>(column)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct CachedEntry {
        std::string cat_key;
        std::string blob;  // lower-cased, secrets included: wiped when dropped
    };
    // Stable ascending and descending orders of every entry for one column.
    struct ColumnOrder {
        std::vector<std::size_t> ascending;
        std::vector<std::size_t> descending;
    };

    const ColumnOrder& _order_for(int column);
    QString _cell(const Entry& e, const std::string& cat_key, int column) const;
    void _wipe_cache();

    const PasswordStore& store_;
    QColor even_row_;
    QColor odd_row_;
    std::vector<CachedEntry> cached_;
    std::unordered_map<std::string, int> counts_;
    std::array<std::optional<ColumnOrder>, COLUMN_COUNT> orders_;
    std::vector<std::size_t> shown_;
    std::array<QString, COLUMN_COUNT> headings_;
};

}  // namespace kiv::ui
