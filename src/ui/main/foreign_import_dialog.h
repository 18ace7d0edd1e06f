#pragma once

// The preview of a file from another program before anything of it is taken in: what the file
// was read as, how many entries of each kind it brings, its first rows (service, user, URL and
// the category each goes to; never a password), the rows that could not be read with their line
// and why, where the fields the source hid went, the category choice for all and where each
// folder goes, for a CSV the encoding it was read in (UTF-8 or Shift_JIS to choose from when the
// file has no byte-order mark: the rows are read again from its bytes) and for a CSV of no known
// source where its columns go. ask() shows it modal over the main window and waits (events keep
// being processed) until it has closed; on "取り込む" plan() holds what to take in.

#include <QDialog>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "vault/import_formats/category_assignment.h"
#include "vault/import_formats/foreign_import.h"
#include "vault/model/json_text.h"
#include "vault/model/wipe.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;
class QVBoxLayout;

namespace kiv::ui {

class WrapLabel;

class ForeignImportDialog : public QDialog {
    Q_OBJECT
public:
    // Rows shown in the preview; the rest are counted below it.
    static constexpr int PREVIEW_ROWS = 5;
    // Folders (and new categories) named where they go; the rest are counted after them.
    static constexpr std::size_t LISTED_FOLDERS = 10;

    // `categories`: the store's category records. `columns`: where the columns of a CSV of no
    // known source go at first (ignored for the other sources). `bytes`: the file's bytes, when
    // they may be read in another encoding (a CSV without a byte-order mark); kept, in wiped
    // memory, while the dialog lives.
    ForeignImportDialog(QWidget* parent, import_formats::ForeignFile file, const Json& categories,
                        const import_formats::ColumnAssignment& columns,
                        std::chrono::system_clock::time_point now, vault::WipedString bytes = {});

    // Shows the preview and waits: true for "取り込む", false for "キャンセル" and the close
    // button.
    bool ask();

    // The records with their categories and the categories to create, as the choices stand;
    // take_plan() hands them over (the dialog keeps nothing to take in afterwards).
    const import_formats::CategoryPlan& plan() const { return *plan_; }
    std::unique_ptr<import_formats::CategoryPlan> take_plan();
    const import_formats::ColumnAssignment& columns() const { return columns_; }
    const import_formats::ForeignFile& file() const { return file_; }

    // The label of one kind of entry and how many of them the file brings, in the order shown
    // ("ログイン 3 件、カード 1 件"); kinds the file has none of are left out.
    static QString counts_text(const Json& records);
    // The URL the preview shows for a record: its `site` when that is an address, else the first
    // line of its note when that is one (a title took the `site`), else "".
    static QString url_of(const Json& record);

    QLabel* source_label() const { return source_label_; }
    // The encoding the CSV was read in: "UTF-8" and "Shift_JIS（CP932）" to choose from when its
    // bytes were given, else only the one the byte-order mark names, disabled (null for JSON).
    QComboBox* encoding_combo() const { return encoding_combo_; }
    QLabel* counts_label() const { return counts_label_; }
    // Where the fields the source hid went (shown only when there are any).
    QLabel* hidden_fields_label() const { return hidden_fields_label_; }
    QTreeWidget* rows() const { return rows_; }
    QLabel* more_label() const { return more_label_; }
    QLabel* problems_title() const { return problems_title_; }
    QListWidget* problems() const { return problems_; }
    QComboBox* category_combo() const { return category_combo_; }
    QCheckBox* folders_box() const { return folders_box_; }
    QLabel* new_categories_label() const { return new_categories_label_; }
    // Where the entries of each folder go ("仕事 → 仕事・業務"), the first LISTED_FOLDERS of them
    // and how many more ("ほか 3 件"); hidden for a file without folders.
    QLabel* folder_places_label() const { return folder_places_label_; }
    // The column choices of a CSV of no known source, in the order サービス名・URL, ユーザー名,
    // パスワード, メモ (hidden for the other CSV sources, null for JSON). Item 0 is "（使わない）",
    // item i + 1 column i.
    const std::array<QComboBox*, 4>& column_combos() const { return column_combos_; }
    QPushButton* import_button() const { return import_btn_; }
    QPushButton* cancel_button() const { return cancel_btn_; }

private:
    QWidget* _make_encoding_choice();
    QWidget* _make_column_choices();
    // Puts the header's names into the column choices, each showing the column chosen now.
    void _fill_column_choices();
    // Reads the file again from its bytes in `encoding`, keeping the choices made; says why and
    // keeps the reading shown when the bytes cannot be read so.
    void _reread(import_formats::TextEncoding encoding);
    // The tick box for folders, shown while the entries have folders.
    void _show_folders_box();
    QWidget* _make_category_choice(const Json& categories);
    // Reads the entries again with the columns as chosen now, then _replan().
    void _remap();
    // Assigns the categories as chosen now and shows the result.
    void _replan();
    void _show_problems();

    import_formats::ForeignFile file_;
    vault::WipedString bytes_;
    Json categories_;
    std::chrono::system_clock::time_point now_;
    import_formats::ColumnAssignment columns_;
    std::optional<import_formats::ForeignImport> imported_;
    std::unique_ptr<import_formats::CategoryPlan> plan_;

    QLabel* source_label_ = nullptr;
    QComboBox* encoding_combo_ = nullptr;
    QWidget* column_choices_ = nullptr;
    QVBoxLayout* category_column_ = nullptr;
    QLabel* counts_label_ = nullptr;
    QLabel* hidden_fields_label_ = nullptr;
    QTreeWidget* rows_ = nullptr;
    QLabel* more_label_ = nullptr;
    QLabel* problems_title_ = nullptr;
    QListWidget* problems_ = nullptr;
    QComboBox* category_combo_ = nullptr;
    QCheckBox* folders_box_ = nullptr;
    QLabel* new_categories_label_ = nullptr;
    QLabel* folder_places_label_ = nullptr;
    std::array<QComboBox*, 4> column_combos_{};
    QPushButton* import_btn_ = nullptr;
    QPushButton* cancel_btn_ = nullptr;
};

}  // namespace kiv::ui
