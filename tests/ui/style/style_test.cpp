#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>

#include "support/test_env.h"
#include "ui/common/app_icon.h"
#include "ui/common/qt_dialogs.h"
#include "ui/main/main_window_test_helpers.h"
#include "ui/qt_translations.h"
#include "ui/style/fonts.h"
#include "ui/style/palette.h"
#include "ui/style/style_entry.h"
#include "ui/style/window_geometry.h"
#include "ui/unlock/recovery_code_dialog.h"
#include "ui/unlock/unlock_test_helpers.h"
#include "ui/widgets/choice_buttons.h"
#include "ui/widgets/flat_button.h"
#include "ui/widgets/strength_meter.h"
#include "ui/widgets/wrap_label.h"

namespace kiv::ui {
namespace {

class StyleTest : public ::testing::Test {
protected:
    void SetUp() override { test::ensure_gui_app(); }
};

struct StrengthCase {
    QString pw;
    QString text;
    const char* colour;
};

TEST_F(StyleTest, StrengthFollowsTheLengthInCharactersOnly) {
    const std::vector<StrengthCase> cases = {
        {QString(), QString(), FG_DIM},
        {QStringLiteral("a"), QStringLiteral("弱い（あと11文字以上）"), DANGER},
        {QStringLiteral("abcdefghijk"), QStringLiteral("弱い（あと1文字以上）"), DANGER},
        {QStringLiteral("!!!!!!!!!!!"), QStringLiteral("弱い（あと1文字以上）"), DANGER},
        {QStringLiteral("abcdefghijkl"), QStringLiteral("普通"), STRENGTH_MEDIUM},
        {QStringLiteral("abcdefghijklmno"), QStringLiteral("普通"), STRENGTH_MEDIUM},
        {QStringLiteral("abcdefghijklmnop"), QStringLiteral("強い"), STRENGTH_STRONG},
        // Kana count as one character each (12 characters, 36 UTF-8 bytes).
        {QStringLiteral("さくらもちとあおいうみだよ").left(12), QStringLiteral("普通"),
         STRENGTH_MEDIUM},
        // Characters outside the BMP count once, not as two UTF-16 units.
        {QStringLiteral("😀😀😀😀😀😀"), QStringLiteral("弱い（あと6文字以上）"), DANGER},
    };
    for (const auto& c : cases) {
        const auto [text, colour] = master_password_strength(c.pw);
        EXPECT_EQ(text, c.text) << c.pw.toStdString();
        EXPECT_EQ(colour, QColor(QString::fromLatin1(c.colour))) << c.pw.toStdString();
    }
}

TEST_F(StyleTest, MeterFollowsTypingPasteDeleteAndSetText) {
    QWidget parent;
    QLineEdit field(&parent);
    field.setText(QStringLiteral("abcdefghijklmnop"));
    QLabel* meter = attach_strength_meter(&parent, &field);
    EXPECT_EQ(meter->text(), QStringLiteral("強い"));  // shown at once

    field.clear();
    EXPECT_EQ(meter->text(), QString());
    QTest::keyClicks(&field, QStringLiteral("abc"));
    EXPECT_EQ(meter->text(), QStringLiteral("弱い（あと9文字以上）"));
    field.selectAll();
    field.insert(QStringLiteral("pasted text 12"));  // what a paste does
    EXPECT_EQ(meter->text(), QStringLiteral("普通"));
    QTest::keyClick(&field, Qt::Key_Backspace);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(meter->text(), QStringLiteral("普通"));  // 12 characters left
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(meter->text(), QStringLiteral("弱い（あと1文字以上）"));
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_Delete);
    EXPECT_EQ(meter->text(), QString());
}

TEST_F(StyleTest, StyledEntryMasksWithTheBlackCircleAndUsesTheEntryFont) {
    QLineEdit e;
    style_entry(&e, QStringLiteral("●"));
    EXPECT_EQ(e.echoMode(), QLineEdit::Password);
    EXPECT_TRUE(e.styleSheet().contains(QStringLiteral("lineedit-password-character: 9679")));
    EXPECT_TRUE(e.font().bold());
    EXPECT_EQ(e.font().pointSize(), 12);
    QLineEdit plain;
    style_entry(&plain);
    EXPECT_EQ(plain.echoMode(), QLineEdit::Normal);
}

// How many pixels of `image` have exactly `colour`.
int pixels_of(const QImage& image, const char* colour) {
    const QRgb wanted = QColor(QString::fromLatin1(colour)).rgb();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffff) == (wanted & 0xffffff)) ++n;
        }
    }
    return n;
}

TEST_F(StyleTest, EveryButtonShowsAccent2AndLightTextWhilePressedWhateverItsColours) {
    struct Case {
        const char* bg;
        const char* fg;
    };
    for (const Case c :
         {Case{BTN_BG, BTN_FG}, Case{ACCENT2, BTN_FG}, Case{DANGER, BTN_FG}, Case{SIDE_BG, FG}}) {
        // Solid squares as the text: their inside shows the text colour unblended.
        FlatButton* b = make_btn(nullptr, QStringLiteral("■■■■"), {},
                                 ButtonStyle{.bg = c.bg, .fg = c.fg, .width = 4});
        b->resize(b->sizeHint());
        const QImage idle = b->grab().toImage();
        EXPECT_GT(pixels_of(idle, c.bg), 0) << c.bg;
        b->setDown(true);
        const QImage pressed = b->grab().toImage();
        const int area = pressed.width() * pressed.height();
        EXPECT_GT(pixels_of(pressed, ACCENT2), area / 3) << c.bg;
        EXPECT_GT(pixels_of(pressed, BTN_FG), area / 20) << c.bg;
        if (QString::fromLatin1(c.fg) != QString::fromLatin1(BTN_FG)) {
            EXPECT_EQ(pixels_of(pressed, c.fg), 0) << c.bg;  // not its own text colour
        }
        EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_FALSE(b->autoDefault());
        delete b;
    }
}

TEST_F(StyleTest, ButtonWidthCountsDigitWideCharactersButNeverClipsItsText) {
    // A character is as wide as "0" in FONT_B, not a full-width glyph; the text inset (8 px) and
    // the border (1 px) on either side come on top.
    const QFontMetrics fm(font(FONT_B));
    for (const int chars : {4, 10, 20}) {
        FlatButton* b = make_btn(nullptr, QStringLiteral("OK"), {}, ButtonStyle{.width = chars});
        const int digits = fm.horizontalAdvance(QString(chars, QLatin1Char('0')));
        EXPECT_NEAR(b->sizeHint().width(), digits + 2 * 8 + 2, 1) << chars;
        EXPECT_LT(b->sizeHint().width(), fm.horizontalAdvance(QString(chars, QChar(u'あ'))))
            << chars;
        delete b;
    }
    FlatButton* wide = make_btn(nullptr, QStringLiteral("データを初期化して最初からやり直す"), {},
                                ButtonStyle{.width = 4});
    EXPECT_GE(wide->sizeHint().width(),
              QFontMetrics(wide->font()).horizontalAdvance(wide->text()) + 16);
    delete wide;
}

TEST_F(StyleTest, LinesBreakBetweenWordsAndFitTheirWidth) {
    struct Case {
        FontSpec font;
        int width;
        QString text;
        QStringList lines;
    };
    const std::vector<Case> cases = {
        // After a full stop, not inside a word.
        {FONT_S,
         332,
         QStringLiteral("PINが使用できません。マスターパスワードで開いてください。"),
         {QStringLiteral("PINが使用できません。"),
          QStringLiteral("マスターパスワードで開いてください。")}},
        // Before an opening bracket, after a closing one; the explicit break is kept.
        {FontSpec{UI_FAMILY, 8},
         332,
         QStringLiteral("ヒント：記号を混ぜるより、長い言葉の組み合わせ\n"
                        "（例：さくらもちとあおいうみ2024）の方が安全で覚えやすいです。"),
         {QStringLiteral("ヒント：記号を混ぜるより、長い言葉の組み合わせ"),
          QStringLiteral("（例：さくらもちとあおいうみ2024）"),
          QStringLiteral("の方が安全で覚えやすいです。")}},
        {FONT_S,
         300,
         QStringLiteral("パスワードをコピーしました（あと30秒でクリップボードを消去します）"),
         {QStringLiteral("パスワードをコピーしました"),
          QStringLiteral("（あと30秒でクリップボードを消去します）")}},
        // Latin text at spaces.
        {FONT_S,
         QFontMetrics(font(FONT_S)).horizontalAdvance(QStringLiteral("one two three f")),
         QStringLiteral("one two three four five six"),
         {QStringLiteral("one two three"), QStringLiteral("four five six")}},
        // Never at a no-break space...
        {FONT_S,
         QFontMetrics(font(FONT_S)).horizontalAdvance(QStringLiteral("one two three f")),
         QStringLiteral("one two three\u00a0four"),
         {QStringLiteral("one two"), QStringLiteral("three\u00a0four")}},
        // ...nor between a number and the Japanese word that counts it...
        {FONT_S,
         QFontMetrics(font(FONT_S)).horizontalAdvance(QStringLiteral("同じものが 12")) + 2,
         QStringLiteral("同じものが 12 件です。"),
         {QStringLiteral("同じものが"), QStringLiteral("12 件です。")}},
        {FONT_S,
         QFontMetrics(font(FONT_S)).horizontalAdvance(QStringLiteral("あと 30")) + 2,
         QStringLiteral("あと 30 秒"),
         {QStringLiteral("あと"), QStringLiteral("30 秒")}},
        // ...but a number before a Latin word is a word like any other.
        {FONT_S,
         QFontMetrics(font(FONT_S)).horizontalAdvance(QStringLiteral("version 2")) + 2,
         QStringLiteral("version 2 is out"),
         {QStringLiteral("version 2"), QStringLiteral("is out")}},
        // Short enough: unchanged.
        {FONT_S,
         332,
         QStringLiteral("パスワードが違います"),
         {QStringLiteral("パスワードが違います")}},
    };
    for (const Case& c : cases) {
        const QFont f = font(c.font);
        const QString wrapped = wrap_text(c.text, f, c.width);
        EXPECT_EQ(wrapped.split(QLatin1Char('\n')), c.lines) << c.text.toStdString();
        for (const QString& line : wrapped.split(QLatin1Char('\n')))
            EXPECT_LE(QFontMetrics(f).horizontalAdvance(line), c.width) << line.toStdString();
    }
}

// Where the label's font has no Japanese (Wine's stand-in for a missing face, here DejaVu Sans),
// another font draws those glyphs, with taller lines: the label still asks for the height its
// lines take when painted, so that none is cut or drawn over the next.
TEST_F(StyleTest, LabelIsAsTallAsItsLinesPaintedAlsoInAFallbackFont) {
    const QString text = QStringLiteral(
        "ヒント：記号を混ぜるより、長い言葉の組み合わせ\n"
        "（例：さくらもちとあおいうみ2024）の方が安全で覚えやすいです。");
    for (const QFont& f : {font(FONT_S), QFont(QStringLiteral("DejaVu Sans"), 8)}) {
        for (const int wrap : {332, WrapLabel::FIT_WIDTH}) {
            WrapLabel label(text, wrap, nullptr);
            label.setFont(f);
            const QString shown = wrap_text(text, f, 332);
            ASSERT_EQ(shown.count(QLatin1Char('\n')), 2) << f.family().toStdString();
            qreal painted = 0;
            for (const QString& line : shown.split(QLatin1Char('\n'))) {
                QTextLayout layout(line, f);
                layout.beginLayout();
                QTextLine l = layout.createLine();
                l.setLineWidth(10000);
                layout.endLayout();
                painted += l.height();
            }
            const int height = wrap == WrapLabel::FIT_WIDTH ? label.heightForWidth(332)
                                                            : label.sizeHint().height();
            EXPECT_GE(height, static_cast<int>(painted)) << f.family().toStdString() << " " << wrap;
        }
    }
}

TEST_F(StyleTest, PhraseWiderThanTheLineIsBrokenInsideAndNothingIsLost) {
    const QFont f = font(FONT_S);
    const QString text = QStringLiteral("あいうえおかきくけこさしすせそたちつてと、なにぬねの");
    const QString wrapped = wrap_text(text, f, 80);
    const QStringList lines = wrapped.split(QLatin1Char('\n'));
    EXPECT_GT(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), text);
    for (const QString& line : lines)
        EXPECT_LE(QFontMetrics(f).horizontalAdvance(line), 80) << line.toStdString();
}

// A path breaks after its separators, "\\" as "/", whichever system shows it: a line ends with a
// separator unless it ends inside a name wider than a whole line.
TEST_F(StyleTest, PathsBreakAfterTheirSeparators) {
    const QFont f = font(FontSpec{MONO_FAMILY, 9, true});  // the data location box
    const QFontMetrics fm(f);
    const int width = 160;
    const QStringList paths = {
        QStringLiteral("C:\\Users\\yamada\\Documents\\kiv_passwords.dat"),
        QStringLiteral("C:\\Users\\山田太郎\\OneDrive\\ドキュメント\\kiv_passwords.dat"),
        QStringLiteral("/home/yamada/Documents/kiv_passwords.dat"),
        QStringLiteral("D:\\a_folder_name_far_wider_than_one_line_of_the_box\\kiv.dat"),
    };
    const auto is_separator = [](QChar c) { return c == u'\\' || c == u'/'; };
    // The name (between separators) that holds the character at `pos`.
    const auto name_at = [&](const QString& path, qsizetype pos) {
        qsizetype from = pos, to = pos;
        while (from > 0 && !is_separator(path[from - 1]))
            --from;
        while (to < path.size() && !is_separator(path[to]))
            ++to;
        return path.mid(from, to - from);
    };
    for (const QString& path : paths) {
        const QStringList lines = wrap_text(path, f, width).split(QLatin1Char('\n'));
        EXPECT_GT(lines.size(), 1) << path.toStdString();
        EXPECT_EQ(lines.join(QString()), path) << path.toStdString();
        qsizetype end = 0;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            EXPECT_LE(fm.horizontalAdvance(line), width) << line.toStdString();
            end += line.size();
            if (i + 1 == lines.size() || is_separator(line.back())) continue;
            EXPECT_GT(fm.horizontalAdvance(name_at(path, end - 1)), width)
                << path.toStdString() << ": a line ends in a short name: " << line.toStdString();
        }
        // As many folders as fit on the first line: not the drive alone when its first folder
        // fits beside it.
        const qsizetype first_folder_end =
            path.indexOf(QRegularExpression(QStringLiteral("[\\\\/]")), 3);
        if (fm.horizontalAdvance(path.left(first_folder_end + 1)) <= width) {
            EXPECT_GE(lines[0].size(), first_folder_end + 1) << path.toStdString();
        }
    }
}

TEST_F(StyleTest, ButtonRunsItsCommandOnClick) {
    int clicks = 0;
    FlatButton* b = make_btn(nullptr, QStringLiteral("x"), [&] { ++clicks; });
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    b->setEnabled(false);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    delete b;
}

TEST_F(StyleTest, ScreenPlacementIsNotClampedParentPlacementIs) {
    // Centred on the screen: floor division, negative positions allowed.
    EXPECT_EQ(screen_centred_position(QRect(0, 0, 1000, 700), QSize(520, 320)), QPoint(240, 190));
    EXPECT_EQ(screen_centred_position(QRect(0, 0, 400, 300), QSize(521, 401)), QPoint(-61, -51));
    // Centred on a parent at the top-left corner that is smaller than the dialog: (0, 0).
    EXPECT_EQ(parent_centred_position(QRect(0, 0, 200, 100), QSize(520, 400)), QPoint(0, 0));
    EXPECT_EQ(parent_centred_position(QRect(100, 50, 420, 400), QSize(520, 400)), QPoint(50, 50));
    EXPECT_EQ(floor_div(-1, 2), -1);
    EXPECT_EQ(floor_div(7, 2), 3);
}

// Real windows placed by those rules.
class StylePlacementTest : public test::MainWindowFixture {};

TEST_F(StylePlacementTest, DialogCentredOnAParentIsClampedAtTheScreenCorner) {
    struct Case {
        QRect parent;
        QPoint expected;  // of the 520 x 400 recovery code dialog
    };
    const std::vector<Case> cases = {
        {QRect(0, 0, 200, 100), QPoint(0, 0)},          // would be (-160, -150)
        {QRect(300, 200, 420, 400), QPoint(250, 200)},  // centred, nothing to clamp
        {QRect(10, 300, 300, 200), QPoint(0, 200)},     // clamped on the left only
    };
    for (const Case& c : cases) {
        QWidget parent;
        parent.setGeometry(c.parent);
        parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
        auto* d = new RecoveryCodeDialog(&parent, "ABCDE-FGHJK-LMNPQ-RSTUV", {});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
        EXPECT_EQ(d->size(), QSize(520, 400));
        EXPECT_EQ(d->pos(), c.expected) << c.parent.x() << "," << c.parent.y();
    }
}

TEST_F(StyleTest, FontSubstitutionsNameInstalledFaces) {
    install_font_substitutions();
    // The Windows family names resolve to installed faces.
    EXPECT_EQ(QFontInfo(font(FONT_S)).family(), QStringLiteral("Noto Sans CJK JP"));
    const QString mono = QFontInfo(font(FONT_MONO)).family();
    EXPECT_TRUE(mono.contains(QStringLiteral("Mono"))) << mono.toStdString();
    EXPECT_TRUE(QFontInfo(font(FONT_MONO)).fixedPitch());
    const QFont h = font(FONT_H);
    EXPECT_EQ(h.family(), QStringLiteral("Yu Gothic UI"));
    EXPECT_EQ(h.pointSize(), 18);
    EXPECT_TRUE(h.bold());
}

TEST_F(StyleTest, QtsOwnTextsAreJapanese) {
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    const auto look_in = [] { return QCoreApplication::translate("QFileDialog", "Look in:"); };
    ASSERT_TRUE(install_qt_translations());
    EXPECT_EQ(cancel(), QStringLiteral("キャンセル"));
    EXPECT_NE(look_in(), QStringLiteral("Look in:"));
    EXPECT_TRUE(install_qt_translations());  // a second call changes nothing
    EXPECT_EQ(QCoreApplication::instance()->findChildren<QTranslator*>().size(), 1);
}

TEST_F(StyleTest, QtSaveDialogAsksBeforeReplacingUnlessTheFlowAsksItself) {
    for (const bool confirm : {true, false}) {
        FileDialogRequest request;
        request.title = QStringLiteral("保存先");
        request.confirm_overwrite = confirm;
        std::optional<bool> asks;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                asks = !d->testOption(QFileDialog::DontConfirmOverwrite);
                d->reject();
            }
        });
        driver.start(20);
        EXPECT_FALSE(QtDialogs().save_file(nullptr, request).has_value());
        driver.stop();
        ASSERT_TRUE(asks.has_value()) << confirm;
        EXPECT_EQ(*asks, confirm);
    }
}

TEST_F(StyleTest, MissingOrBrokenIconLeavesTheDefaultIcon) {
    test::TempDir dir;
    QWidget w;
    const QIcon before = w.windowIcon();
    set_app_icon(&w, dir / "icon.ico");  // missing
    EXPECT_EQ(w.windowIcon().cacheKey(), before.cacheKey());
    test::write_file(dir / "broken.ico", "not an icon");
    set_app_icon(&w, dir / "broken.ico");
    EXPECT_EQ(w.windowIcon().cacheKey(), before.cacheKey());
}

TEST_F(StyleTest, ShippedIconBecomesTheWindowIconInEverySize) {
    ASSERT_TRUE(std::filesystem::is_regular_file(ICON_PATH())) << ICON_PATH();
    QWidget w;
    set_app_icon(&w);
    const QList<QSize> sizes = w.windowIcon().availableSizes();
    for (const int n : {16, 32, 48, 64, 128, 256}) {
        EXPECT_TRUE(sizes.contains(QSize(n, n))) << n;
    }
    // Drawn, not blank: the middle of the 32-px image is the padlock, not the transparent corner.
    const QImage img = w.windowIcon().pixmap(QSize(32, 32)).toImage();
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(img.pixel(16, 16)), 255);
}

TEST_F(StyleTest, ChoiceButtonsKeepOneChosenAndRepaintTheColumn) {
    ChoiceButtons c({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, 0, nullptr);
    int changed = -1;
    QObject::connect(&c, &ChoiceButtons::chosen_changed, [&](int i) { changed = i; });
    QTest::mouseClick(c.button(2), Qt::LeftButton);
    EXPECT_EQ(c.chosen(), 2);
    EXPECT_EQ(changed, 2);
    EXPECT_TRUE(c.button(2)->styleSheet().contains(QString::fromLatin1(ACCENT)));
    EXPECT_TRUE(c.button(0)->styleSheet().contains(QString::fromLatin1(SIDE_BG)));
}

}  // namespace
}  // namespace kiv::ui
