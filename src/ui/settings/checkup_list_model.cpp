#include "ui/settings/checkup_list_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/common/qt_text.h"
#include "ui/style/fonts.h"
#include "ui/style/palette.h"
#include "vault/passwords/password_generator.h"
#include "vault/store/password_store.h"

namespace kiv::ui {

namespace {

// internalId of a row: 0 for a group row, 1 + g for a row of group g, SHARED_BASE + s for an
// entry row of the s-th shared password.
constexpr quintptr SHARED_BASE = 1 + CheckupListModel::GROUP_COUNT;

// "20,182件"
QString count_text(std::size_t n) {
    return QStringLiteral("%1件").arg(QLocale(QLocale::Japanese).toString(qulonglong{n}));
}

QString month_text(const checkup::YearMonth& m) {
    return QStringLiteral("%1年%2月").arg(m.year).arg(m.month);
}

}  // namespace

CheckupListModel::CheckupListModel(const PasswordStore& store, QObject* parent)
    : QAbstractItemModel(parent), store_(store) {
    shared_starts_.push_back(0);
}

void CheckupListModel::set_report(CheckupReport report) {
    beginResetModel();
    report_ = std::move(report);
    shared_starts_.assign(1, 0);
    for (const auto& shared : report_.reused)
        shared_starts_.push_back(shared_starts_.back() + static_cast<int>(shared.size()));
    endResetModel();
}

bool CheckupListModel::nothing_found() const {
    for (int g = 0; g < GROUP_COUNT; ++g) {
        if (entry_count(static_cast<Group>(g)) > 0) return false;
    }
    return true;
}

CheckupListModel::Group CheckupListModel::group_of(const QModelIndex& index) {
    const quintptr id = index.internalId();
    if (id == 0) return static_cast<Group>(index.row());
    if (id < SHARED_BASE) return static_cast<Group>(id - 1);
    return REUSED;
}

CheckupListModel::Kind CheckupListModel::kind_of(const QModelIndex& index) const {
    const quintptr id = index.internalId();
    if (id == 0) return Kind::Group;
    if (id >= SHARED_BASE) return Kind::Entry;
    const Group g = static_cast<Group>(id - 1);
    if (g == REUSED) return Kind::Shared;
    if (index.row() < rows_before_entries(g)) return Kind::Note;
    return Kind::Entry;
}

std::optional<std::size_t> CheckupListModel::entry_at(const QModelIndex& index) const {
    if (!index.isValid() || kind_of(index) != Kind::Entry) return std::nullopt;
    const quintptr id = index.internalId();
    if (id >= SHARED_BASE)
        return report_.reused[id - SHARED_BASE][static_cast<std::size_t>(index.row())];
    const Group g = static_cast<Group>(id - 1);
    const auto at = static_cast<std::size_t>(index.row() - rows_before_entries(g));
    switch (g) {
        case WEAK:
            return report_.weak[at].entry;
        case OLD:
            return report_.old[at];
        case CARDS:
            return report_.cards[at].entry;
        default:
            return std::nullopt;
    }
}

int CheckupListModel::entry_count(Group group) const {
    switch (group) {
        case REUSED:
            return shared_starts_.back();
        case WEAK:
            return static_cast<int>(report_.weak.size());
        case OLD:
            return static_cast<int>(report_.old.size());
        case CARDS:
            return static_cast<int>(report_.cards.size());
        default:
            return 0;
    }
}

QModelIndex CheckupListModel::entry_row(Group group, int position) const {
    if (position < 0 || position >= entry_count(group)) return {};
    if (group == REUSED) {
        const auto after = std::upper_bound(shared_starts_.begin(), shared_starts_.end(), position);
        const auto s = static_cast<quintptr>(after - shared_starts_.begin() - 1);
        return createIndex(position - shared_starts_[s], 0, SHARED_BASE + s);
    }
    return createIndex(position + rows_before_entries(group), 0, quintptr{1} + group);
}

std::optional<int> CheckupListModel::position_of(const QModelIndex& row) const {
    if (!row.isValid() || kind_of(row) != Kind::Entry) return std::nullopt;
    const quintptr id = row.internalId();
    if (id >= SHARED_BASE) return shared_starts_[id - SHARED_BASE] + row.row();
    return row.row() - rows_before_entries(static_cast<Group>(id - 1));
}

std::optional<int> CheckupListModel::position_of(Group group, std::size_t entry) const {
    const int n = entry_count(group);
    for (int p = 0; p < n; ++p) {
        if (entry_at(entry_row(group, p)) == entry) return p;
    }
    return std::nullopt;
}

std::vector<QModelIndex> CheckupListModel::heading_rows() const {
    std::vector<QModelIndex> rows;
    for (int g = 0; g < GROUP_COUNT; ++g)
        rows.push_back(createIndex(g, 0, quintptr{0}));
    for (std::size_t s = 0; s < report_.reused.size(); ++s)
        rows.push_back(createIndex(static_cast<int>(s), 0, quintptr{1} + REUSED));
    rows.push_back(createIndex(0, 0, quintptr{1} + WEAK));
    return rows;
}

QModelIndex CheckupListModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= COLUMN_COUNT || row >= rowCount(parent)) return {};
    if (!parent.isValid()) return createIndex(row, column, quintptr{0});
    if (parent.internalId() == 0)
        return createIndex(row, column, quintptr{1} + static_cast<quintptr>(parent.row()));
    // Only the shared-password rows have children.
    return createIndex(row, column, SHARED_BASE + static_cast<quintptr>(parent.row()));
}

QModelIndex CheckupListModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const quintptr id = child.internalId();
    if (id == 0) return {};
    if (id < SHARED_BASE) return createIndex(static_cast<int>(id - 1), 0, quintptr{0});
    return createIndex(static_cast<int>(id - SHARED_BASE), 0, quintptr{1} + REUSED);
}

int CheckupListModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return GROUP_COUNT;
    if (parent.column() != 0) return 0;
    switch (kind_of(parent)) {
        case Kind::Group: {
            const Group g = static_cast<Group>(parent.row());
            if (g == REUSED) return static_cast<int>(report_.reused.size());
            return rows_before_entries(g) + entry_count(g);
        }
        case Kind::Shared:
            return static_cast<int>(report_.reused[static_cast<std::size_t>(parent.row())].size());
        default:
            return 0;
    }
}

int CheckupListModel::columnCount(const QModelIndex&) const {
    return COLUMN_COUNT;
}

QString CheckupListModel::group_title(Group group) const {
    static const char* const TITLES[GROUP_COUNT] = {"同じパスワードを使い回している",
                                                    "弱いパスワード", "1年以上更新していない",
                                                    "カードの有効期限"};
    return QStringLiteral("%1（%2）")
        .arg(QString::fromUtf8(TITLES[group]),
             count_text(static_cast<std::size_t>(entry_count(group))));
}

QString CheckupListModel::what_was_found(Group group, int position) const {
    const auto at = static_cast<std::size_t>(position);
    switch (group) {
        case WEAK: {
            const auto& w = report_.weak[at];
            if (w.why == CheckupReport::Weakness::Common) {
                return QStringLiteral("よく使われるパスワード");
            }
            return QStringLiteral("推定 %1 ビット").arg(static_cast<int>(std::floor(w.bits)));
        }
        case OLD:
            return QStringLiteral("最終更新 %1")
                .arg(qs(store_.entries()[report_.old[at]].text_ref("updated")));
        case CARDS: {
            const auto& c = report_.cards[at];
            switch (c.state) {
                case CheckupReport::Expiry::Expired:
                    return QStringLiteral("%1に期限切れ").arg(month_text(*c.expiry));
                case CheckupReport::Expiry::Soon:
                    return QStringLiteral("%1まで").arg(month_text(*c.expiry));
                case CheckupReport::Expiry::Unreadable:
                    return QStringLiteral("有効期限を読み取れません");
            }
            return {};
        }
        default:
            return {};
    }
}

QVariant CheckupListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Kind kind = kind_of(index);
    if (role == Qt::FontRole && kind == Kind::Group) {
        QFont f = ui::font(FONT_B);
        f.setBold(true);
        return f;
    }
    if (role == Qt::ForegroundRole && kind == Kind::Note)
        return QBrush(QColor(QString::fromLatin1(FG_DIM)));
    if (kind == Kind::Entry) {
        const std::size_t entry = *entry_at(index);
        // The store may have been emptied under the view (locked): nothing to show then.
        if (entry >= store_.entries().size()) return {};
        if (role == EntryRole) return QVariant::fromValue<qulonglong>(entry);
        if (role != Qt::DisplayRole) return {};
        const Entry& e = store_.entries()[entry];
        switch (index.column()) {
            case SITE:
                return qs(e.text_ref("site"));
            case USER:
                return qs(e.text_ref("user"));
            default:
                return what_was_found(group_of(index), *position_of(index));
        }
    }
    if (role != Qt::DisplayRole || index.column() != 0) return {};
    switch (kind) {
        case Kind::Group:
            return group_title(static_cast<Group>(index.row()));
        case Kind::Shared:
            return QStringLiteral("同じパスワード（%1）")
                .arg(count_text(report_.reused[static_cast<std::size_t>(index.row())].size()));
        case Kind::Note:
            return QStringLiteral(
                       "よく使われるもの、または長さと文字の種類から見た強さが %1 ビット未満のもの")
                .arg(static_cast<int>(generator::WEAK_BELOW_BITS));
        default:
            return {};
    }
}

Qt::ItemFlags CheckupListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Saying which rows never have children spares the view a look at each of them (and a
    // persistent index for each when it expands all).
    switch (kind_of(index)) {
        case Kind::Note:  // read, never picked
            return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
        case Kind::Entry:
            return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        default:
            return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
}

QVariant CheckupListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case SITE:
            return QStringLiteral("サービス名・URL");
        case USER:
            return QStringLiteral("ユーザー名");
        case WHAT:
            return QStringLiteral("内容");
        default:
            return {};
    }
}

}  // namespace kiv::ui
