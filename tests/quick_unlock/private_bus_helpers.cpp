#include <stdlib.h>
#include <sys/stat.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "quick_unlock/private_bus.h"

namespace kiv::test {

PrivateBus::PrivateBus(bool any_user) {
    // The socket lives in a short folder of its own: a D-Bus address takes only a few characters
    // unescaped (the test folder's name holds Japanese and emoji) and a socket path is short.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kiv-bus-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    socket_dir_ = tmpl;
    ::chmod(socket_dir_.c_str(), any_user ? 0711 : 0700);
    const auto config = dir_ / "bus.conf";
    std::string text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n";
    text += "  <listen>unix:path=" + (socket_dir_ / "bus").string() + "</listen>\n";
    text += "  <auth>EXTERNAL</auth>\n";
    text += "  <policy context=\"default\">\n";
    if (any_user) text += "    <allow user=\"*\"/>\n";
    text +=
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    write_file(config, text);
    daemon_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address",
                                 "--config-file=" + config.string()},
        std::map<std::string, std::string>{});
    const auto line = daemon_->read_line(std::chrono::seconds(10));
    if (!line || line->empty()) throw std::runtime_error("dbus-daemon did not start");
    address_ = *line;
}

PrivateBus::~PrivateBus() {
    daemon_.reset();
    std::error_code ec;
    std::filesystem::remove_all(socket_dir_, ec);
}

bool PrivateBus::wait_for_name(const std::string& name) const {
    static std::atomic<int> counter{0};
    const QString connection_name = QStringLiteral("kiv-test-watch-%1").arg(counter++);
    bool found = false;
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QString::fromStdString(address_), connection_name);
        for (int i = 0; i < 750 && bus.isConnected() && !found; ++i) {
            found = bus.interface()->isServiceRegistered(QString::fromStdString(name)).value();
            if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    QDBusConnection::disconnectFromBus(connection_name);
    return found;
}

}  // namespace kiv::test
