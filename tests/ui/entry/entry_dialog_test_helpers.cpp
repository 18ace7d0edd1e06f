#include "ui/entry/entry_dialog_test_helpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "vault/model/categories.h"

namespace kiv::test {

void EntryDialogFixture::SetUp() {
    MainWindowFixture::SetUp();
    saves = 0;
}

ui::EntryDialog& EntryDialogFixture::open_dialog(const QString& mode,
                                                 std::optional<std::size_t> idx,
                                                 const std::string& default_cat) {
    if (!window) open_window(/*show=*/true);
    dlg = new ui::EntryDialog(
        window.get(), store(), mode, idx, default_cat, [this] { ++saves; }, &window->copier());
    return *dlg;
}

void EntryDialogFixture::type(const std::string& key, const QString& text) {
    QLineEdit* e = dlg->field(key);
    ASSERT_NE(e, nullptr) << key;
    // As typed or pasted by the user (QTest's key clicks know only ASCII).
    e->selectAll();
    e->del();
    e->insert(text);
}

QString EntryDialogFixture::text_of(const std::string& key) const {
    QLineEdit* e = dlg->field(key);
    return e != nullptr ? e->text() : QStringLiteral("<no field>");
}

void EntryDialogFixture::click_chip(const std::string& key) {
    auto it = dlg->cat_btns().find(key);
    ASSERT_NE(it, dlg->cat_btns().end()) << key;
    QTest::mouseClick(it->second.chip, Qt::LeftButton);
}

bool EntryDialogFixture::dialog_gone() {
    flush_events();
    return dlg.isNull();
}

Json numbered_categories(int n) {
    Json cats = Json::array();
    for (int i = 0; i < n; ++i) {
        cats.push_back(category_list::make_category(
            "k" + std::to_string(i), "cat" + std::to_string(i), static_cast<std::size_t>(i)));
    }
    return cats;
}

}  // namespace kiv::test
