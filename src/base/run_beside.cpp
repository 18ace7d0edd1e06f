#include "base/run_beside.h"

#include <exception>
#include <system_error>
#include <thread>

namespace kiv {

void run_beside(const std::function<void()>& side, const std::function<void()>& here) {
    std::exception_ptr side_error;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                side();
            } catch (...) {
                side_error = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        side();
        here();
        return;
    }
    try {
        here();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (side_error) std::rethrow_exception(side_error);
}

}  // namespace kiv
