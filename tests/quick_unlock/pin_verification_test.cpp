#include "quick_unlock/pin_verification.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "quick_unlock/fake_authority.h"
#include "quick_unlock/fake_consent_verifier.h"
#include "quick_unlock/linux/polkit_consent_verifier.h"
#include "quick_unlock/private_bus.h"

namespace kiv::quick_unlock {
namespace {

using namespace std::chrono_literals;
using test::FakeConsentVerifier;

// Processes GUI events until `done` holds or `limit` passes; true when it held.
template <typename Predicate>
bool process_events_until(Predicate done, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What arrived at on_done.
struct Arrivals {
    std::vector<std::string> results;
    std::vector<bool> on_gui_thread;
};

std::function<void(const std::string&)> recorder(std::shared_ptr<Arrivals> arrivals) {
    return [arrivals](const std::string& result) {
        arrivals->results.push_back(result);
        arrivals->on_gui_thread.push_back(QThread::currentThread() ==
                                          QCoreApplication::instance()->thread());
    };
}

class PinVerificationTest : public ::testing::Test {
protected:
    void TearDown() override { set_consent_verifier(nullptr); }

    std::shared_ptr<FakeConsentVerifier> use_verifier(std::string result, bool held = false) {
        auto verifier = std::make_shared<FakeConsentVerifier>(std::move(result), held);
        set_consent_verifier(verifier);
        return verifier;
    }
};

TEST_F(PinVerificationTest, SyncRequestAsksTheVerifierWithTheMessage) {
    for (const auto result : {RESULT_VERIFIED, RESULT_CANCELED, RESULT_UNAVAILABLE, RESULT_ERROR}) {
        const auto verifier = use_verifier(std::string(result));
        EXPECT_EQ(request_pin_verification_sync("パスワードマネージャー: ロック解除"), result);
        EXPECT_EQ(verifier->messages(),
                  std::vector<std::string>{"パスワードマネージャー: ロック解除"});
    }
}

TEST_F(PinVerificationTest, AVerifierThatThrowsGivesError) {
    class Throwing : public ConsentVerifier {
    public:
        std::string verify(const std::string&, NativeWindow) override {
            throw std::runtime_error("boom");
        }
        ConsentAvailability check_availability() override { throw std::runtime_error("boom"); }
    };
    set_consent_verifier(std::make_shared<Throwing>());
    EXPECT_EQ(request_pin_verification_sync("x"), RESULT_ERROR);
    EXPECT_EQ(check_pin_verification_available(), ConsentAvailability::error);
}

TEST_F(PinVerificationTest, TheAvailabilityIsTheVerifiersAnsweredOnAWorker) {
    const auto verifier = use_verifier(std::string(RESULT_VERIFIED));
    for (const auto availability : {ConsentAvailability::available,
                                    ConsentAvailability::unavailable, ConsentAvailability::error}) {
        verifier->set_availability(availability);
        EXPECT_EQ(check_pin_verification_available(), availability);
    }
    ASSERT_EQ(verifier->availability_threads().size(), 3u);
    for (const std::thread::id thread : verifier->availability_threads())
        EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_EQ(verifier->calls(), 0);  // no prompt
}

TEST_F(PinVerificationTest, ResultArrivesOnceOnTheGuiThreadWhileTheWorkerAsks) {
    const auto verifier = use_verifier(std::string(RESULT_VERIFIED), /*held=*/true);
    QObject widget;
    auto arrivals = std::make_shared<Arrivals>();
    start_pin_verification(&widget, "ロック解除", recorder(arrivals), 0x4242);

    // It returned at once; the prompt is "up" on another thread and the GUI keeps running.
    ASSERT_TRUE(process_events_until([&] { return verifier->calls() == 1; }));
    EXPECT_NE(verifier->threads().at(0), std::this_thread::get_id());
    EXPECT_EQ(verifier->messages().at(0), "ロック解除");
    EXPECT_EQ(verifier->windows().at(0), 0x4242u);
    process_events_until([] { return false; }, 50ms);
    EXPECT_TRUE(arrivals->results.empty());

    verifier->release();
    ASSERT_TRUE(process_events_until([&] { return !arrivals->results.empty(); }));
    process_events_until([] { return false; }, 100ms);
    EXPECT_EQ(arrivals->results, std::vector<std::string>{std::string(RESULT_VERIFIED)});
    EXPECT_EQ(arrivals->on_gui_thread, std::vector<bool>{true});
}

TEST_F(PinVerificationTest, ResultIsNeverDeliveredOnTheWorkerEvenWithoutAnEventLoopTurn) {
    use_verifier(std::string(RESULT_CANCELED));
    QObject widget;
    auto arrivals = std::make_shared<Arrivals>();
    start_pin_verification(&widget, "x", recorder(arrivals));
    // The worker has long finished, but nothing may run until the GUI thread turns its loop.
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(arrivals->results.empty());
    ASSERT_TRUE(process_events_until([&] { return !arrivals->results.empty(); }));
    EXPECT_EQ(arrivals->results, std::vector<std::string>{std::string(RESULT_CANCELED)});
    EXPECT_EQ(arrivals->on_gui_thread, std::vector<bool>{true});
}

TEST_F(PinVerificationTest, ResultForADestroyedWidgetIsDropped) {
    const auto verifier = use_verifier(std::string(RESULT_VERIFIED), /*held=*/true);
    auto widget = std::make_unique<QObject>();
    auto arrivals = std::make_shared<Arrivals>();
    start_pin_verification(widget.get(), "x", recorder(arrivals));
    ASSERT_TRUE(process_events_until([&] { return verifier->calls() == 1; }));
    widget.reset();  // the login window was replaced while the prompt was up
    verifier->release();
    // The worker lets go of on_done (and so of `arrivals`) once it has dropped the result.
    ASSERT_TRUE(process_events_until([&] { return arrivals.use_count() == 1; }));
    process_events_until([] { return false; }, 100ms);
    EXPECT_TRUE(arrivals->results.empty());
}

// Answers at once and tells when the worker thread that asked has ended, which is after it has
// handed its result back: a thread's own objects go only when its work is done.
class AnswersThenTellsWhenTheWorkerEnds : public ConsentVerifier {
public:
    std::string verify(const std::string&, NativeWindow) override {
        thread_local EndOfThread end;
        end.ended = ended_;
        return std::string(RESULT_ERROR);
    }
    bool wait_for_the_worker_to_end() {
        return ended_->get_future().wait_for(10s) == std::future_status::ready;
    }
    ConsentAvailability check_availability() override { return ConsentAvailability::available; }

private:
    struct EndOfThread {
        std::shared_ptr<std::promise<void>> ended;
        ~EndOfThread() {
            if (ended) ended->set_value();
        }
    };
    std::shared_ptr<std::promise<void>> ended_ = std::make_shared<std::promise<void>>();
};

TEST_F(PinVerificationTest, ResultPostedBeforeTheWidgetWentIsDroppedToo) {
    const auto verifier = std::make_shared<AnswersThenTellsWhenTheWorkerEnds>();
    set_consent_verifier(verifier);
    auto widget = std::make_unique<QObject>();
    auto arrivals = std::make_shared<Arrivals>();
    start_pin_verification(widget.get(), "x", recorder(arrivals));
    // The worker has posted the result to the widget's queue; nothing has run it yet.
    ASSERT_TRUE(verifier->wait_for_the_worker_to_end());
    EXPECT_EQ(arrivals.use_count(), 2);  // on_done waits in the posted call
    widget.reset();
    process_events_until([] { return false; }, 100ms);
    EXPECT_TRUE(arrivals->results.empty());
    EXPECT_EQ(arrivals.use_count(), 1);  // the posted call went with the widget
}

TEST_F(PinVerificationTest, SeveralVerificationsEachAnswerTheirOwnCallerOnce) {
    class Echo : public ConsentVerifier {
    public:
        std::string verify(const std::string& message, NativeWindow) override { return message; }
        ConsentAvailability check_availability() override { return ConsentAvailability::available; }
    };
    set_consent_verifier(std::make_shared<Echo>());
    QObject widget;
    auto arrivals = std::make_shared<Arrivals>();
    for (const char* message : {"a", "b", "c", "d"}) {
        start_pin_verification(&widget, message, recorder(arrivals));
    }
    ASSERT_TRUE(process_events_until([&] { return arrivals->results.size() == 4; }));
    process_events_until([] { return false; }, 100ms);
    auto results = arrivals->results;
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(arrivals->on_gui_thread, std::vector<bool>(4, true));
}

TEST_F(PinVerificationTest, TheProcessCanEndWhileAVerificationWaits) {
    // A real polkit request that is never answered: the user closes the program meanwhile.
    EXPECT_EXIT(
        {
            test::PrivateBus bus;
            test::FakeAuthority authority(bus.address());
            authority.answer_nothing();
            set_consent_verifier(std::make_shared<PolkitConsentVerifier>(bus.address()));
            QObject widget;
            start_pin_verification(&widget, "x", [](const std::string&) { std::_Exit(3); });
            if (!process_events_until([&] { return authority.calls() == 1; })) std::_Exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kiv::quick_unlock
