// The Windows Runtime consent verifier: the result table; "UNAVAILABLE" where the
// UserConsentVerifier class cannot be activated (as under Wine), each cause of it told apart;
// the prompt over the caller's window through the interop interface, with the Store-app call as
// the fall-back; all against a scripted runtime whose identifiers are written out here, apart
// from the declarations under test.

#include "quick_unlock/consent_verifier.h"

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quick_unlock/platform_backends.h"
#include "quick_unlock/windows/winrt_consent_verifier.h"
#include "test_runner.h"

namespace qu = kiv::quick_unlock;

KIV_TEST(availability_other_than_available_means_unavailable) {
    CHECK_EQ(qu::windows::availability_result(0), std::string());
    for (int value : {1, 2, 3, 4, 5, -1}) {
        CHECK_EQ(qu::windows::availability_result(value), std::string("UNAVAILABLE"));
    }
}

KIV_TEST(verification_answers_map_to_the_four_results) {
    CHECK_EQ(qu::windows::verification_result(0), std::string("VERIFIED"));
    CHECK_EQ(qu::windows::verification_result(6), std::string("CANCELED"));
    for (int value : {1, 2, 3, 4, 5, 7, -1}) {
        CHECK_EQ(qu::windows::verification_result(value), std::string("ERROR"));
    }
}

using Step = qu::windows::UnavailableStep;

std::ostream& operator<<(std::ostream& out, Step step) {
    const char* names[] = {"none", "runtime", "verifier_class", "statics_interface",
                           "availability"};
    return out << names[static_cast<int>(step)];
}

std::ostream& operator<<(std::ostream& out, qu::ConsentAvailability availability) {
    const char* names[] = {"available", "unavailable", "error"};
    return out << names[static_cast<int>(availability)];
}

// Wine has combase and the runtime, but no UserConsentVerifier class.
KIV_TEST(without_a_consent_verifier_class_the_result_is_unavailable) {
    // Run as the program runs it: on a worker thread, never the GUI thread.
    qu::windows::VerificationOutcome outcome;
    qu::windows::AvailabilityOutcome availability;
    std::thread worker([&] {
        qu::windows::WinRtConsentVerifier verifier(20000);
        outcome = verifier.verify_traced("パスワードマネージャー: ロック解除", 0);
        availability = verifier.check_availability_traced();
    });
    worker.join();
    CHECK_EQ(outcome.result, std::string("UNAVAILABLE"));
    CHECK_EQ(outcome.unavailable_at, Step::verifier_class);
    CHECK_EQ(availability.availability, qu::ConsentAvailability::unavailable);
    CHECK_EQ(availability.unavailable_at, Step::verifier_class);
}

KIV_TEST(the_platform_verifier_is_the_windows_runtime_one) {
    const std::unique_ptr<qu::ConsentVerifier> verifier = qu::make_platform_consent_verifier();
    REQUIRE(verifier != nullptr);
    CHECK(dynamic_cast<qu::windows::WinRtConsentVerifier*>(verifier.get()) != nullptr);
    std::string result;
    std::thread worker([&] { result = verifier->verify("パスワードマネージャー: ロック解除", 0); });
    worker.join();
    CHECK_EQ(result, std::string("UNAVAILABLE"));
}

KIV_TEST(repeated_verifications_on_one_thread_answer_the_same) {
    qu::windows::WinRtConsentVerifier verifier(20000);
    CHECK_EQ(verifier.verify_traced("一回目", 0).unavailable_at, Step::verifier_class);
    CHECK_EQ(verifier.verify_traced("二回目", 0).unavailable_at, Step::verifier_class);
}

// ---- The flow after activation, against a scripted UserConsentVerifier ----

namespace {

namespace abi = qu::windows::abi;
using qu::windows::verify_with_statics;

int live_objects = 0;

// An asynchronous operation that reports `final_status` with `value` after `polls` looks at its
// status (never, when polls < 0), and counts Cancel calls.
template <typename T>
class FakeOperation final : public abi::AsyncOperation<T>, public abi::AsyncInfo {
public:
    FakeOperation(abi::AsyncStatus final_status, T value, int polls)
        : final_status_(final_status), value_(value), polls_(polls) {
        ++live_objects;
    }
    ~FakeOperation() { --live_objects; }

    int cancels = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, abi::IID_ASYNC_INFO)) {
            *out = static_cast<abi::AsyncInfo*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(abi::HStringHandle*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(std::int32_t*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE put_Completed(IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Completed(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetResults(T* results) override {
        if (status() != abi::AsyncStatus::completed) return E_UNEXPECTED;
        *results = value_;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_Id(std::uint32_t* id) override {
        *id = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Status(abi::AsyncStatus* status_out) override {
        if (polls_ > 0) --polls_;
        *status_out = status();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* error) override {
        *error = S_OK;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Cancel() override {
        ++(*cancel_count);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }

    int* cancel_count = &cancels;

private:
    abi::AsyncStatus status() const {
        return polls_ == 0 ? final_status_ : abi::AsyncStatus::started;
    }
    abi::AsyncStatus final_status_;
    T value_;
    int polls_;
    ULONG refs_ = 1;
};

using Availability = abi::UserConsentVerifierAvailability;
using Answer = abi::UserConsentVerificationResult;

// The identifiers as Microsoft publishes them, written out apart from the declarations under test
// so that a wrong digit there fails here.
constexpr IID STATICS_IID = {
    0xaf4f3f91, 0x564c, 0x4ddc, {0xb8, 0xb5, 0x97, 0x34, 0x47, 0x62, 0x7c, 0x65}};
constexpr IID INTEROP_IID = {
    0x39e050c3, 0x4e74, 0x441a, {0x8d, 0xc0, 0xb8, 0x11, 0x04, 0xdf, 0x94, 0x9c}};
constexpr IID RESULT_OPERATION_IID = {
    0xfd596ffd, 0x2318, 0x558f, {0x9d, 0xbe, 0xd2, 0x1d, 0xf4, 0x37, 0x64, 0xa5}};

struct Script {
    HRESULT check_hr = S_OK;
    abi::AsyncStatus check_status = abi::AsyncStatus::completed;
    Availability availability = Availability::available;
    int check_polls = 2;
    HRESULT request_hr = S_OK;
    abi::AsyncStatus request_status = abi::AsyncStatus::completed;
    Answer answer = Answer::verified;
    int request_polls = 3;
    bool has_interop = false;  // the factory answers IUserConsentVerifierInterop (Windows 11)
    HRESULT interop_hr = S_OK;
};

class FakeStatics;

// IUserConsentVerifierInterop of the scripted factory: records the window and message it was
// given and answers only for the result operation's identifier.
class FakeInterop final : public abi::UserConsentVerifierInterop {
public:
    explicit FakeInterop(FakeStatics& statics) : statics_(statics) {}

    int prompts = 0;
    HWND prompt_window = nullptr;
    abi::HStringHandle prompt_message = nullptr;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(abi::HStringHandle*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(std::int32_t*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE RequestVerificationForWindowAsync(HWND window,
                                                                abi::HStringHandle message,
                                                                REFIID riid,
                                                                void** operation) override;

    ULONG refs = 0;

private:
    FakeStatics& statics_;
};

// The statics of UserConsentVerifier, answering from a script and recording the prompt.
class FakeStatics final : public abi::UserConsentVerifierStatics {
public:
    explicit FakeStatics(Script script) : interop(*this), script_(script) {}

    int prompts = 0;
    abi::HStringHandle prompt_message = nullptr;
    int cancels = 0;
    FakeInterop interop;

    const Script& script() const { return script_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (script_.has_interop && IsEqualIID(iid, INTEROP_IID)) {
            interop.AddRef();
            *out = static_cast<abi::UserConsentVerifierInterop*>(&interop);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRuntimeClassName(abi::HStringHandle*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTrustLevel(std::int32_t*) override { return E_NOTIMPL; }

    HRESULT STDMETHODCALLTYPE
    CheckAvailabilityAsync(abi::AsyncOperation<Availability>** operation) override {
        *operation = nullptr;
        if (FAILED(script_.check_hr)) return script_.check_hr;
        auto* op = new FakeOperation<Availability>(script_.check_status, script_.availability,
                                                   script_.check_polls);
        op->cancel_count = &cancels;
        *operation = op;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestVerificationAsync(
        abi::HStringHandle message, abi::AsyncOperation<Answer>** operation) override {
        ++prompts;
        prompt_message = message;
        *operation = new_answer();
        return *operation ? S_OK : script_.request_hr;
    }

    // The prompt's operation as the script says, or null when the script fails the call.
    abi::AsyncOperation<Answer>* new_answer() {
        if (FAILED(script_.request_hr)) return nullptr;
        auto* op = new FakeOperation<Answer>(script_.request_status, script_.answer,
                                             script_.request_polls);
        op->cancel_count = &cancels;
        return op;
    }

private:
    Script script_;
};

HRESULT STDMETHODCALLTYPE FakeInterop::RequestVerificationForWindowAsync(HWND window,
                                                                         abi::HStringHandle message,
                                                                         REFIID riid,
                                                                         void** operation) {
    *operation = nullptr;
    ++prompts;
    prompt_window = window;
    prompt_message = message;
    if (FAILED(statics_.script().interop_hr)) return statics_.script().interop_hr;
    if (!IsEqualIID(riid, RESULT_OPERATION_IID)) return E_NOINTERFACE;
    *operation = statics_.new_answer();
    return *operation ? S_OK : statics_.script().request_hr;
}

abi::HStringHandle const MESSAGE = reinterpret_cast<abi::HStringHandle>(0x1234);
constexpr qu::NativeWindow WINDOW = 0x5678;

}  // namespace

KIV_TEST(the_prompt_answer_decides_once_the_verifier_is_available) {
    struct Case {
        Answer answer;
        const char* result;
    };
    for (const Case& c :
         {Case{Answer::verified, "VERIFIED"}, Case{Answer::canceled, "CANCELED"},
          Case{Answer::retries_exhausted, "ERROR"}, Case{Answer::device_busy, "ERROR"},
          Case{Answer::not_configured_for_user, "ERROR"}}) {
        Script script;
        script.answer = c.answer;
        FakeStatics statics(script);
        CHECK_EQ(verify_with_statics(statics, 0, MESSAGE, 5000).result, std::string(c.result));
        CHECK_EQ(statics.prompts, 1);
        CHECK(statics.prompt_message == MESSAGE);
    }
    CHECK_EQ(live_objects, 0);
}

KIV_TEST(no_prompt_unless_the_availability_check_answers_available) {
    for (Availability availability :
         {Availability::device_not_present, Availability::not_configured_for_user,
          Availability::disabled_by_policy, Availability::device_busy}) {
        Script script;
        script.availability = availability;
        script.has_interop = true;
        FakeStatics statics(script);
        const qu::windows::VerificationOutcome outcome =
            verify_with_statics(statics, WINDOW, MESSAGE, 5000);
        CHECK_EQ(outcome.result, std::string("UNAVAILABLE"));
        CHECK_EQ(outcome.unavailable_at, Step::availability);
        CHECK_EQ(statics.prompts, 0);
        CHECK_EQ(statics.interop.prompts, 0);
    }
    CHECK_EQ(live_objects, 0);
}

KIV_TEST(failures_while_checking_or_prompting_give_error) {
    std::vector<Script> scripts(6);
    scripts[0].check_hr = E_FAIL;
    scripts[1].check_status = abi::AsyncStatus::error;
    scripts[2].check_status = abi::AsyncStatus::canceled;
    scripts[3].request_hr = E_ACCESSDENIED;
    scripts[4].request_status = abi::AsyncStatus::error;
    scripts[5].request_status = abi::AsyncStatus::canceled;
    const int prompts[] = {0, 0, 0, 1, 1, 1};
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        FakeStatics statics(scripts[i]);
        CHECK_EQ(verify_with_statics(statics, 0, MESSAGE, 5000).result, std::string("ERROR"));
        CHECK_EQ(statics.prompts, prompts[i]);
    }
    CHECK_EQ(live_objects, 0);
}

KIV_TEST(an_operation_that_never_finishes_is_canceled_after_the_timeout) {
    Script script;
    script.request_polls = -1;
    FakeStatics statics(script);
    const ULONGLONG start = ::GetTickCount64();
    CHECK_EQ(verify_with_statics(statics, 0, MESSAGE, 200).result, std::string("ERROR"));
    const ULONGLONG took = ::GetTickCount64() - start;
    CHECK(took >= 150);
    CHECK(took < 5000);
    CHECK_EQ(statics.cancels, 1);
    CHECK_EQ(live_objects, 0);
}

KIV_TEST(the_prompt_belongs_to_the_callers_window_where_the_interop_is_there) {
    for (Answer answer : {Answer::verified, Answer::canceled, Answer::retries_exhausted}) {
        Script script;
        script.has_interop = true;
        script.answer = answer;
        FakeStatics statics(script);
        CHECK_EQ(verify_with_statics(statics, WINDOW, MESSAGE, 5000).result,
                 qu::windows::verification_result(static_cast<std::int32_t>(answer)));
        CHECK_EQ(statics.interop.prompts, 1);
        CHECK(statics.interop.prompt_window == reinterpret_cast<HWND>(WINDOW));
        CHECK(statics.interop.prompt_message == MESSAGE);
        CHECK_EQ(statics.prompts, 0);
        CHECK_EQ(statics.interop.refs, 0u);
    }
    CHECK_EQ(live_objects, 0);
}

KIV_TEST(without_the_interop_or_a_window_the_store_app_call_shows_the_prompt) {
    struct Case {
        const char* name;
        bool has_interop;
        HRESULT interop_hr;
        qu::NativeWindow window;
        int interop_prompts;
    };
    for (const Case& c :
         {Case{"before Windows 11", false, S_OK, WINDOW, 0}, Case{"no window", true, S_OK, 0, 0},
          Case{"the interop call fails", true, E_INVALIDARG, WINDOW, 1}}) {
        Script script;
        script.has_interop = c.has_interop;
        script.interop_hr = c.interop_hr;
        FakeStatics statics(script);
        const std::string result = verify_with_statics(statics, c.window, MESSAGE, 5000).result;
        if (result != "VERIFIED" || statics.prompts != 1 ||
            statics.interop.prompts != c.interop_prompts) {
            kiv::wintest::fail(std::string(c.name) + ": " + result, __FILE__, __LINE__);
        }
        CHECK(statics.prompt_message == MESSAGE);
        CHECK_EQ(statics.interop.refs, 0u);
    }
    CHECK_EQ(live_objects, 0);
}

// ---- Activation, against a scripted runtime in place of combase ----

namespace {

// An HSTRING of the scripted runtime: its text, readable by the tests.
struct FakeHString {
    std::wstring text;
};

std::wstring text_of(abi::HStringHandle handle) {
    return handle ? reinterpret_cast<FakeHString*>(handle)->text : std::wstring();
}

// The runtime's entry points, answering from the state below (one verification at a time).
struct FakeRuntime {
    static inline HRESULT initialize_hr = S_OK;
    static inline bool class_registered = true;
    static inline IID statics_iid = STATICS_IID;  // the interface the factory answers
    static inline FakeStatics* statics = nullptr;
    static inline int initialized = 0;
    static inline int strings = 0;
    static inline std::wstring prompt_text;

    static void reset(FakeStatics* s) {
        initialize_hr = S_OK;
        class_registered = true;
        statics_iid = STATICS_IID;
        statics = s;
        initialized = 0;
        strings = 0;
        prompt_text.clear();
    }

    static HRESULT WINAPI initialize(std::int32_t type) {
        if (type != 1) return E_INVALIDARG;  // RO_INIT_MULTITHREADED
        if (SUCCEEDED(initialize_hr)) ++initialized;
        return initialize_hr;
    }
    static void WINAPI uninitialize() { --initialized; }
    static HRESULT WINAPI get_factory(abi::HStringHandle class_id, REFIID iid, void** factory) {
        *factory = nullptr;
        if (!class_registered ||
            text_of(class_id) != L"Windows.Security.Credentials.UI.UserConsentVerifier") {
            return static_cast<HRESULT>(0x80040154L);  // REGDB_E_CLASSNOTREG
        }
        if (!IsEqualIID(iid, statics_iid)) return E_NOINTERFACE;
        *factory = static_cast<abi::UserConsentVerifierStatics*>(statics);
        return S_OK;
    }
    static HRESULT WINAPI create_string(const wchar_t* text, std::uint32_t length,
                                        abi::HStringHandle* out) {
        ++strings;
        *out = reinterpret_cast<abi::HStringHandle>(new FakeHString{std::wstring(text, length)});
        return S_OK;
    }
    static HRESULT WINAPI delete_string(abi::HStringHandle handle) {
        // The prompt's text, kept for the test before the string goes.
        if (statics && handle == statics->interop.prompt_message) prompt_text = text_of(handle);
        --strings;
        delete reinterpret_cast<FakeHString*>(handle);
        return S_OK;
    }

    static qu::windows::RuntimeApi api() {
        return {&initialize, &uninitialize, &get_factory, &create_string, &delete_string};
    }
};

}  // namespace

KIV_TEST(each_cause_of_unavailable_is_told_apart) {
    const IID other_shape = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    struct Case {
        const char* name;
        std::function<void(Script&)> script;
        std::function<void()> runtime;
        const char* result;
        Step step;
        qu::ConsentAvailability availability;
    };
    const Case cases[] = {
        {"everything in place", [](Script&) {}, [] {}, "VERIFIED", Step::none,
         qu::ConsentAvailability::available},
        {"the runtime cannot start", [](Script&) {},
         [] { FakeRuntime::initialize_hr = E_OUTOFMEMORY; }, "UNAVAILABLE", Step::runtime,
         qu::ConsentAvailability::unavailable},
        {"no UserConsentVerifier class", [](Script&) {},
         [] { FakeRuntime::class_registered = false; }, "UNAVAILABLE", Step::verifier_class,
         qu::ConsentAvailability::unavailable},
        {"a factory of another shape", [](Script&) {},
         [&] { FakeRuntime::statics_iid = other_shape; }, "UNAVAILABLE", Step::statics_interface,
         qu::ConsentAvailability::unavailable},
        {"Windows Hello not set up",
         [](Script& s) { s.availability = Availability::not_configured_for_user; }, [] {},
         "UNAVAILABLE", Step::availability, qu::ConsentAvailability::unavailable},
    };
    for (const Case& c : cases) {
        Script script;
        script.has_interop = true;
        c.script(script);
        FakeStatics statics(script);
        FakeRuntime::reset(&statics);
        c.runtime();
        qu::windows::WinRtConsentVerifier verifier(FakeRuntime::api(), 5000);
        const qu::windows::VerificationOutcome outcome =
            verifier.verify_traced("パスワードマネージャー: ロック解除", WINDOW);
        const qu::windows::AvailabilityOutcome available = verifier.check_availability_traced();
        std::ostringstream seen;
        seen << c.name << ": " << outcome.result << " at " << outcome.unavailable_at << ", "
             << available.availability << " at " << available.unavailable_at;
        if (outcome.result != c.result || outcome.unavailable_at != c.step ||
            available.availability != c.availability || available.unavailable_at != c.step) {
            kiv::wintest::fail(seen.str(), __FILE__, __LINE__);
        }
        CHECK_EQ(FakeRuntime::initialized, 0);
        CHECK_EQ(FakeRuntime::strings, 0);
    }
    CHECK_EQ(live_objects, 0);
}

KIV_TEST(the_callers_window_and_message_reach_the_interop_call) {
    Script script;
    script.has_interop = true;
    FakeStatics statics(script);
    FakeRuntime::reset(&statics);
    qu::windows::WinRtConsentVerifier verifier(FakeRuntime::api(), 5000);
    std::string result;
    std::thread worker(
        [&] { result = verifier.verify("パスワードマネージャー: ロック解除", WINDOW); });
    worker.join();
    CHECK_EQ(result, std::string("VERIFIED"));
    CHECK_EQ(statics.interop.prompts, 1);
    CHECK(statics.interop.prompt_window == reinterpret_cast<HWND>(WINDOW));
    CHECK(FakeRuntime::prompt_text == L"パスワードマネージャー: ロック解除");
    CHECK_EQ(statics.prompts, 0);
    CHECK_EQ(live_objects, 0);
}
