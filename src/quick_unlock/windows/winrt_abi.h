#pragma once

// The few Windows Runtime interfaces the consent verifier calls, declared here from Microsoft's
// public documentation of Windows.Foundation, Windows.Security.Credentials.UI and
// userconsentverifierinterop.h: interface identifiers, method order (after IInspectable's three
// methods) and enumeration values. No SDK
// header of the Windows Runtime is used, so this builds with any Win32 toolchain.

// clang-format off
#include <windows.h>
#include <unknwn.h>
// clang-format on

#include <cstdint>

namespace kiv::quick_unlock::windows::abi {

// HSTRING: an opaque handle to an immutable UTF-16 string owned by the runtime.
using HStringHandle = struct HStringOpaque*;

// IInspectable, the base of every Windows Runtime interface.
struct Inspectable : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HStringHandle* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTrustLevel(std::int32_t* level) = 0;
};

// Windows.Foundation.AsyncStatus
enum class AsyncStatus : std::int32_t { started = 0, completed = 1, canceled = 2, error = 3 };

// Windows.Foundation.IAsyncInfo {00000036-0000-0000-C000-000000000046}
struct AsyncInfo : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(std::uint32_t* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* error) = 0;
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};
inline constexpr IID IID_ASYNC_INFO = {
    0x00000036, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Windows.Foundation.IAsyncOperation<T> for a 32-bit enumeration T. The completion handler is not
// used (the caller polls IAsyncInfo instead).
template <typename T>
struct AsyncOperation : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Completed(IUnknown* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(IUnknown** handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(T* results) = 0;
};

// Windows.Security.Credentials.UI.UserConsentVerifierAvailability
enum class UserConsentVerifierAvailability : std::int32_t {
    available = 0,
    device_not_present = 1,
    not_configured_for_user = 2,
    disabled_by_policy = 3,
    device_busy = 4,
};

// Windows.Security.Credentials.UI.UserConsentVerificationResult
enum class UserConsentVerificationResult : std::int32_t {
    verified = 0,
    device_not_present = 1,
    not_configured_for_user = 2,
    disabled_by_policy = 3,
    device_busy = 4,
    retries_exhausted = 5,
    canceled = 6,
};

// Windows.Security.Credentials.UI.IUserConsentVerifierStatics
// {AF4F3F91-564C-4DDC-B8B5-973447627C65}: the static methods of UserConsentVerifier.
struct UserConsentVerifierStatics : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE
    CheckAvailabilityAsync(AsyncOperation<UserConsentVerifierAvailability>** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE RequestVerificationAsync(
        HStringHandle message, AsyncOperation<UserConsentVerificationResult>** operation) = 0;
};
inline constexpr IID IID_USER_CONSENT_VERIFIER_STATICS = {
    0xaf4f3f91, 0x564c, 0x4ddc, {0xb8, 0xb5, 0x97, 0x34, 0x47, 0x62, 0x7c, 0x65}};
inline constexpr const wchar_t* USER_CONSENT_VERIFIER_CLASS =
    L"Windows.Security.Credentials.UI.UserConsentVerifier";

// IAsyncOperation<UserConsentVerificationResult> {FD596FFD-2318-558F-9DBE-D21DF43764A5}: the
// parameterised interface's identifier, derived by the Windows Runtime's rule (SHA-1 name-based
// UUID) from "pinterface({9fc2b0bb-e446-44e2-aa61-9cab8f636af2};enum(Windows.Security.
// Credentials.UI.UserConsentVerificationResult;i4))". The interop method below asks for it.
inline constexpr IID IID_ASYNC_OPERATION_OF_VERIFICATION_RESULT = {
    0xfd596ffd, 0x2318, 0x558f, {0x9d, 0xbe, 0xd2, 0x1d, 0xf4, 0x37, 0x64, 0xa5}};

// IUserConsentVerifierInterop {39E050C3-4E74-441A-8DC0-B81104DF949C} (userconsentverifierinterop.h,
// Windows 11, build 22000): the prompt of RequestVerificationAsync for a desktop program's window,
// so that it opens over that window. Implemented by UserConsentVerifier's activation factory
// beside its statics; one method after IInspectable's. The operation comes back as the interface
// `riid` names.
struct UserConsentVerifierInterop : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE RequestVerificationForWindowAsync(HWND app_window,
                                                                        HStringHandle message,
                                                                        REFIID riid,
                                                                        void** operation) = 0;
};
inline constexpr IID IID_USER_CONSENT_VERIFIER_INTEROP = {
    0x39e050c3, 0x4e74, 0x441a, {0x8d, 0xc0, 0xb8, 0x11, 0x04, 0xdf, 0x94, 0x9c}};

// combase.dll entry points, looked up at run time so the program still starts where the Windows
// Runtime is missing.
inline constexpr std::int32_t RO_INIT_MULTITHREADED = 1;
using RoInitializeFn = HRESULT(WINAPI*)(std::int32_t type);
using RoUninitializeFn = void(WINAPI*)();
using RoGetActivationFactoryFn = HRESULT(WINAPI*)(HStringHandle class_id, REFIID iid,
                                                  void** factory);
using WindowsCreateStringFn = HRESULT(WINAPI*)(const wchar_t* text, std::uint32_t length,
                                               HStringHandle* string);
using WindowsDeleteStringFn = HRESULT(WINAPI*)(HStringHandle string);

}  // namespace kiv::quick_unlock::windows::abi
