/*
 * Shows a secret out of one wiping buffer of UTF-16 units. set_text decodes into that buffer, and
 * painting and line counting lay out a string that borrows it, so both break lines by the same
 * code. Changes of the text are reported to assistive technology, which reads it through the
 * accessible class here. The old text has to be taken before the buffer is overwritten, and the
 * new one is reported only once buffer and length agree.
 */
#include "ui/widgets/secret_text_box.h"

#include <openssl/crypto.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringDecoder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "ui/style/char_width.h"
#include "ui/style/palette.h"
#include "ui/widgets/accessibility_notice.h"

namespace kiv::ui {
namespace {

constexpr int BORDER_PX = 1;
constexpr int PAD_X = 4;  // as the single-line fields
constexpr int PAD_Y = 3;
// The width the box asks for, in characters; the layout usually gives it the dialog's width.
constexpr int HINT_CHARS = 40;

// What a screen reader sees: static text named by the accessible name, whose value and text are
// the secret. Nothing can be selected and there is no caret.
class SecretTextBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit SecretTextBoxAccessible(SecretTextBox* box)
        : QAccessibleWidget(box, QAccessible::StaticText) {}

    // The base class does not offer the text interface, so without this branch a screen reader
    // could not reach the text methods below.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->text();
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // `end` is exclusive: 2 and 5 give three units from index 2. An `end` before `start` is held
    // at length 0, because mid() takes a negative length as "up to the end" and would return the
    // rest of the text.
    QString text(int start, int end) const override {
        return box()->text().mid(start, std::max(0, end - start));
    }
    int characterCount() const override { return static_cast<int>(box()->length()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    SecretTextBox* box() const { return static_cast<SecretTextBox*>(widget()); }
};

// Qt asks the installed factories by class name; null means that this one does not serve the
// object, and the search goes on.
QAccessibleInterface* accessible_for(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(SecretTextBox::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new SecretTextBoxAccessible(static_cast<SecretTextBox*>(object));
    }
    return nullptr;
}

}  // namespace

SecretTextBox::SecretTextBox(const FontSpec& spec, int rows, qsizetype capacity, QWidget* parent)
    : QWidget(parent),
      rows_(std::max(1, rows)),
      copy_(new QAction(QStringLiteral("コピー"), this)) {
    // The factory list belongs to the whole process, so the static makes the first box install it
    // and later boxes skip it.
    static const bool accessible_installed = [] {
        QAccessible::installFactory(&accessible_for);
        return true;
    }();
    (void)accessible_installed;
    // At least one unit, even for a capacity of 0 or less.
    buffer_.resize(static_cast<std::size_t>(std::max<qsizetype>(1, capacity)));
    setFont(ui::font(spec));
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    copy_->setShortcut(QKeySequence::Copy);
    // Ctrl+C acts only while this box itself has the focus, which leaves the key to other fields
    // in the window.
    copy_->setShortcutContext(Qt::WidgetShortcut);
    connect(copy_, &QAction::triggered, this, [this] {
        if (!is_empty()) emit copy_requested();
    });
    offer_copy(false);
}

SecretTextBox::~SecretTextBox() {
    clear();
}

// The text before is copied only while accessibility is active, and first of all, since the buffer
// is wiped or replaced further down.
void SecretTextBox::set_text(std::string_view utf8) {
    const QString before = QAccessible::isActive() ? text() : QString();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // An upper bound taken from the byte count, not the decoded length: 20 kana of 3 bytes each
    // ask for room for 60 bytes but fill 20 units. The buffer may therefore grow for a text that
    // would have fitted.
    const auto needed =
        static_cast<std::size_t>(decoder.requiredSpace(static_cast<qsizetype>(utf8.size())));
    // Growth at least doubles the size: with 64 units and 100 needed, the new buffer has 128.
    if (needed > buffer_.size()) {
        // Longer than any text before: a larger buffer; the old one is wiped as it goes.
        decltype(buffer_) larger(std::max(needed, 2 * buffer_.size()));
        buffer_.swap(larger);
    } else {
        // The whole buffer is wiped, not just the part about to be written: 10 units over a text
        // of 30 would otherwise leave units 10 to 29 of the old one. The size is in bytes, hence
        // the sizeof.
        OPENSSL_cleanse(buffer_.data(), buffer_.size() * sizeof(char16_t));
    }
    auto* start = reinterpret_cast<QChar*>(buffer_.data());
    QChar* end = decoder.appendToBuffer(start, QByteArrayView(utf8.data(), utf8.size()));
    // The decoder returns the end of what it wrote, so the length counts UTF-16 units, not bytes
    // or characters.
    length_ = end - start;
    notify_text_changed(before);
    update();
}

// The buffer is wiped even when the box is empty already; listeners and the screen hear of it only
// if there was a text.
void SecretTextBox::clear() {
    const QString before = QAccessible::isActive() && length_ > 0 ? text() : QString();
    OPENSSL_cleanse(buffer_.data(), buffer_.size() * sizeof(char16_t));
    const bool had_text = length_ > 0;
    // Reset before the notification, which calls text() for the new value and must find it empty.
    length_ = 0;
    if (had_text) {
        notify_text_changed(before);
        update();
    }
}

QString SecretTextBox::text() const {
    return QString(reinterpret_cast<const QChar*>(buffer_.data()), length_);
}

// Valid only until the next set_text() or clear(), which overwrite or free the characters it
// points to.
QString SecretTextBox::borrowed_text() const {
    return QString::fromRawData(reinterpret_cast<const QChar*>(buffer_.data()), length_);
}

void SecretTextBox::set_wrap_mode(QTextOption::WrapMode mode) {
    if (mode == wrap_) return;
    wrap_ = mode;
    update();
}

void SecretTextBox::offer_copy(bool on) {
    if (on) {
        // A widget shortcut works only on widgets the action has been added to, so adding and
        // removing it also switches Ctrl+C.
        addAction(copy_);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    } else {
        removeAction(copy_);
        setContextMenuPolicy(Qt::NoContextMenu);
    }
    // Disabled as well as removed, so that triggering it through copy_action() does nothing
    // either.
    copy_->setEnabled(on);
}

// createLine() returns an invalid line once the text is used up, which ends the loop. Each line
// starts at the summed height of those above it.
int SecretTextBox::lay_out(QTextLayout& layout, qreal width) const {
    QTextOption option;
    option.setWrapMode(wrap_);
    layout.setTextOption(option);
    int lines = 0;
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    return lines;
}

// Matches the inner width paintEvent uses: a box 200 px wide leaves 200 - 2 * (1 + 4) = 190. The
// floor of 1 covers a box narrower than its own edges.
int SecretTextBox::text_width() const {
    return std::max(1, width() - 2 * (BORDER_PX + PAD_X));
}

int SecretTextBox::lines_needed() const {
    if (is_empty()) return 0;
    QTextLayout layout(borrowed_text(), font(), this);
    return lay_out(layout, text_width());
}

QSize SecretTextBox::sizeHint() const {
    // Rounded up after multiplying, so the fractions of all rows count: 3 rows of 17.3 px make
    // 51.9, so 52, and the edges add 8.
    const int rows_height = static_cast<int>(std::ceil(rows_ * QFontMetricsF(font()).height()));
    return {chars_width(this, HINT_CHARS) + 2 * (BORDER_PX + PAD_X),
            rows_height + 2 * (BORDER_PX + PAD_Y)};
}

QSize SecretTextBox::minimumSizeHint() const {
    return {chars_width(this, 8) + 2 * (BORDER_PX + PAD_X), sizeHint().height()};
}

void SecretTextBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(QString::fromLatin1(ENTRY_BG)));
    p.setPen(QColor(QString::fromLatin1(hasFocus() ? ACCENT : BORDER)));
    // A 1-px outline is drawn one pixel beyond the rectangle's width and height, so it is shrunk
    // to keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (is_empty()) return;
    const QRect inside = rect().adjusted(BORDER_PX + PAD_X, BORDER_PX + PAD_Y, -(BORDER_PX + PAD_X),
                                         -(BORDER_PX + PAD_Y));
    // Lines beyond the reserved rows are cut off here instead of running over the padding and the
    // ring.
    p.setClipRect(inside);
    p.setPen(QColor(QString::fromLatin1(ENTRY_FG)));
    QTextLayout layout(borrowed_text(), font(), this);
    lay_out(layout, inside.width());
    layout.draw(&p, inside.topLeft());
}

void SecretTextBox::changeEvent(QEvent* event) {
    // The size hints are computed from the font, so the layout has to ask for them again.
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

void SecretTextBox::notify_text_changed(const QString& before) {
    if (!QAccessible::isActive()) return;
    // Position 0 with both full texts reports the change as a replacement of the whole.
    QAccessibleTextUpdateEvent changed(this, 0, before, text());
    notify_accessibility(changed);
}

}  // namespace kiv::ui
