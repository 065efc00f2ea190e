/*
 * Tests MethodChannel over the in-process messenger of a fake runtime, where two channels with the
 * same name stand for the app side, which calls, and the host side, which handles. Delivering a
 * call and delivering its reply each run as later tasks, so tests run deliver() before reading the
 * future. The fixture installs an unhandled-error handler that records each report, so tests can
 * tell failures that were reported from ones only returned to the caller. Cases cover success,
 * late answers, error and missing-plugin replies, a second answer, undecodable calls and replies,
 * throwing handlers, unencodable arguments and a messenger destroyed with messages in flight.
 */
#include "engine/platform/method_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/timer.h"
#include "engine/platform/in_process_messenger.h"
#include "engine/platform/standard_codec.h"
#include "engine/testing/fake_runtime.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

class MethodChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Collects reports so tests can check which failures were reported; TearDown removes the
    // handler so no later test writes into this fixture.
    setUnhandledErrorHandler(
        [this](std::exception_ptr e) { unhandled.push_back(describeException(e)); });
  }
  void TearDown() override { setUnhandledErrorHandler(nullptr); }

  // A call whose failure the test reads itself rather than through the unhandled-error report.
  Future<EncodableValue> call(const std::string& method, const EncodableValue& arguments = {}) {
    auto f = app.invokeMethod(method, arguments);
    f.ignore();
    return f;
  }

  // Runs every delivery that is due now.
  void deliver() { rt.elapse(0us); }

  test::FakeRuntime rt;
  // Same name and messenger as host, so a call from app reaches whatever handler host has set.
  MethodChannel app{"tuvo.zizoz/overlay", rt.messenger()};
  MethodChannel host{"tuvo.zizoz/overlay", rt.messenger()};
  std::vector<std::string> log;
  std::vector<std::string> unhandled;
};

// Gives "pending" or "succeeded" for a future that has not failed, E's describe() for an error of
// type E, and the what() of any other std::exception, so a wrong error type shows in the
// expectation's message.
template <typename E>
std::string failureOf(const Future<EncodableValue>& f) {
  if (!f.isFailed()) return f.isCompleted() ? "succeeded" : "pending";
  try {
    std::rethrow_exception(f.errorOrNull());
  } catch (const E& e) {
    return e.describe();
  } catch (const std::exception& e) {
    return std::string("other error: ") + e.what();
  }
}

TEST_F(MethodChannelTest, ACallReachesTheHandlerInALaterTaskAndTheReplyInAnotherOne) {
  Future<EncodableValue> pending;
  host.setMethodCallHandler([&](const MethodCall& call, std::unique_ptr<MethodReply> reply) {
    log.push_back("handler " + call.method + " " + toDebugString(call.arguments));
    reply->success(EncodableValue(true));
    // The answer travels as a task of its own: not even this task's microtasks see it.
    scheduleMicrotask([&] { log.push_back(pending.isCompleted() ? "settled early" : "not yet"); });
  });

  // The arguments map prints as {left: 101.0, top: 153.0} in the handler's log line.
  pending = call("setInteractiveRect", EncodableMap{{"left", 101.0}, {"top", 153.0}});
  rt.loop().flushMicrotasks();
  EXPECT_TRUE(log.empty()) << "the handler ran inside invokeMethod";
  EXPECT_FALSE(pending.isCompleted());

  deliver();
  EXPECT_EQ(log, (std::vector<std::string>{"handler setInteractiveRect {left: 101.0, top: 153.0}",
                                           "not yet"}));
  ASSERT_TRUE(pending.isCompleted());
  ASSERT_FALSE(pending.isFailed());
  // A success reply carrying true settles the future with that value.
  EXPECT_EQ(pending.state()->slot().get(), EncodableValue(true));
}

TEST_F(MethodChannelTest, AHandlerMayAnswerLaterFromATimer) {
  std::unique_ptr<MethodReply> held;
  Timer timer;
  host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodReply> reply) {
    // Holding the reply after the handler returns lets the 10 ms timer answer it later, with no
    // value.
    held = std::move(reply);
    timer = Timer::oneShot(10ms, [&] { held->success(); });
  });
  auto f = call("enableClickThrough");
  // At 9 ms the timer has not fired; the next millisecond fires it, and the same elapse delivers
  // the reply.
  rt.elapse(9ms);
  EXPECT_FALSE(f.isCompleted());
  rt.elapse(1ms);
  ASSERT_TRUE(f.isCompleted());
  EXPECT_FALSE(f.isFailed());
  // success() without a value answers null.
  EXPECT_TRUE(f.state()->slot().get().isNull());
}

TEST_F(MethodChannelTest, AnErrorReplyFailsTheCallWithAPlatformException) {
  host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodReply> reply) {
    reply->error("bad_args", "setInteractiveRect requires left/top/width/height");
  });
  auto f = call("setInteractiveRect");
  deliver();
  // The two fields the handler did not give print as null.
  EXPECT_EQ(failureOf<PlatformException>(f),
            "PlatformException(bad_args, setInteractiveRect requires left/top/width/height, "
            "null, null)");
}

TEST_F(MethodChannelTest, ErrorDetailsAndCodeReachTheCaller) {
  host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodReply> reply) {
    // A null message stays nullopt, and the details map reaches the caller unchanged.
    reply->error("busy", std::nullopt, EncodableMap{{"retry", 2}});
  });
  auto f = call("x");
  deliver();
  try {
    std::rethrow_exception(f.errorOrNull());
  } catch (const PlatformException& e) {
    EXPECT_EQ(e.code(), "busy");
    EXPECT_EQ(e.message(), std::nullopt);
    EXPECT_EQ(e.details(), EncodableValue(EncodableMap{{"retry", 2}}));
    EXPECT_EQ(e.describe(), "PlatformException(busy, null, {retry: 2}, null)");
  }
}

// Every way of not serving a call reads the same to the caller.
TEST_F(MethodChannelTest, NotImplementedNoHandlerAndADroppedReplyAllFailWithMissingPlugin) {
  const std::string missing =
      "MissingPluginException(No implementation found for method isMouseButtonDown on channel "
      "tuvo.zizoz/overlay)";

  // No handler is set on host at all.
  auto noHandler = call("isMouseButtonDown");
  deliver();
  EXPECT_EQ(failureOf<MissingPluginException>(noHandler), missing);

  host.setMethodCallHandler(
      [](const MethodCall&, std::unique_ptr<MethodReply> reply) { reply->notImplemented(); });
  auto notImplemented = call("isMouseButtonDown");
  deliver();
  EXPECT_EQ(failureOf<MissingPluginException>(notImplemented), missing);

  // The handler drops its reply without answering, and the caller sees the same failure as for
  // notImplemented.
  host.setMethodCallHandler([](const MethodCall&, std::unique_ptr<MethodReply>) {});
  auto dropped = call("isMouseButtonDown");
  deliver();
  EXPECT_EQ(failureOf<MissingPluginException>(dropped), missing);

  // Removing the handler behaves as if none had been set.
  host.setMethodCallHandler(nullptr);
  auto removed = call("isMouseButtonDown");
  deliver();
  EXPECT_EQ(failureOf<MissingPluginException>(removed), missing);
  // None of the four ways produced an unhandled-error report.
  EXPECT_TRUE(unhandled.empty());
}

TEST_F(MethodChannelTest, ASecondAnswerIsAStateErrorAndTheFirstOneStands) {
  std::string second;
  host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodReply> reply) {
    reply->success(1);
    try {
      // The second answer throws here, and the first reply, 1, stays the one delivered.
      reply->error("late");
    } catch (const StateError& e) {
      second = e.what();
    }
  });
  auto f = call("showInactive");
  deliver();
  EXPECT_EQ(second, "Method call showInactive on channel tuvo.zizoz/overlay was already answered");
  ASSERT_TRUE(f.isCompleted() && !f.isFailed());
  EXPECT_EQ(f.state()->slot().get(), EncodableValue(1));
}

TEST_F(MethodChannelTest, UndecodableBytesAreAnsweredWithAnErrorReply) {
  bool handled = false;
  host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodReply> reply) {
    handled = true;
    reply->success();
  });
  // Sent as raw bytes, past the codec: type 0x05 is a string whose size byte says 9 but only one
  // byte follows, so decoding fails at byte 1 before any handler runs.
  auto raw = rt.messenger().send("tuvo.zizoz/overlay", Bytes{0x05, 0x09, 'a'});
  deliver();
  EXPECT_FALSE(handled);
  // The raw send still succeeds, because the decode failure comes back inside an error envelope,
  // which is decoded below.
  ASSERT_TRUE(raw.isCompleted() && !raw.isFailed());
  const auto& reply = raw.state()->slot().get();
  ASSERT_TRUE(reply.has_value());
  const MethodEnvelope envelope = StandardMethodCodec::decodeEnvelope(*reply);
  EXPECT_EQ(envelope.kind, MethodEnvelope::Kind::error);
  EXPECT_EQ(envelope.code, "malformed_call");
  EXPECT_EQ(envelope.message,
            "Cannot decode a method call on channel tuvo.zizoz/overlay: Size of a string (9) "
            "exceeds the remaining 1 bytes at byte 1");
}

TEST_F(MethodChannelTest, AnUndecodableReplyFailsTheCallWithAFormatError) {
  // Installs a raw handler on the channel name that answers with the single byte 0x09, which is no
  // known reply type.
  rt.messenger().setMessageHandler(
      "tuvo.zizoz/overlay", [](const Bytes&, BinaryMessenger::Reply reply) { reply(Bytes{0x09}); });
  auto f = call("showInactive");
  deliver();
  EXPECT_EQ(failureOf<FormatError>(f), "FormatException: Unknown reply type 0x09 at byte 0");
}

TEST_F(MethodChannelTest, AHandlerThatThrowsIsAnsweredWithItsErrorAndReported) {
  host.setMethodCallHandler(
      [](const MethodCall&, std::unique_ptr<MethodReply>) { throw StateError("window is gone"); });
  auto f = call("showInactive");
  deliver();
  // The thrown error becomes the reply, with code "error" and the exception's description as its
  // message, and it is also reported as unhandled.
  EXPECT_EQ(failureOf<PlatformException>(f),
            "PlatformException(error, Bad state: window is gone, null, null)");
  EXPECT_EQ(unhandled, (std::vector<std::string>{"Bad state: window is gone"}));
}

TEST_F(MethodChannelTest, ArgumentsThatCannotBeEncodedFailTheCallWithoutSendingIt) {
  bool handled = false;
  host.setMethodCallHandler([&](const MethodCall&, std::unique_ptr<MethodReply> reply) {
    handled = true;
    reply->success();
  });
  // A lone 0xFF byte is not valid UTF-8, so encoding fails and the call fails before any message
  // is sent.
  auto f = call("x", std::string("\xFF"));
  deliver();
  EXPECT_FALSE(handled);
  EXPECT_EQ(failureOf<ArgumentError>(f), "Invalid argument(s): Channel string is not valid UTF-8");
}

TEST_F(MethodChannelTest, MessagesInFlightWhenTheMessengerGoesAwayAreAnsweredNull) {
  // A messenger of its own, separate from the runtime's, so the test can destroy it.
  auto messenger = std::make_unique<InProcessMessenger>();
  bool handled = false;
  messenger->setMessageHandler("c", [&](const Bytes&, BinaryMessenger::Reply reply) {
    handled = true;
    reply(Bytes{});
  });
  auto f = messenger->send("c", Bytes{0x00});
  // The messenger is destroyed before delivery: the handler never runs, and the sender gets no
  // reply bytes rather than an error.
  messenger.reset();
  deliver();
  EXPECT_FALSE(handled);
  ASSERT_TRUE(f.isCompleted() && !f.isFailed());
  // nullopt means no reply bytes at all, which differs from an empty byte vector.
  EXPECT_EQ(f.state()->slot().get(), std::nullopt);
}

TEST_F(MethodChannelTest, TheRuntimeInstallsItsMessengerAsTheCurrentOne) {
  EXPECT_EQ(&BinaryMessenger::current(), &rt.messenger());
}

}  // namespace
