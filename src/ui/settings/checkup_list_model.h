#pragma once

// The rows of the password check-up as a tree model over its report: the four groups with their
// counts; under the reused group one row per shared password with its entries, under the weak
// group first a line that says what weak means, under the others their entries. An entry row
// shows the entry's title and user, as the entry list does, and what was found, never a
// password. The cells are read from the store when the view draws them, so a report of 100,000
// rows costs next to nothing until it is shown.

#include <QAbstractItemModel>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "vault/passwords/password_checkup.h"

namespace kiv {
class PasswordStore;
}

namespace kiv::ui {

class CheckupListModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Group { REUSED = 0, WEAK, OLD, CARDS, GROUP_COUNT };
    enum Column { SITE = 0, USER, WHAT, COLUMN_COUNT };
    // The store index of an entry row (a qulonglong); none on the other rows.
    static constexpr int EntryRole = Qt::UserRole;

    explicit CheckupListModel(const PasswordStore& store, QObject* parent = nullptr);

    // Shows a new report: the model is reset.
    void set_report(CheckupReport report);
    const CheckupReport& report() const { return report_; }
    // True when no group lists an entry.
    bool nothing_found() const;

    // The group a row is in (a group row's own).
    static Group group_of(const QModelIndex& index);
    // The entry of an entry row; nothing for the other rows.
    std::optional<std::size_t> entry_at(const QModelIndex& index) const;
    // A group's entry rows in reading order (through the shared-password rows of the reused
    // group): how many there are, the row at a position, the position of an entry row or of an
    // entry.
    int entry_count(Group group) const;
    QModelIndex entry_row(Group group, int position) const;
    std::optional<int> position_of(const QModelIndex& entry_row) const;
    std::optional<int> position_of(Group group, std::size_t entry) const;
    // The rows that are a heading or a note, not an entry: their first cell spans the row.
    std::vector<QModelIndex> heading_rows() const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    enum class Kind { Group, Shared, Note, Entry };
    Kind kind_of(const QModelIndex& index) const;
    QString group_title(Group group) const;
    QString what_was_found(Group group, int position) const;
    // Rows of a group before its entries (the weak group's note).
    static int rows_before_entries(Group group) { return group == WEAK ? 1 : 0; }

    const PasswordStore& store_;
    CheckupReport report_;
    // Position of the first entry of each shared password in the reused group, and the total.
    std::vector<int> shared_starts_;
};

}  // namespace kiv::ui
