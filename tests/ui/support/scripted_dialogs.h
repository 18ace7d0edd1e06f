#pragma once

// A scripted stand-in for kiv::ui::Dialogs: records every call (kind, title, text, owner, the
// file dialog request and a question's icon) and answers from queues. With an empty queue: no /
// cancel / nothing. Install it for a test with ScopedScriptedDialogs. With show_masked_prompts the
// masked prompt is the real one (recorded, then shown for the test to drive).

#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/common/dialogs.h"
#include "ui/common/qt_dialogs.h"

namespace kiv::test {

struct DialogCall {
    enum class Kind {
        info,
        warning,
        error,
        yes_no,
        yes_no_cancel,
        masked,
        open_file,
        save_file,
        text,
        info_with_check,
        choice
    };
    Kind kind;
    QString title;
    QString text;
    QPointer<QWidget> owner;
    ui::FileDialogRequest file_request;  // file dialogs only
    QString initial;                     // the clear-text prompt only: the text filled in
    ui::QuestionIcon icon = ui::QuestionIcon::question;  // yes/no questions only
    QString check_text;                                  // the box with a tick box only: its text
    bool checked = false;                                // and whether it came up ticked
    std::vector<QString> choices;                        // the choice box only: its buttons
};

class ScriptedDialogs : public ui::Dialogs {
public:
    // --- answers, used in order ---
    std::deque<bool> yes_no_answers;
    std::deque<ui::YesNoCancel> yes_no_cancel_answers;
    std::deque<std::optional<std::string>> masked_answers;
    std::deque<std::optional<QString>> open_answers;
    std::deque<std::optional<QString>> save_answers;
    std::deque<std::optional<QString>> text_answers;
    // The box with a tick box: the tick box's state when it is closed; with an empty queue it is
    // closed as it came up.
    std::deque<bool> check_answers;
    // The choice box: the index of the button clicked; with an empty queue it is closed (its
    // escape button).
    std::deque<int> choice_answers;

    // The masked prompt is shown as in production instead of answered from masked_answers.
    bool show_masked_prompts = false;

    // Called after each call has been recorded, while the "box" is open.
    std::function<void(const DialogCall&)> on_call;

    std::vector<DialogCall> calls;

    void info(QWidget* owner, const QString& title, const QString& text) override {
        record(DialogCall::Kind::info, owner, title, text);
    }
    void warning(QWidget* owner, const QString& title, const QString& text) override {
        record(DialogCall::Kind::warning, owner, title, text);
    }
    void error(QWidget* owner, const QString& title, const QString& text) override {
        record(DialogCall::Kind::error, owner, title, text);
    }
    bool info_with_check(QWidget* owner, const QString& title, const QString& text,
                         const QString& check_text, bool checked) override {
        record(DialogCall::Kind::info_with_check, owner, title, text, [&](DialogCall& c) {
            c.check_text = check_text;
            c.checked = checked;
        });
        return pop(check_answers, checked);
    }
    bool ask_yes_no(QWidget* owner, const QString& title, const QString& text,
                    ui::QuestionIcon icon) override {
        record(DialogCall::Kind::yes_no, owner, title, text, [&](DialogCall& c) { c.icon = icon; });
        return pop(yes_no_answers, false);
    }
    ui::YesNoCancel ask_yes_no_cancel(QWidget* owner, const QString& title,
                                      const QString& text) override {
        record(DialogCall::Kind::yes_no_cancel, owner, title, text);
        return pop(yes_no_cancel_answers, ui::YesNoCancel::cancel);
    }
    int ask_choice(QWidget* owner, const QString& title, const QString& text,
                   const std::vector<QString>& buttons, int escape) override {
        record(DialogCall::Kind::choice, owner, title, text,
               [&](DialogCall& c) { c.choices = buttons; });
        return pop(choice_answers, escape);
    }
    std::optional<Secret> ask_masked(QWidget* owner, const QString& title,
                                     const QString& text) override {
        record(DialogCall::Kind::masked, owner, title, text);
        if (show_masked_prompts) return ui::QtDialogs().ask_masked(owner, title, text);
        auto answer = pop(masked_answers, std::optional<std::string>());
        if (!answer) return std::nullopt;
        return Secret(*answer);
    }
    std::optional<QString> ask_text(QWidget* owner, const QString& title, const QString& text,
                                    const QString& initial) override {
        record(DialogCall::Kind::text, owner, title, text,
               [&](DialogCall& c) { c.initial = initial; });
        return pop(text_answers, std::optional<QString>());
    }
    std::optional<QString> open_file(QWidget* owner,
                                     const ui::FileDialogRequest& request) override {
        record(DialogCall::Kind::open_file, owner, request.title, QString(),
               [&](DialogCall& c) { c.file_request = request; });
        return pop(open_answers, std::optional<QString>());
    }
    std::optional<QString> save_file(QWidget* owner,
                                     const ui::FileDialogRequest& request) override {
        record(DialogCall::Kind::save_file, owner, request.title, QString(),
               [&](DialogCall& c) { c.file_request = request; });
        return pop(save_answers, std::optional<QString>());
    }

    // Calls of one kind, in order.
    std::vector<DialogCall> of_kind(DialogCall::Kind kind) const {
        std::vector<DialogCall> out;
        for (const auto& c : calls) {
            if (c.kind == kind) out.push_back(c);
        }
        return out;
    }

private:
    template <typename T>
    static T pop(std::deque<T>& queue, T fallback) {
        if (!queue.empty()) {
            fallback = std::move(queue.front());
            queue.pop_front();
        }
        return fallback;
    }
    // Records a call of `kind`; `fill` sets the fields of its own kind before the "box" opens.
    void record(DialogCall::Kind kind, QWidget* owner, const QString& title, const QString& text,
                const std::function<void(DialogCall&)>& fill = {}) {
        DialogCall call{};
        call.kind = kind;
        call.title = title;
        call.text = text;
        call.owner = owner;
        if (fill) fill(call);
        calls.push_back(std::move(call));
        if (on_call) on_call(calls.back());
    }
};

// Installs a fresh ScriptedDialogs for its lifetime, then puts the Qt dialogs back.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs() : dialogs_(std::make_shared<ScriptedDialogs>()) {
        ui::set_dialogs(dialogs_);
    }
    ~ScopedScriptedDialogs() { ui::set_dialogs(nullptr); }
    ScopedScriptedDialogs(const ScopedScriptedDialogs&) = delete;
    ScopedScriptedDialogs& operator=(const ScopedScriptedDialogs&) = delete;

    ScriptedDialogs* operator->() const { return dialogs_.get(); }
    ScriptedDialogs& operator*() const { return *dialogs_; }

private:
    std::shared_ptr<ScriptedDialogs> dialogs_;
};

}  // namespace kiv::test
