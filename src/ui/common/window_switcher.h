#pragma once

// The application's one top-level window at a time: the login window, then the main window, then
// (after an auto-lock) a new login window, and so on, all in the one event loop. A replacement
// hides the current window together with every dialog over it, destroys it, and shows the next.
// When the user closes the current window, closed() is emitted (main() ends the program with it).
//
// Windows reach the switcher that shows them with WindowSwitcher::of(this).

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace kiv {
class PasswordStore;
}

namespace kiv::ui {

class WindowSwitcher : public QObject {
    Q_OBJECT
public:
    // Builds a top-level window on the store (no parent; the switcher shows it).
    using WindowFactory = std::function<QWidget*(PasswordStore& store)>;

    explicit WindowSwitcher(QObject* parent = nullptr);
    ~WindowSwitcher() override;

    // What show_main_window / show_login_window build.
    void set_main_window_factory(WindowFactory factory) { main_factory_ = std::move(factory); }
    void set_login_window_factory(WindowFactory factory) { login_factory_ = std::move(factory); }
    bool has_main_window_factory() const { return static_cast<bool>(main_factory_); }

    // The hand-overs: the current window is replaced by a new main / login window on `store`.
    // Without a factory for it nothing happens and false is returned.
    bool show_main_window(PasswordStore& store);
    bool show_login_window(PasswordStore& store);

    // Replaces the current window (if any) by the one `make_next` builds and shows it. The old
    // window is hidden at once and deleted when control returns to the event loop, so a window
    // may hand over from inside its own handlers.
    void replace(const std::function<QWidget*()>& make_next);

    // Makes `window` the current one without showing it (for windows shown by their creator).
    void adopt(QWidget* window);

    QWidget* current() const { return current_; }

    // The switcher managing the top-level window of `w`, or nullptr.
    static WindowSwitcher* of(const QWidget* w);

signals:
    // The user closed the current window (not a replacement): the program ends.
    void closed();

private:
    void _retire(QWidget* old);

    QPointer<QWidget> current_;
    WindowFactory main_factory_;
    WindowFactory login_factory_;
};

}  // namespace kiv::ui
