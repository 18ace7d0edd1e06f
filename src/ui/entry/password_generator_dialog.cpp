#include "ui/entry/password_generator_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "app/generator_settings.h"
#include "ui/common/dialogs.h"
#include "ui/common/qt_text.h"
#include "ui/common/settings_write.h"
#include "ui/style/window_geometry.h"
#include "ui/widgets/choice_buttons.h"
#include "ui/widgets/combo_width.h"
#include "ui/widgets/decorations.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/secret_text_box.h"
#include "ui/widgets/settings_frame.h"
#include "vault/passwords/password_checkup.h"

namespace kiv::ui {

namespace {

constexpr int METER_FULL_BITS = 128;
// The result box: rows enough for the longest password (128 characters) and the longest
// passphrase (10 words of 4 syllables, their separators, a capital and 2 digits) at the dialog's
// width, and a buffer that holds either.
constexpr int RESULT_ROWS = 4;
constexpr qsizetype RESULT_CAPACITY = 256;

// What the password check-up calls weak, for the strength line.
QString checkup_rule() {
    return QStringLiteral(
               "%1 ビット未満のものとよく使われるものは、パスワードの点検で弱いと判定されます")
        .arg(static_cast<int>(generator::WEAK_BELOW_BITS));
}

struct SeparatorChoice {
    const char* text;
    const char* label;
};
constexpr SeparatorChoice SEPARATOR_CHOICES[] = {
    {"-", "- （ハイフン）"}, {" ", "␣ （空白）"}, {".", ". （ピリオド）"}};

// A label and its control on one row. Every such row of both pages has the same height
// (same_height), so switching the mode does not move the rows.
QWidget* labelled_row(QWidget* parent, const QString& text, QWidget* field) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(make_label(row, text, FONT_S, FG_DIM));
    h->addSpacing(8);
    h->addWidget(field);
    h->addStretch(1);
    return row;
}

void same_height(std::initializer_list<QWidget*> rows) {
    int height = 0;
    for (QWidget* row : rows)
        height = std::max(height, row->sizeHint().height());
    for (QWidget* row : rows)
        row->setFixedHeight(height);
}

QSpinBox* make_count_box(QWidget* parent, int min, int max, const QString& name) {
    auto* box = new QSpinBox(parent);
    box->setRange(min, max);
    box->setFont(ui::font(FONT_S));
    box->setAccessibleName(name);
    return box;
}

}  // namespace

std::pair<QString, const char*> generated_strength(double bits) {
    if (bits < generator::WEAK_BELOW_BITS) return {QStringLiteral("弱い"), DANGER};
    if (bits < 100) return {QStringLiteral("普通"), STRENGTH_MEDIUM};
    return {QStringLiteral("強い"), STRENGTH_STRONG};
}

PasswordGeneratorDialog::PasswordGeneratorDialog(QWidget* parent, OnUse on_use, OnCopy on_copy)
    : QDialog(parent), on_use_(std::move(on_use)), on_copy_(std::move(on_copy)) {
    init_settings_dialog(this, QStringLiteral("パスワードを生成"));
    loaded_ = app::load_generator_options();
    options_ = loaded_;
    _build();
    _regenerate();
    place_on_parent(this, parent, fitted_size(this, QSize(440, 360)));
    show();
    raise();
    activateWindow();
    // The first control of the chosen mode, not the choice of mode.
    (mode_->chosen() == 1 ? words_ : length_)->setFocus(Qt::OtherFocusReason);
}

PasswordGeneratorDialog::~PasswordGeneratorDialog() {
    if (result_ != nullptr) result_->clear();
}

void PasswordGeneratorDialog::_build() {
    auto* body = new QVBoxLayout(this);
    body->setContentsMargins(24, 20, 24, 20);
    body->setSpacing(0);
    body->addWidget(make_settings_title(this, QStringLiteral("🎲 パスワードを生成")));
    body->addSpacing(8);
    body->addWidget(make_settings_text(
        this, QStringLiteral("ランダムな文字か、覚えやすい造語の組み合わせを作ります。")));
    body->addSpacing(12);

    mode_ = new ChoiceButtons(
        {QStringLiteral("ランダムな文字"), QStringLiteral("覚えやすいパスフレーズ")},
        options_.mode == GeneratorOptions::Mode::Passphrase ? 1 : 0, this);
    body->addWidget(mode_);
    body->addSpacing(10);

    pages_ = new QStackedWidget(this);
    auto* chars = new QWidget(pages_);
    auto* cv = new QVBoxLayout(chars);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(4);
    length_ =
        make_count_box(chars, generator::MIN_LENGTH, generator::MAX_LENGTH, QStringLiteral("長さ"));
    length_->setSuffix(QStringLiteral("文字"));
    length_->setValue(options_.length);
    QWidget* length_row = labelled_row(chars, QStringLiteral("長さ"), length_);
    cv->addWidget(length_row);
    const std::pair<QString, bool> class_boxes[] = {
        {QStringLiteral("大文字（A–Z）"), options_.upper},
        {QStringLiteral("小文字（a–z）"), options_.lower},
        {QStringLiteral("数字（0–9）"), options_.digits},
        {QStringLiteral("記号（!#$% など）"), options_.symbols}};
    auto* class_row = new QHBoxLayout();
    for (const auto& [text, on] : class_boxes) {
        QCheckBox* box = make_check_box(chars, text, FONT_S);
        box->setChecked(on);
        class_row->addWidget(box);
        classes_.push_back(box);
    }
    class_row->addStretch(1);
    cv->addLayout(class_row);
    ambiguous_ =
        make_check_box(chars, QStringLiteral("紛らわしい文字を除く（0 O o 1 l I | など）"), FONT_S);
    ambiguous_->setChecked(options_.exclude_ambiguous);
    cv->addWidget(ambiguous_);
    cv->addStretch(1);
    pages_->addWidget(chars);

    auto* phrase = new QWidget(pages_);
    auto* pv = new QVBoxLayout(phrase);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(4);
    words_ = make_count_box(phrase, generator::MIN_WORDS, generator::MAX_WORDS,
                            QStringLiteral("単語の数"));
    words_->setValue(options_.words);
    QWidget* words_row = labelled_row(phrase, QStringLiteral("単語の数"), words_);
    pv->addWidget(words_row);
    separator_ = new QComboBox(phrase);
    separator_->setFont(ui::font(FONT_S));
    separator_->setAccessibleName(QStringLiteral("区切り文字"));
    for (const auto& choice : SEPARATOR_CHOICES) {
        separator_->addItem(QString::fromUtf8(choice.label), QString::fromUtf8(choice.text));
        if (options_.separator == choice.text) separator_->setCurrentIndex(separator_->count() - 1);
    }
    fit_combo_to_items(separator_);
    QWidget* separator_row = labelled_row(phrase, QStringLiteral("区切り文字"), separator_);
    pv->addWidget(separator_row);
    same_height({length_row, words_row, separator_row});
    capital_ = make_check_box(phrase, QStringLiteral("大文字1つと数字2桁を入れる"), FONT_S);
    capital_->setChecked(options_.capital_and_digits);
    pv->addWidget(capital_);
    pv->addStretch(1);
    pages_->addWidget(phrase);
    pages_->setCurrentIndex(mode_->chosen());
    body->addWidget(pages_);
    body->addSpacing(12);

    result_ = new SecretTextBox(FONT_MONO, RESULT_ROWS, RESULT_CAPACITY, this);
    result_->setAccessibleName(QStringLiteral("生成したパスワード"));
    result_->offer_copy(static_cast<bool>(on_copy_));
    connect(result_, &SecretTextBox::copy_requested, this, [this] {
        if (on_copy_ && !result_->is_empty()) on_copy_(result_->text());
    });
    body->addWidget(result_);
    body->addSpacing(6);
    auto* meter_row = new QHBoxLayout();
    bar_ = new QProgressBar(this);
    bar_->setRange(0, METER_FULL_BITS);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(8);
    bar_->setAccessibleName(QStringLiteral("強度"));
    meter_row->addWidget(bar_, 1);
    meter_row->addSpacing(8);
    strength_ = make_label(this, QString(), FONT_S, FG);
    meter_row->addWidget(strength_);
    body->addLayout(meter_row);
    body->addSpacing(16);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    regenerate_btn_ = make_btn(
        this, QStringLiteral("再生成"), [this] { _regenerate(); }, ButtonStyle{.bg = ACCENT2});
    use_btn_ = make_btn(this, QStringLiteral("使う"), [this] { _use(); });
    cancel_btn_ = make_btn(
        this, QStringLiteral("キャンセル"), [this] { reject(); }, ButtonStyle{.bg = ACCENT2});
    buttons->addWidget(regenerate_btn_);
    buttons->addWidget(use_btn_);
    buttons->addWidget(cancel_btn_);
    buttons->addStretch(1);
    body->addLayout(buttons);

    // Random characters break anywhere, so that the rows stay full; words at their separators.
    const auto wrap_for_mode = [this](int index) {
        result_->set_wrap_mode(index == 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                          : QTextOption::WrapAnywhere);
    };
    wrap_for_mode(mode_->chosen());
    const auto changed = [this] { _option_changed(); };
    connect(mode_, &ChoiceButtons::chosen_changed, this, [this, changed, wrap_for_mode](int index) {
        pages_->setCurrentIndex(index);
        wrap_for_mode(index);
        changed();
    });
    connect(length_, &QSpinBox::valueChanged, this, changed);
    connect(words_, &QSpinBox::valueChanged, this, changed);
    connect(separator_, &QComboBox::currentIndexChanged, this, changed);
    for (QCheckBox* box : classes_) {
        connect(box, &QCheckBox::toggled, this, [this, box, changed](bool on) {
            // At least one class stays chosen.
            if (!on && std::none_of(classes_.begin(), classes_.end(),
                                    [](QCheckBox* b) { return b->isChecked(); })) {
                box->setChecked(true);
                return;
            }
            changed();
        });
    }
    connect(ambiguous_, &QCheckBox::toggled, this, changed);
    connect(capital_, &QCheckBox::toggled, this, changed);
}

void PasswordGeneratorDialog::_option_changed() {
    // Return in a count box reports its value again although nothing changed.
    const GeneratorOptions shown = options_;
    _read_options();
    if (options_ != shown) _regenerate();
}

void PasswordGeneratorDialog::_read_options() {
    GeneratorOptions o;
    o.mode = mode_->chosen() == 1 ? GeneratorOptions::Mode::Passphrase
                                  : GeneratorOptions::Mode::Characters;
    o.length = length_->value();
    o.upper = classes_[0]->isChecked();
    o.lower = classes_[1]->isChecked();
    o.digits = classes_[2]->isChecked();
    o.symbols = classes_[3]->isChecked();
    o.exclude_ambiguous = ambiguous_->isChecked();
    o.words = words_->value();
    o.separator = separator_->currentData().toString().toStdString();
    o.capital_and_digits = capital_->isChecked();
    options_ = generator::normalized(o);
}

void PasswordGeneratorDialog::_regenerate() {
    _read_options();
    bool flagged = false;  // the check-up would list it as weak
    try {
        const Secret pw = generator::generate(options_);
        result_->set_text(pw.view());
        flagged = checkup::weakness(pw.view()).has_value();
    } catch (const std::exception& e) {
        result_->clear();
        dialogs().error(this, QStringLiteral("エラー"),
                        QStringLiteral("パスワードを生成できませんでした:\n%1").arg(qs(e.what())));
        return;
    }
    const double bits = generator::strength_bits(options_);
    const auto [word, colour] = generated_strength(bits);
    strength_->setText(
        QStringLiteral("%1 ビット（%2）%3")
            .arg(QString::number(static_cast<int>(std::floor(bits))), word,
                 flagged ? QStringLiteral("・点検で弱いと判定されます") : QString()));
    strength_->setToolTip(checkup_rule());
    strength_->setAccessibleDescription(checkup_rule());
    strength_->setStyleSheet(QStringLiteral("color: %1;").arg(QString::fromLatin1(colour)));
    strength_->setAccessibleName(strength_->text());
    bar_->setValue(std::min(METER_FULL_BITS, static_cast<int>(std::floor(bits))));
    bar_->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; }"
                                       "QProgressBar::chunk { background: %2; }")
                            .arg(QString::fromLatin1(BORDER), QString::fromLatin1(colour)));
}

void PasswordGeneratorDialog::_use() {
    const QString password = result_->text();
    if (password.isEmpty()) return;
    if (on_use_) on_use_(password);
    accept();
}

void PasswordGeneratorDialog::done(int result) {
    _remember_options();
    result_->clear();
    QDialog::done(result);
}

void PasswordGeneratorDialog::_remember_options() {
    if (options_ == loaded_) return;
    if (write_settings_or_report(this, [this] { app::save_generator_options(options_); })) {
        loaded_ = options_;
    }
}

}  // namespace kiv::ui
