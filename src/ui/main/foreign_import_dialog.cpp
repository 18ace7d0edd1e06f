/*
 * Shows what a password file from another program would bring in, and lets the user adjust the
 * reading before accepting it. Data runs one way: file_ and columns_ are mapped into imported_,
 * and imported_ with the category choices becomes plan_, which fills the preview and most of the
 * labels. A new encoding enters at _reread(), a new column at _remap() and a new category or
 * folder tick at _replan(), and each of them also runs the steps that follow it. ask() answers
 * true only while a plan exists, and take_plan() then moves that plan out.
 */
#include "ui/main/foreign_import_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/style/char_width.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/combo_width.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/settings_frame.h"
#include "vault/import_formats/header_row.h"
#include "vault/model/categories.h"
#include "vault/model/entries.h"

namespace kiv::ui {
namespace imp = import_formats;
namespace {

const QSize MINIMUM_SIZE(780, 460);

// The widget's class name becomes the selector of the style sheet. Without a selector the border
// and colours would also apply to child widgets such as the scroll bars.
QString list_sheet(const char* widget) {
    return QStringLiteral(
               "%1 { background-color: %2; color: %3; border: 1px solid %4;"
               " outline: none; }")
        .arg(QString::fromLatin1(widget), QString::fromLatin1(ENTRY_BG), QString::fromLatin1(FG),
             QString::fromLatin1(BORDER));
}

// The presence of the key decides, so a record whose card number is empty still counts as a card.
bool is_card(const Json& record) {
    return record.is_object() && record.contains("card_number");
}

// The "://" may stand anywhere in the text, but a text of several lines is refused: a note that
// merely mentions a link further down is not an address.
bool is_address(const std::string& text) {
    return text.find("://") != std::string::npos && text.find('\n') == std::string::npos;
}

// What a row of the preview calls the entry: its `site`, or for a card without one the card's
// brand and last digits as the list shows them.
QString title_of(const Json& record) {
    std::string site = entry_text(record, "site");
    if (site.empty() && is_card(record)) {
        site =
            card_display_site(entry_text(record, "card_brand"), entry_text(record, "card_number"));
    }
    return qs(site);
}

// The same number is worded in two ways: for Bitwarden's JSON it is the position of an item, for
// the other sources a line of the file.
QString problem_line(imp::Source source, const imp::RowProblem& problem) {
    const QString where = source == imp::Source::bitwarden_json
                              ? QStringLiteral("%1 番目の項目").arg(problem.line)
                              : QStringLiteral("%1 行目").arg(problem.line);
    return QStringLiteral("  %1: %2").arg(where, qs(problem.reason));
}

// What the source's groups of entries are called: 1Password's are its tags (the first of each
// entry's).
QString folder_word(imp::Source source) {
    return source == imp::Source::onepassword ? QStringLiteral("タグ")
                                              : QStringLiteral("フォルダー");
}

QComboBox* make_combo(QWidget* parent, const QString& name) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(false);
    combo->setAccessibleName(name);
    combo->setFont(ui::font(FONT_S));
    return combo;
}

WrapLabel* make_text(QWidget* parent, const QString& text, const char* colour = FG) {
    auto* label = make_label(parent, text, FONT_S, colour, Qt::AlignLeft, WrapLabel::FIT_WIDTH);
    label->setAccessibleName(text);
    return label;
}

// The first LISTED_FOLDERS of `count` items made by `item(i)`, joined, and how many more there
// are: a file of thousands of folders is described in a line or two.
QString listed(std::size_t count, const std::function<QString(std::size_t)>& item) {
    QStringList shown;
    // Taking the smaller of the two also keeps count - n below from wrapping around: with a limit
    // of 5, 8 items give five names and "ほか 3 件", while 3 items give just their names.
    const std::size_t n = std::min(count, ForeignImportDialog::LISTED_FOLDERS);
    for (std::size_t i = 0; i < n; ++i)
        shown << item(i);
    if (count > n) shown << QStringLiteral("ほか %1 件").arg(static_cast<qulonglong>(count - n));
    return shown.join(QStringLiteral("、"));
}

// Keeps the accessible name equal to the visible text, which a bare setText() would leave behind.
// updateGeometry() tells the layout that the label may now need another height.
void set_text(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
    label->updateGeometry();
}

// Everything but Bitwarden's JSON counts as CSV here. A new source that is not CSV has to be
// excluded as well, or the dialog gives it the encoding and column rows.
bool is_csv(imp::Source source) {
    return source != imp::Source::bitwarden_json;
}

QString encoding_label(imp::TextEncoding encoding) {
    switch (encoding) {
        case imp::TextEncoding::utf8:
            return QStringLiteral("UTF-8");
        case imp::TextEncoding::utf8_bom:
            return QStringLiteral("UTF-8（BOM 付き）");
        case imp::TextEncoding::utf16le:
            return QStringLiteral("UTF-16 LE（BOM 付き）");
        case imp::TextEncoding::utf16be:
            return QStringLiteral("UTF-16 BE（BOM 付き）");
        case imp::TextEncoding::utf32le:
            return QStringLiteral("UTF-32 LE（BOM 付き）");
        case imp::TextEncoding::utf32be:
            return QStringLiteral("UTF-32 BE（BOM 付き）");
        // Leaves the switch for the return below it, so that the function ends in a return on
        // every path.
        case imp::TextEncoding::cp932:
            break;
    }
    return QStringLiteral("Shift_JIS（CP932）");
}

// Slots of `columns` that are empty take the column `guessed` gives them, when no other slot has
// that column: a header read again in another encoding may name columns it did not before.
void fill_unassigned(imp::ColumnAssignment& columns, const imp::ColumnAssignment& guessed) {
    using Slot = std::optional<std::size_t> imp::ColumnAssignment::*;
    // The order of the slots settles conflicts: when two empty slots are guessed to be the same
    // column, the earlier one gets it.
    constexpr std::array<Slot, 4> all_slots = {
        &imp::ColumnAssignment::site, &imp::ColumnAssignment::user,
        &imp::ColumnAssignment::password, &imp::ColumnAssignment::note};
    for (const Slot slot : all_slots) {
        const std::optional<std::size_t> column = guessed.*slot;
        // A slot that already has a column keeps it. Example: site is 2 and the rest are empty,
        // and the guess is site 0, user 2, password 1. Site stays 2, user stays empty because site
        // holds column 2, and password becomes 1.
        if (columns.*slot || !column) continue;
        bool used = false;
        for (const Slot other : all_slots)
            used = used || columns.*other == column;
        if (!used) columns.*slot = column;
    }
}

}  // namespace

// Puts each record into exactly one group, in this order: a card, then a login if it has a
// password or a user name, and otherwise a note, even if it has only a site. Groups without
// records are left out, so three logins and one note give "ログイン 3 件、メモ 1 件", and no records give
// an empty text.
QString ForeignImportDialog::counts_text(const Json& records) {
    std::size_t logins = 0;
    std::size_t cards = 0;
    std::size_t notes = 0;
    for (const Json& record : records) {
        if (is_card(record)) {
            ++cards;
        } else if (!entry_text(record, "password").empty() || !entry_text(record, "user").empty()) {
            ++logins;
        } else {
            ++notes;
        }
    }
    QStringList parts;
    const auto add = [&](const QString& label, std::size_t n) {
        if (n > 0) parts << QStringLiteral("%1 %2 件").arg(label).arg(static_cast<qulonglong>(n));
    };
    add(QStringLiteral("ログイン"), logins);
    add(QStringLiteral("カード"), cards);
    add(QStringLiteral("メモ"), notes);
    return parts.join(QStringLiteral("、"));
}

// The site wins if it is an address itself. Otherwise the first line of the note is tried, which
// finds the address of an entry whose site is only a name. When neither fits, the column stays
// empty.
QString ForeignImportDialog::url_of(const Json& record) {
    const std::string site = entry_text(record, "site");
    if (is_address(site)) return qs(site);
    const std::string note = entry_text(record, "note");
    // Without a line break find() returns npos, and substr() then takes the whole note.
    const std::string first = note.substr(0, note.find('\n'));
    return is_address(first) ? qs(first) : QString();
}

// `bytes` is the text of the file as it was read, kept so that _reread() can parse it in another
// encoding. When it is empty, the encoding is shown but cannot be changed.
ForeignImportDialog::ForeignImportDialog(QWidget* parent, imp::ForeignFile file,
                                         const Json& categories,
                                         const imp::ColumnAssignment& columns,
                                         std::chrono::system_clock::time_point now,
                                         vault::WipedString bytes)
    : QDialog(parent),
      file_(std::move(file)),
      bytes_(std::move(bytes)),
      categories_(categories),
      now_(now),
      columns_(columns) {
    init_settings_dialog(this, QStringLiteral("インポートの確認"));
    // The caller reads the answer after the window has closed, then deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Has to come before the widgets: the text on hidden fields and the folder check box are made
    // from imported_ further down in this constructor.
    imported_.emplace(imp::map_foreign(file_, columns_, now_));

    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(24, 20, 24, 20);
    body->setSpacing(0);
    body->addWidget(make_settings_title(this, QStringLiteral("📥 インポートの確認")));
    body->addSpacing(6);
    source_label_ = make_text(this, qs(std::string(imp::source_sentence(file_.source))));
    body->addWidget(source_label_);
    body->addSpacing(4);
    // A JSON file gets neither this row nor the column row, so _reread() is never started for it.
    if (is_csv(file_.source)) {
        body->addWidget(_make_encoding_choice());
        body->addSpacing(4);
    }
    counts_label_ = make_text(this, QString());
    body->addWidget(counts_label_);
    const std::size_t hidden = imported_->hidden_fields;
    hidden_fields_label_ = make_text(
        this,
        hidden == 0
            ? QString()
            : QStringLiteral("非表示のカスタムフィールド %1 件は、一覧に出ないよう各エントリの"
                             "メモの末尾（「非表示のカスタムフィールド」の見出しの下）に"
                             "入れました。")
                  .arg(static_cast<qulonglong>(hidden)),
        FG_DIM);
    hidden_fields_label_->setVisible(hidden > 0);
    body->addWidget(hidden_fields_label_);
    body->addSpacing(10);

    if (is_csv(file_.source)) {
        body->addWidget(_make_column_choices());
        body->addSpacing(10);
    }

    rows_ = new QTreeWidget(this);
    rows_->setAccessibleName(QStringLiteral("取り込むデータの先頭"));
    rows_->setFont(ui::font(FONT_S));
    rows_->setRootIsDecorated(false);
    rows_->setSelectionMode(QAbstractItemView::NoSelection);
    rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rows_->setStyleSheet(list_sheet("QTreeWidget"));
    rows_->setHeaderLabels({QStringLiteral("サービス名・URL"), QStringLiteral("ユーザー名"),
                            QStringLiteral("URL"), QStringLiteral("カテゴリ")});
    rows_->header()->setStretchLastSection(true);
    rows_->setColumnWidth(0, chars_width(rows_->font(), 20));
    rows_->setColumnWidth(1, chars_width(rows_->font(), 18));
    rows_->setColumnWidth(2, chars_width(rows_->font(), 26));
    const int line = rows_->fontMetrics().height() + 6;
    // One line more than PREVIEW_ROWS leaves room for the header. With a font 14 pixels high a
    // line is 20 pixels, and the 8 at the end are spare.
    rows_->setFixedHeight((PREVIEW_ROWS + 1) * line + 8);
    body->addWidget(rows_);
    body->addSpacing(2);
    more_label_ = make_text(this, QString(), FG_DIM);
    body->addWidget(more_label_);
    body->addSpacing(8);

    problems_title_ = make_text(this, QString());
    body->addWidget(problems_title_);
    body->addSpacing(4);
    problems_ = new QListWidget(this);
    problems_->setAccessibleName(QStringLiteral("読み込めなかった行"));
    problems_->setFont(ui::font(FONT_S));
    problems_->setSelectionMode(QAbstractItemView::NoSelection);
    problems_->setStyleSheet(list_sheet("QListWidget"));
    // Room for about three rows, however many were skipped; a longer list scrolls. With a font 14
    // pixels high this is 3 * 18 + 8 = 62 pixels.
    problems_->setFixedHeight(3 * (problems_->fontMetrics().height() + 4) + 8);
    body->addWidget(problems_);
    body->addSpacing(10);

    body->addWidget(_make_category_choice(categories_));
    body->addStretch(1);

    const AcceptCancelRow buttons = accept_cancel_row(this, QStringLiteral("取り込む"), 12);
    buttons.row->setContentsMargins(0, 14, 0, 0);
    import_btn_ = buttons.accept;
    cancel_btn_ = buttons.cancel;
    body->addLayout(buttons.row);

    // These two come after all widgets are made. _replan() reads the category combo, writes the
    // labels and the preview, and enables or disables the import button, so calling it earlier
    // would use pointers to widgets that do not exist yet.
    _show_problems();
    _replan();
    place_on_screen(this, fitted_size(this, MINIMUM_SIZE));
}

QWidget* ForeignImportDialog::_make_encoding_choice() {
    auto* frame = new QWidget(this);
    auto* line = new QHBoxLayout(frame);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(make_text(frame, QStringLiteral("文字コード")));
    encoding_combo_ = make_combo(frame, QStringLiteral("文字コード"));
    // The user can choose only when the encoding found leaves a choice and the bytes are there to
    // be read again. Otherwise the combo holds the one encoding in use and is disabled.
    const bool choosable = imp::can_choose_encoding(file_.encoding) && !bytes_.empty();
    if (choosable) {
        for (const imp::TextEncoding encoding : {imp::TextEncoding::utf8, imp::TextEncoding::cp932})
            encoding_combo_->addItem(encoding_label(encoding), static_cast<int>(encoding));
    } else {
        encoding_combo_->addItem(encoding_label(file_.encoding), static_cast<int>(file_.encoding));
    }
    encoding_combo_->setCurrentIndex(encoding_combo_->findData(static_cast<int>(file_.encoding)));
    encoding_combo_->setEnabled(choosable);
    fit_combo_to_items(encoding_combo_);
    // Connected only after the items and the selection are set. Adding the first item already
    // changes the index, and for a CP932 file that would start _reread() with UTF-8 while the
    // dialog is half built. An index of -1 means no selection and is ignored.
    connect(encoding_combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            _reread(static_cast<imp::TextEncoding>(encoding_combo_->itemData(index).toInt()));
    });
    line->addWidget(encoding_combo_);
    line->addStretch(1);
    return frame;
}

// Parses the kept bytes in the new encoding and takes over the result only once it is known to be
// usable. Up to that point file_, columns_ and the preview are untouched, so after a failure the
// dialog goes on with the previous reading.
void ForeignImportDialog::_reread(imp::TextEncoding encoding) {
    if (encoding == file_.encoding) return;
    std::optional<imp::ForeignFile> again;
    QString why;
    try {
        again = imp::read_foreign_text(std::string_view(bytes_.data(), bytes_.size()), encoding);
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    // A result that turns out to be Bitwarden's JSON is refused like a failed reading, because
    // this dialog was laid out for a CSV file.
    if (!again || again->source == imp::Source::bitwarden_json) {
        {
            // Returning to the encoding still in use is not a choice of the user, so the combo's
            // signal is held back. The inner block releases it before the error box opens.
            const QSignalBlocker blocker(encoding_combo_);
            encoding_combo_->setCurrentIndex(
                encoding_combo_->findData(static_cast<int>(file_.encoding)));
        }
        dialogs().error(
            this, QStringLiteral("エラー"),
            QStringLiteral("%1 として読み込めません:\n%2").arg(encoding_label(encoding), why));
        return;
    }
    // If the first row was being treated as data, it stays so in the new reading. The flag is
    // taken from the old file_, so this must happen before the move below.
    if (!file_.has_header_row) imp::read_first_row_as_data(*again);
    file_ = std::move(*again);
    // Only a general CSV with a header row has names to guess from. Columns already assigned keep
    // their index, and only the empty slots are filled.
    if (file_.source == imp::Source::generic_csv && file_.has_header_row)
        fill_unassigned(columns_, imp::guess_columns(file_.header));
    set_text(source_label_, qs(std::string(imp::source_sentence(file_.source))));
    // The combos are refilled with their signals blocked, so the mapping runs once, in the
    // _remap() that follows, and not for each combo.
    _fill_column_choices();
    _remap();
}

QWidget* ForeignImportDialog::_make_column_choices() {
    auto* frame = new QWidget(this);
    column_choices_ = frame;
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    const QString intro = QStringLiteral("どの列を取り込むか選んでください。");
    grid->addWidget(make_text(frame, intro, FG_DIM), 0, 0, 1, 2);

    const std::array<QString, 4> targets = {QStringLiteral("サービス名・URL"),
                                            QStringLiteral("ユーザー名"),
                                            QStringLiteral("パスワード"), QStringLiteral("メモ")};
    // The order must match `targets` above and the array in _fill_column_choices(), since all
    // three are indexed by the same t.
    const std::array<std::optional<std::size_t>*, 4> fields = {&columns_.site, &columns_.user,
                                                               &columns_.password, &columns_.note};
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const int r = static_cast<int>(t) + 1;
        grid->addWidget(make_text(frame, targets[t]), r, 0);
        QComboBox* combo = make_combo(frame, targets[t]);
        column_combos_[t] = combo;
        // Points into columns_, a member, so it stays valid for the connection below; `fields`
        // itself is gone when this method returns.
        std::optional<std::size_t>* slot = fields[t];
        // Item 0 is "（使わない）", so the items are one ahead of the columns: index 3 stores column 2,
        // while 0 or -1 empties the slot. Each change maps the file again.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, slot](int index) {
            *slot = index > 0 ? std::optional<std::size_t>(static_cast<std::size_t>(index - 1))
                              : std::nullopt;
            _remap();
        });
        grid->addWidget(combo, r, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(1, 1);
    _fill_column_choices();
    return frame;
}

void ForeignImportDialog::_fill_column_choices() {
    if (column_choices_ == nullptr) return;
    const std::array<const std::optional<std::size_t>*, 4> fields = {
        &columns_.site, &columns_.user, &columns_.password, &columns_.note};
    for (std::size_t t = 0; t < column_combos_.size(); ++t) {
        QComboBox* combo = column_combos_[t];
        // clear() and addItem() change the current index. Without the blocker the connected lambda
        // would overwrite the slot in columns_ that is to be shown here, and map the file again
        // each time.
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItem(QStringLiteral("（使わない）"));
        for (std::size_t c = 0; c < file_.header.size(); ++c) {
            const QString name = qs(file_.header[c]).trimmed();
            // A column with a blank name is called by its position counted from 1: c = 2 gives "（3
            // 列目）".
            combo->addItem(name.isEmpty() ? QStringLiteral("（%1 列目）").arg(c + 1) : name);
        }
        const std::optional<std::size_t>& chosen = *fields[t];
        // The reverse of the shift in the lambda: column 1 of 4 selects item 2. A column beyond
        // the header, such as 5 of 4, shows as unused, and the slot in columns_ is not altered
        // here.
        combo->setCurrentIndex(
            chosen && *chosen < file_.header.size() ? static_cast<int>(*chosen) + 1 : 0);
        fit_combo_to_items(combo);
    }
    // The row is built for every CSV but shown only for a general one, because a reading in
    // another encoding may change which source the file is taken for.
    column_choices_->setVisible(file_.source == imp::Source::generic_csv);
}

QWidget* ForeignImportDialog::_make_category_choice(const Json& categories) {
    auto* frame = new QWidget(this);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* line = new QHBoxLayout();
    line->setSpacing(10);
    line->addWidget(make_text(frame, QStringLiteral("カテゴリ")));
    category_combo_ = make_combo(frame, QStringLiteral("カテゴリ"));
    category_combo_->addItem(QStringLiteral("内容に合わせる"), QString());
    // Logins and notes keep the standard fields: the card and bank categories would give them
    // fields of another kind. Cards go to the card category whatever is chosen here.
    for (const Json& category : categories) {
        const std::string key = entry_text(category, "key");
        if (key.empty() || field_set_of_category(key) != FieldSet::Standard) continue;
        category_combo_->addItem(qs(entry_text(category, "label")), qs(key));
    }
    fit_combo_to_items(category_combo_);
    // Connected after the items are added: the first addItem() changes the index and would call
    // _replan() before the labels it writes to exist.
    connect(category_combo_, &QComboBox::currentIndexChanged, this, [this] { _replan(); });
    line->addWidget(category_combo_);
    line->addStretch(1);
    column->addLayout(line);

    // Must be set before _show_folders_box(), which inserts the check box into this layout.
    category_column_ = column;
    _show_folders_box();
    folder_places_label_ = make_text(frame, QString(), FG_DIM);
    column->addWidget(folder_places_label_);
    new_categories_label_ = make_text(frame, QString(), FG_DIM);
    column->addWidget(new_categories_label_);
    return frame;
}

// Called for every new mapping. The check box is made the first time a mapping has a named folder,
// and from then on it is only shown or hidden. An empty folder name does not count as a folder.
void ForeignImportDialog::_show_folders_box() {
    bool has_folders = false;
    for (const std::string& folder : imported_->folders)
        has_folders = has_folders || !folder.empty();
    if (has_folders && folders_box_ == nullptr) {
        // Below the category choice, above where the folders go.
        folders_box_ = make_check_box(
            this, QStringLiteral("%1をカテゴリとして取り込む").arg(folder_word(file_.source)),
            FONT_S, FG);
        connect(folders_box_, &QCheckBox::toggled, this, [this] { _replan(); });
        // Position 1 is right below the combo's line at 0. It holds both during construction, when
        // the labels are yet to be appended, and on a later call, when they already follow.
        category_column_->insertWidget(1, folders_box_);
    }
    if (folders_box_ != nullptr && !has_folders) {
        // A hidden box must not stay ticked, or _replan() would still read it as a wish for
        // folders as categories. The signal can be blocked because the callers run _replan()
        // themselves afterwards.
        const QSignalBlocker blocker(folders_box_);
        folders_box_->setChecked(false);
    }
    if (folders_box_ != nullptr) folders_box_->setVisible(has_folders);
}

// The order matters: the check box is settled from the new folders before _replan() reads its
// state, and the window is resized last, when it is known which rows are visible.
void ForeignImportDialog::_remap() {
    imported_.reset();  // wiped before the next reading is made
    imported_.emplace(imp::map_foreign(file_, columns_, now_));
    _show_folders_box();
    _show_problems();
    _replan();
    resize_keep_top_left(this, fitted_size(this, MINIMUM_SIZE));
}

// Starts from an empty list, as it runs again after each mapping. The title stays visible to say
// that nothing was skipped, while the list itself is hidden then.
void ForeignImportDialog::_show_problems() {
    problems_->clear();
    const auto& skipped = imported_->skipped;
    for (const imp::RowProblem& problem : skipped)
        problems_->addItem(problem_line(file_.source, problem));
    set_text(problems_title_, skipped.empty()
                                  ? QStringLiteral("読み込めなかった行はありません。")
                                  : QStringLiteral("読み込めなかった行（%1 件、取り込みません）:")
                                        .arg(static_cast<qulonglong>(skipped.size())));
    problems_->setVisible(!skipped.empty());
}

// Turns imported_ and the current choices into a new plan and refills everything that shows it.
// The file is not mapped again, so a change of category costs only this step.
void ForeignImportDialog::_replan() {
    imp::CategoryChoice choice;
    // The box is null as long as no mapping has had a named folder, and that counts as not ticked.
    choice.folders_as_categories = folders_box_ != nullptr && folders_box_->isChecked();
    choice.key = utf8(category_combo_->currentData().toString());
    // Frees the old plan before the new one is made. The reset() below alone would build the new
    // plan first, and both sets of records would be in memory at once.
    plan_.reset();
    plan_.reset(new imp::CategoryPlan(imp::assign_categories(*imported_, categories_, choice)));

    const Json& records = plan_->records;
    const std::size_t total = records.size();
    set_text(counts_label_, total == 0 ? QStringLiteral("取り込めるデータがありません。")
                                       : QStringLiteral("取り込むデータ: 合計 %1 件（%2）")
                                             .arg(static_cast<qulonglong>(total))
                                             .arg(counts_text(records)));

    // Records and folders may point to categories that exist only in the plan, so the labels are
    // looked up in a joined copy. categories_ stays as it is, and each new plan starts from the
    // same list.
    Json all_categories = categories_;
    for (const Json& category : plan_->new_categories)
        all_categories.push_back(category);
    rows_->clear();
    const std::size_t shown = std::min<std::size_t>(total, PREVIEW_ROWS);
    for (std::size_t i = 0; i < shown; ++i) {
        const Json& record = records[i];
        const Json category = resolve_cat(all_categories, entry_text(record, "category"));
        // The tree owns its items, and clear() above deletes those of the previous plan.
        rows_->addTopLevelItem(
            new QTreeWidgetItem(QStringList{title_of(record), qs(entry_text(record, "user")),
                                            url_of(record), qs(entry_text(category, "label"))}));
    }
    // Example: if PREVIEW_ROWS were 5, 12 records would fill 5 rows and this label would say "ほか 7
    // 件".
    set_text(more_label_,
             total > shown
                 ? QStringLiteral("ほか %1 件").arg(static_cast<qulonglong>(total - shown))
                 : QString());
    more_label_->setVisible(total > shown);

    const std::vector<imp::FolderPlacement>& folders = plan_->folders;
    const QString places = listed(folders.size(), [&](std::size_t i) {
        const imp::FolderPlacement& placed = folders[i];
        // A placement without a key means that the entries of the folder are sorted by their
        // content, so it gets the same wording as the first item of the category combo.
        const QString where =
            placed.key.empty() ? QStringLiteral("内容に合わせる")
                               : qs(entry_text(resolve_cat(all_categories, placed.key), "label"));
        return QStringLiteral("%1 → %2").arg(qs(placed.folder), where);
    });
    set_text(folder_places_label_,
             folders.empty()
                 ? QString()
                 : QStringLiteral("%1の行き先: %2").arg(folder_word(file_.source), places));
    folder_places_label_->setVisible(!folders.empty());

    const Json& created = plan_->new_categories;
    const QString created_labels =
        listed(created.size(), [&](std::size_t i) { return qs(entry_text(created[i], "label")); });
    set_text(
        new_categories_label_,
        created.empty() ? QString() : QStringLiteral("新しく作るカテゴリ: %1").arg(created_labels));
    new_categories_label_->setVisible(!created.empty());

    // With nothing to import only cancelling is left. The button comes back when another encoding
    // or column yields records.
    import_btn_->setEnabled(total > 0);
}

// Hands the plan over to the caller and leaves plan_ null, so a second call returns null, and
// ask() answers false until _replan() has made another plan.
std::unique_ptr<imp::CategoryPlan> ForeignImportDialog::take_plan() {
    return std::move(plan_);
}

bool ForeignImportDialog::ask() {
    QPointer<ForeignImportDialog> self(this);
    // exec() runs a nested event loop until the window is gone; the close button rejects it.
    const int code = exec();
    // The order of the tests matters: plan_ is a member and may be read only once it is certain
    // that the dialog outlived exec().
    return !self.isNull() && code == QDialog::Accepted && plan_ != nullptr;
}

}  // namespace kiv::ui
