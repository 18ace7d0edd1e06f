// The single-instance lock on Windows: the named mutex in one process and across two, one lock
// per Windows account, and a lock this account may not open.

#include "app/single_instance.h"

// clang-format off
#include <windows.h>
#include <sddl.h>
// clang-format on

#include <string>

#include "app/windows/named_mutex.h"
#include "test_runner.h"

using kiv::app::windows::create_named_mutex;
using kiv::app::windows::NamedMutexOutcome;

namespace {

// Exit codes of the "create" and "acquire" child roles.
constexpr int CHILD_CREATED = 0;
constexpr int CHILD_ALREADY_EXISTS = 10;
constexpr int CHILD_FAILED = 20;
constexpr int CHILD_ACCESS_DENIED = 30;

int outcome_code(NamedMutexOutcome outcome) {
    switch (outcome) {
        case NamedMutexOutcome::created:
            return CHILD_CREATED;
        case NamedMutexOutcome::already_exists:
            return CHILD_ALREADY_EXISTS;
        case NamedMutexOutcome::access_denied:
            return CHILD_ACCESS_DENIED;
        case NamedMutexOutcome::failed:
            return CHILD_FAILED;
    }
    return -1;
}

// A name of its own for each test, in the same global namespace as the real lock.
std::wstring test_name(const wchar_t* what) {
    return L"Global\\KIV_PasswordManager_Test_" + std::wstring(what) + L"_" +
           std::to_wstring(::GetCurrentProcessId());
}

// A mutex of `name` that everyone may wait on (SYNCHRONIZE) and nobody may open for more, as the
// mutex of a copy running elevated or under another account looks to this one. Null on failure.
HANDLE create_mutex_only_synchronize_for_everyone(const std::wstring& name) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:P(A;;0x00100000;;;WD)", SDDL_REVISION_1, &descriptor, nullptr)) {
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    HANDLE mutex = ::CreateMutexW(&attributes, FALSE, name.c_str());
    ::LocalFree(descriptor);
    return mutex;
}

// True while no process holds this account's lock.
bool own_lock_is_free() {
    HANDLE held =
        ::OpenMutexW(SYNCHRONIZE, FALSE, kiv::app::windows::single_instance_mutex_name().c_str());
    if (held) ::CloseHandle(held);
    return held == nullptr && ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

}  // namespace

namespace kiv::wintest {

int child_main(const std::wstring& role, const std::wstring& argument) {
    if (role == L"create") return outcome_code(create_named_mutex(argument.c_str()));
    if (role == L"acquire") {
        return kiv::app::acquire_single_instance_lock() ? CHILD_CREATED : CHILD_ALREADY_EXISTS;
    }
    return 99;
}

}  // namespace kiv::wintest

KIV_TEST(a_second_creation_in_the_same_process_finds_the_mutex) {
    const std::wstring name = test_name(L"one");
    CHECK(create_named_mutex(name.c_str()) == NamedMutexOutcome::created);
    CHECK(create_named_mutex(name.c_str()) == NamedMutexOutcome::already_exists);
}

KIV_TEST(a_second_process_finds_the_mutex_while_the_first_holds_it) {
    const std::wstring name = test_name(L"two");
    REQUIRE(create_named_mutex(name.c_str()) == NamedMutexOutcome::created);
    CHECK_EQ(kiv::wintest::run_child(L"--child-create " + name), CHILD_ALREADY_EXISTS);
}

KIV_TEST(the_name_is_free_again_once_its_only_holder_has_ended) {
    const std::wstring name = test_name(L"ended");
    CHECK_EQ(kiv::wintest::run_child(L"--child-create " + name), CHILD_CREATED);
    CHECK_EQ(kiv::wintest::run_child(L"--child-create " + name), CHILD_CREATED);
    CHECK(create_named_mutex(name.c_str()) == NamedMutexOutcome::created);
}

KIV_TEST(another_kind_of_object_holding_the_name_is_a_failure_not_a_running_instance) {
    const std::wstring name = test_name(L"event");
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    REQUIRE(event != nullptr);
    CHECK(create_named_mutex(name.c_str()) == NamedMutexOutcome::failed);
    ::CloseHandle(event);
}

KIV_TEST(a_mutex_this_account_may_not_open_is_access_denied_not_a_failure) {
    const std::wstring name = test_name(L"denied");
    HANDLE foreign = create_mutex_only_synchronize_for_everyone(name);
    REQUIRE(foreign != nullptr);
    CHECK(create_named_mutex(name.c_str()) == NamedMutexOutcome::access_denied);
    CHECK_EQ(kiv::wintest::run_child(L"--child-create " + name), CHILD_ACCESS_DENIED);
    ::CloseHandle(foreign);
}

// The next tests start children that take the real lock: this process must not hold it yet.
KIV_TEST(locks_of_other_accounts_do_not_stop_the_program) {
    REQUIRE(own_lock_is_free());
    // The machine-wide name of earlier versions, and the lock of another account.
    for (const wchar_t* other :
         {L"Global\\KIV_PasswordManager_SingleInstance",
          L"Global\\KIV_PasswordManager_SingleInstance_S-1-5-21-1-2-3-1001"}) {
        HANDLE held = ::CreateMutexW(nullptr, FALSE, other);
        REQUIRE(held != nullptr);
        CHECK_EQ(kiv::wintest::run_child(L"--child-acquire"), CHILD_CREATED);
        ::CloseHandle(held);
    }
}

KIV_TEST(a_lock_of_this_account_that_may_not_be_opened_counts_as_running) {
    REQUIRE(own_lock_is_free());
    HANDLE elevated =
        create_mutex_only_synchronize_for_everyone(kiv::app::windows::single_instance_mutex_name());
    REQUIRE(elevated != nullptr);
    CHECK_EQ(kiv::wintest::run_child(L"--child-acquire"), CHILD_ALREADY_EXISTS);
    ::CloseHandle(elevated);
    CHECK(own_lock_is_free());
}

KIV_TEST(the_single_instance_lock_stops_a_second_process_only) {
    CHECK(kiv::app::acquire_single_instance_lock());
    // This process holds the lock: asking again still answers true.
    CHECK(kiv::app::acquire_single_instance_lock());
    // The real name exists now, in the global namespace.
    CHECK(create_named_mutex(kiv::app::windows::single_instance_mutex_name().c_str()) ==
          NamedMutexOutcome::already_exists);
    CHECK_EQ(kiv::wintest::run_child(L"--child-acquire"), CHILD_ALREADY_EXISTS);
}
