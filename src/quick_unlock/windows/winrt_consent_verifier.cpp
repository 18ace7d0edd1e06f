#include "quick_unlock/windows/winrt_consent_verifier.h"

#include <algorithm>
#include <string>

namespace kiv::quick_unlock::windows {
namespace {

constexpr HRESULT CHANGED_MODE = static_cast<HRESULT>(0x80010106L);  // RPC_E_CHANGED_MODE
constexpr DWORD POLL_INTERVAL_MS = 15;

// Releases a COM pointer when it goes out of scope.
template <typename T>
struct ComRef {
    T* p = nullptr;
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (p) p->Release();
    }
};

template <typename Fn>
Fn entry(HMODULE module, const char* name) {
    // Through void(*)(): the one function pointer type a cast to any other may pass through.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// An HSTRING made from UTF-16 text, deleted on scope exit.
struct HString {
    const RuntimeApi& api;
    abi::HStringHandle handle = nullptr;
    explicit HString(const RuntimeApi& a) : api(a) {}
    HString(const HString&) = delete;
    HString& operator=(const HString&) = delete;
    ~HString() {
        if (handle) api.delete_string(handle);
    }
    bool make(const std::wstring& text) {
        return SUCCEEDED(
            api.create_string(text.c_str(), static_cast<std::uint32_t>(text.size()), &handle));
    }
};

// RoInitialize on this thread for the duration of one verification.
struct RuntimeScope {
    const RuntimeApi& api;
    bool initialized = false;
    explicit RuntimeScope(const RuntimeApi& a) : api(a) {}
    RuntimeScope(const RuntimeScope&) = delete;
    RuntimeScope& operator=(const RuntimeScope&) = delete;
    // False when the runtime cannot be started on this thread at all. A thread already in a
    // single-threaded apartment (CHANGED_MODE) can still call the runtime.
    bool enter() {
        const HRESULT hr = api.ro_initialize(abi::RO_INIT_MULTITHREADED);
        if (SUCCEEDED(hr)) {
            initialized = true;
            return true;
        }
        return hr == CHANGED_MODE;
    }
    ~RuntimeScope() {
        if (initialized) api.ro_uninitialize();
    }
};

// UserConsentVerifier's statics, with the runtime entered on this thread for as long as they
// live (the statics are released first).
class Activation {
public:
    explicit Activation(const RuntimeApi& api) : api_(api), runtime_(api) {}

    // UnavailableStep::none once the statics are there; otherwise the step that failed.
    UnavailableStep activate() {
        if (!runtime_.enter()) return UnavailableStep::runtime;
        HString class_name(api_);
        if (!class_name.make(abi::USER_CONSENT_VERIFIER_CLASS)) return UnavailableStep::runtime;
        const HRESULT hr = api_.ro_get_activation_factory(class_name.handle,
                                                          abi::IID_USER_CONSENT_VERIFIER_STATICS,
                                                          reinterpret_cast<void**>(&statics_.p));
        if (SUCCEEDED(hr) && statics_.p) return UnavailableStep::none;
        // The class is there but does not speak the interface we expect: an ABI mismatch or a
        // system whose verifier differs, told apart from a class that is missing altogether.
        return hr == E_NOINTERFACE ? UnavailableStep::statics_interface
                                   : UnavailableStep::verifier_class;
    }
    abi::UserConsentVerifierStatics& statics() { return *statics_.p; }

private:
    const RuntimeApi& api_;
    RuntimeScope runtime_;
    ComRef<abi::UserConsentVerifierStatics> statics_;
};

bool utf8_to_utf16(const std::string& text, std::wstring& out) {
    out.clear();
    if (text.empty()) return true;
    if (text.size() > 0x7fffffff) return false;
    const int size = static_cast<int>(text.size());
    const int needed =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (needed <= 0) return false;
    out.resize(static_cast<std::size_t>(needed));
    return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(),
                                 needed) == needed;
}

// Waits on this thread until `operation` has finished (or timeout_ms ran out, which cancels it)
// and takes its result. False on any failure, a cancel and an error status included.
template <typename T>
bool wait_for(abi::AsyncOperation<T>* operation, std::uint32_t timeout_ms, T& result) {
    ComRef<abi::AsyncInfo> info;
    if (FAILED(operation->QueryInterface(abi::IID_ASYNC_INFO, reinterpret_cast<void**>(&info.p))) ||
        !info.p) {
        return false;
    }
    const ULONGLONG deadline = ::GetTickCount64() + timeout_ms;
    abi::AsyncStatus status = abi::AsyncStatus::started;
    for (;;) {
        if (FAILED(info.p->get_Status(&status))) return false;
        if (status != abi::AsyncStatus::started) break;
        if (::GetTickCount64() >= deadline) {
            info.p->Cancel();
            info.p->Close();
            return false;
        }
        ::Sleep(POLL_INTERVAL_MS);
    }
    const bool ok =
        status == abi::AsyncStatus::completed && SUCCEEDED(operation->GetResults(&result));
    info.p->Close();
    return ok;
}

using VerificationOperation = abi::AsyncOperation<abi::UserConsentVerificationResult>;

// The prompt over `window` through the interop interface; false (and nothing started) where the
// factory has no such interface or the call fails.
bool request_for_window(abi::UserConsentVerifierStatics& statics, NativeWindow window,
                        abi::HStringHandle message, ComRef<VerificationOperation>& request) {
    if (window == 0) return false;
    ComRef<abi::UserConsentVerifierInterop> interop;
    if (FAILED(statics.QueryInterface(abi::IID_USER_CONSENT_VERIFIER_INTEROP,
                                      reinterpret_cast<void**>(&interop.p))) ||
        !interop.p) {
        return false;
    }
    const HRESULT hr = interop.p->RequestVerificationForWindowAsync(
        reinterpret_cast<HWND>(window), message, abi::IID_ASYNC_OPERATION_OF_VERIFICATION_RESULT,
        reinterpret_cast<void**>(&request.p));
    if (SUCCEEDED(hr) && request.p) return true;
    if (request.p) {
        request.p->Release();
        request.p = nullptr;
    }
    return false;
}

}  // namespace

std::optional<RuntimeApi> load_combase() {
    HMODULE module = ::LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return std::nullopt;
    RuntimeApi api;
    api.ro_initialize = entry<abi::RoInitializeFn>(module, "RoInitialize");
    api.ro_uninitialize = entry<abi::RoUninitializeFn>(module, "RoUninitialize");
    api.ro_get_activation_factory =
        entry<abi::RoGetActivationFactoryFn>(module, "RoGetActivationFactory");
    api.create_string = entry<abi::WindowsCreateStringFn>(module, "WindowsCreateString");
    api.delete_string = entry<abi::WindowsDeleteStringFn>(module, "WindowsDeleteString");
    if (!api.ro_initialize || !api.ro_uninitialize || !api.ro_get_activation_factory ||
        !api.create_string || !api.delete_string) {
        return std::nullopt;
    }
    return api;
}

WinRtConsentVerifier::WinRtConsentVerifier(std::uint32_t timeout_ms) : timeout_ms_(timeout_ms) {}

WinRtConsentVerifier::WinRtConsentVerifier(const RuntimeApi& runtime, std::uint32_t timeout_ms)
    : runtime_(runtime), timeout_ms_(timeout_ms) {}

std::string WinRtConsentVerifier::verify(const std::string& message, NativeWindow window) {
    return verify_traced(message, window).result;
}

ConsentAvailability WinRtConsentVerifier::check_availability() {
    return check_availability_traced().availability;
}

VerificationOutcome WinRtConsentVerifier::verify_traced(const std::string& message,
                                                        NativeWindow window) {
    try {
        const std::optional<RuntimeApi> api = runtime_ ? runtime_ : load_combase();
        if (!api) return {std::string(RESULT_UNAVAILABLE), UnavailableStep::runtime};
        Activation activation(*api);
        if (const UnavailableStep failed = activation.activate(); failed != UnavailableStep::none)
            return {std::string(RESULT_UNAVAILABLE), failed};

        std::wstring text;
        if (!utf8_to_utf16(message, text)) return {std::string(RESULT_ERROR)};
        HString prompt(*api);
        if (!prompt.make(text)) return {std::string(RESULT_ERROR)};
        return verify_with_statics(activation.statics(), window, prompt.handle, timeout_ms_);
    } catch (...) {
        return {std::string(RESULT_ERROR)};
    }
}

AvailabilityOutcome WinRtConsentVerifier::check_availability_traced() {
    try {
        const std::optional<RuntimeApi> api = runtime_ ? runtime_ : load_combase();
        if (!api) return {ConsentAvailability::unavailable, UnavailableStep::runtime};
        Activation activation(*api);
        if (const UnavailableStep failed = activation.activate(); failed != UnavailableStep::none)
            return {ConsentAvailability::unavailable, failed};
        return availability_with_statics(activation.statics(),
                                         std::min(timeout_ms_, AVAILABILITY_TIMEOUT_MS));
    } catch (...) {
        return {ConsentAvailability::error};
    }
}

AvailabilityOutcome availability_with_statics(abi::UserConsentVerifierStatics& statics,
                                              std::uint32_t timeout_ms) {
    ComRef<abi::AsyncOperation<abi::UserConsentVerifierAvailability>> check;
    if (FAILED(statics.CheckAvailabilityAsync(&check.p)) || !check.p) return {};
    abi::UserConsentVerifierAvailability availability{};
    if (!wait_for(check.p, timeout_ms, availability)) return {};
    if (availability_result(static_cast<std::int32_t>(availability)).empty())
        return {ConsentAvailability::available};
    return {ConsentAvailability::unavailable, UnavailableStep::availability};
}

VerificationOutcome verify_with_statics(abi::UserConsentVerifierStatics& statics,
                                        NativeWindow window, abi::HStringHandle message,
                                        std::uint32_t timeout_ms) {
    // Availability: anything but Available ends here, without a prompt.
    const AvailabilityOutcome checked = availability_with_statics(statics, timeout_ms);
    if (checked.availability == ConsentAvailability::error) return {std::string(RESULT_ERROR)};
    if (checked.availability == ConsentAvailability::unavailable)
        return {std::string(RESULT_UNAVAILABLE), checked.unavailable_at};

    // The prompt is shown by another process: let it come to the front. A failure only means the
    // prompt may open behind our window.
    ::AllowSetForegroundWindow(ASFW_ANY);
    ComRef<VerificationOperation> request;
    if (!request_for_window(statics, window, message, request) &&
        (FAILED(statics.RequestVerificationAsync(message, &request.p)) || !request.p)) {
        return {std::string(RESULT_ERROR)};
    }
    abi::UserConsentVerificationResult answer{};
    if (!wait_for(request.p, timeout_ms, answer)) return {std::string(RESULT_ERROR)};
    return {verification_result(static_cast<std::int32_t>(answer))};
}

std::string availability_result(std::int32_t availability) {
    if (availability == static_cast<std::int32_t>(abi::UserConsentVerifierAvailability::available))
        return {};
    return std::string(RESULT_UNAVAILABLE);
}

std::string verification_result(std::int32_t result) {
    switch (static_cast<abi::UserConsentVerificationResult>(result)) {
        case abi::UserConsentVerificationResult::verified:
            return std::string(RESULT_VERIFIED);
        case abi::UserConsentVerificationResult::canceled:
            return std::string(RESULT_CANCELED);
        default:
            return std::string(RESULT_ERROR);
    }
}

}  // namespace kiv::quick_unlock::windows
