#pragma once

// What the entry list shows: the category picked in the sidebar ("all" for every one), the
// search terms, and the sort column with its direction (sorting by the shown column again
// reverses it). Shows those rows through the list model and names the column headings with the
// sort mark.

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/main/entry_list_model.h"
#include "vault/model/json_text.h"

namespace kiv::ui {

class EntryListQuery {
public:
    // Column id -> heading text, in column order.
    static const std::vector<std::pair<std::string, QString>>& SORT_HEADINGS();

    const std::string& active_cat() const { return active_cat_; }
    void set_active_cat(const std::string& key) { active_cat_ = key; }
    // Back to "all" when the picked category is no longer in `categories`.
    void keep_within(const Json& categories);

    // The search field's text.
    void set_search_text(const QString& text);

    const std::optional<std::string>& sort_col() const { return sort_col_; }
    bool sort_reverse() const { return sort_reverse_; }
    // Sorts by column id `col`: ascending, or the other way round when it is already sorted by.
    void sort_by(const std::string& col);
    // The headings, the sorted column's with " ▲" (ascending) or " ▼" (descending).
    std::array<QString, EntryListModel::COLUMN_COUNT> headings() const;

    // Shows the rows of the query in `model` (from its cache).
    void show_in(EntryListModel& model) const;

private:
    std::string active_cat_ = "all";
    std::vector<std::string> terms_;
    std::optional<std::string> sort_col_;
    bool sort_reverse_ = false;
};

}  // namespace kiv::ui
