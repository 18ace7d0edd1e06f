// A masked text longer than its field: whatever the field's width, the glyph at its left edge is
// a whole "●", as wide on screen as the first glyph of the text when it is shown from its start.

#include "ui/style/masked_field.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include "ui/style/style_entry.h"
#include "ui/unlock/unlock_test_helpers.h"

namespace kiv::ui {
namespace {

// Columns of ink (dark pixels) from the first one in the field's middle row, inside the ring.
int first_glyph_width(QLineEdit* field) {
    const QImage image = field->grab().toImage();
    const int y = image.height() / 2;
    int x = 1;
    while (x < image.width() - 1 && image.pixelColor(x, y).lightness() >= 128)
        ++x;
    int run = 0;
    while (x + run < image.width() - 1 && image.pixelColor(x + run, y).lightness() < 128)
        ++run;
    return run;
}

TEST(MaskedFieldTest, ALongMaskedTextShowsNoCutGlyphAtTheLeftEdge) {
    test::ensure_gui_app();
    QWidget window;
    QLineEdit* field = make_masked_field(&window, QStringLiteral("2段階認証コード（任意）"));
    auto* other = new QLineEdit(&window);  // holds the focus: no text cursor is drawn
    other->move(0, 60);
    window.resize(400, 120);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();
    const QString key = QStringLiteral(
        "otpauth://totp/Example:alice?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=8");
    field->setText(key);

    field->setFixedWidth(224);
    field->setCursorPosition(0);
    const int whole = first_glyph_width(field);
    ASSERT_GT(whole, 4);
    const QSize hint = field->sizeHint();
    // Scrolled to the end from the start, and then, from there, made wider and narrower.
    for (int width = 150; width <= 300; width += 7) {
        field->setFixedWidth(width);
        field->setCursorPosition(0);
        field->grab();
        field->setCursorPosition(static_cast<int>(key.size()));
        EXPECT_EQ(first_glyph_width(field), whole) << "width " << width;
        for (const int other_width : {width + 5, width - 3}) {
            field->setFixedWidth(other_width);
            EXPECT_EQ(first_glyph_width(field), whole)
                << "width " << width << " then " << other_width;
        }
        // The sizes it asks for do not follow the margin.
        EXPECT_EQ(field->sizeHint(), hint) << width;
    }
    set_masked(field, false);
    EXPECT_EQ(field->textMargins(), QMargins());
}

}  // namespace
}  // namespace kiv::ui
