/*
 * Records what the user picked and hands it to an EntryListModel in one call. The setters change
 * only this object; the list follows when show_in() is called, and the marks when the result of
 * headings() is set on the model.
 */
#include "ui/main/entry_list_query.h"

#include "ui/common/qt_text.h"
#include "ui/main/search_terms.h"
#include "vault/model/categories.h"

namespace kiv::ui {

// The order must match EntryListModel::COLUMN_IDS, because headings() assigns the texts by
// position.
const std::vector<std::pair<std::string, QString>>& EntryListQuery::SORT_HEADINGS() {
    static const std::vector<std::pair<std::string, QString>> headings{
        {"cat", QStringLiteral("カテゴリ")},
        {"site", QStringLiteral("サービス名")},
        {"user", QStringLiteral("ユーザー名 / メール")},
        {"note", QStringLiteral("メモ")},
        {"updated", QStringLiteral("更新日時")},
    };
    return headings;
}

void EntryListQuery::keep_within(const Json& categories) {
    if (active_cat_ == CAT_ALL.key) return;
    if (!category_list::contains(categories, active_cat_)) {
        active_cat_ = std::string(CAT_ALL.key);
    }
}

void EntryListQuery::set_search_text(const QString& text) {
    terms_ = search_terms(utf8(text));
}

// Calls with site, site, user give site ascending, site descending, user ascending. No call leads
// back to store order.
void EntryListQuery::sort_by(const std::string& col) {
    if (sort_col_ && *sort_col_ == col) {
        sort_reverse_ = !sort_reverse_;
    } else {
        sort_col_ = col;
        sort_reverse_ = false;
    }
}

std::array<QString, EntryListModel::COLUMN_COUNT> EntryListQuery::headings() const {
    std::array<QString, EntryListModel::COLUMN_COUNT> texts;
    const auto& headings = SORT_HEADINGS();
    for (std::size_t c = 0; c < headings.size() && c < texts.size(); ++c) {
        texts[c] = headings[c].second;
        if (sort_col_ && *sort_col_ == headings[c].first) {
            texts[c] += sort_reverse_ ? QStringLiteral(" ▼") : QStringLiteral(" ▲");
        }
    }
    return texts;
}

void EntryListQuery::show_in(EntryListModel& model) const {
    std::optional<int> column;
    // An id the model doesn't know gives no column, and the rows then appear in store order.
    if (sort_col_) column = EntryListModel::column_of(*sort_col_);
    model.show(active_cat_, terms_, column, sort_reverse_);
}

}  // namespace kiv::ui
