#pragma once

// The first-run question where the vault file shall live: the proposed path, "参照..." to pick
// another with the save-file dialog, and "この場所に保存して始める" to accept (creating the
// folder). Closing the window accepts the path shown without creating anything.

#include <QWidget>
#include <filesystem>
#include <optional>

class QLineEdit;

namespace kiv::test {
struct SaveLocationWindowPeer;
}

namespace kiv::ui {

class StatusLine;

class SaveLocationWindow : public QWidget {
    Q_OBJECT
    friend struct test::SaveLocationWindowPeer;

public:
    // Shows the window, runs its event loop until it has been destroyed and returns the accepted
    // path, or `default_path` when there is none.
    static std::filesystem::path ask(const std::filesystem::path& default_path);

    explicit SaveLocationWindow(const std::filesystem::path& default_path,
                                QWidget* parent = nullptr);

    const std::filesystem::path& chosen_path() const { return chosen_path_; }
    const std::optional<std::filesystem::path>& result() const { return result_; }

    QLineEdit* path_field() const { return path_field_; }
    StatusLine* status_line() const { return status_; }

signals:
    // The window is done (accepted or closed); `path` is its result. It is destroyed next.
    void decided(const std::filesystem::path& path);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _browse();
    void _accept();

    void _show_path();
    void _finish();

    std::filesystem::path chosen_path_;
    std::optional<std::filesystem::path> result_;
    QLineEdit* path_field_ = nullptr;
    StatusLine* status_ = nullptr;
};

}  // namespace kiv::ui
