#pragma once

// Checks shared by the window tests for their single-line fields: no length limit anywhere, and
// masked fields that an input method can still compose into (Japanese phrases, dead keys) while
// nothing learns or predicts their text.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QWidget>

namespace kiv::test {

// Longer than Qt's default limit of 32767 characters.
inline constexpr int LONG_TEXT_LENGTH = 40000;

// Every single-line field under `root` (and `root` itself when it is one).
inline QList<QLineEdit*> line_edits_of(QWidget* root) {
    QList<QLineEdit*> out = root->findChildren<QLineEdit*>();
    if (auto* self = qobject_cast<QLineEdit*>(root)) out.prepend(self);
    return out;
}

// Types `text` into `field` the way a platform input method does: only into a field that takes
// input-method input and does not declare hidden text (there IBus, Fcitx and the Windows IME turn
// composition off), first as pre-edit text, then committed. False when the field refused.
inline bool compose_into(QLineEdit* field, const QString& text) {
    QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImHints);
    QCoreApplication::sendEvent(field, &query);
    if (!query.value(Qt::ImEnabled).toBool()) return false;
    const auto hints = Qt::InputMethodHints(query.value(Qt::ImHints).toInt());
    if (hints.testFlag(Qt::ImhHiddenText)) return false;
    QInputMethodEvent preedit(text, {});
    QCoreApplication::sendEvent(field, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(field, &commit);
    return true;
}

// A field that holds a secret, shown masked or (after "👁") plainly: the input method may compose
// but must treat the text as sensitive and never predict it.
inline void expect_secret_hints(const QLineEdit* field, const QString& where) {
    const Qt::InputMethodHints hints = field->inputMethodHints();
    const QString name = where + QStringLiteral(" / ") + field->accessibleName();
    EXPECT_FALSE(hints.testFlag(Qt::ImhHiddenText)) << name.toStdString();
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData)) << name.toStdString();
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText)) << name.toStdString();
    EXPECT_TRUE(field->testAttribute(Qt::WA_InputMethodEnabled)) << name.toStdString();
}

// Walks the fields under `root`: each takes a text of LONG_TEXT_LENGTH characters; each masked
// one has the secret hints and takes a composed phrase, still masked. Returns how many masked
// fields it saw. The fields' texts are changed.
inline int check_fields_of(QWidget* root, const QString& where) {
    int masked = 0;
    for (QLineEdit* field : line_edits_of(root)) {
        const QString name = where + QStringLiteral(" / ") + field->accessibleName();
        EXPECT_GE(field->maxLength(), LONG_TEXT_LENGTH) << name.toStdString();
        if (field->echoMode() == QLineEdit::Normal) continue;
        ++masked;
        EXPECT_EQ(field->echoMode(), QLineEdit::Password) << name.toStdString();
        expect_secret_hints(field, where);
        field->clear();
        const QString phrase = QStringLiteral("さくらもち");
        EXPECT_TRUE(compose_into(field, phrase)) << name.toStdString();
        EXPECT_EQ(field->text(), phrase) << name.toStdString();
        EXPECT_EQ(field->echoMode(), QLineEdit::Password) << name.toStdString();
        field->clear();
    }
    return masked;
}

}  // namespace kiv::test
