/*
 * Tests SignalPipe, which routes chosen signals to a callback that runs later on the Qt event
 * loop, not inside the signal handler. The fixture saves the dispositions of SIGUSR1 and SIGUSR2
 * before each test and puts them back afterwards, so handlers set by a pipe or a test never carry
 * over into the next test. The tests raise signals, spin the event loop with deliver() and read
 * what the callback recorded in heard. They also count open descriptors and read dispositions back
 * to see what a destroyed pipe leaves, and check that routing a signal twice is refused.
 */
#include "engine/qt/signal_pipe.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <map>
#include <vector>

#include "engine/core/errors.h"

using namespace engine;

namespace {

// Open file descriptors of this process.
int openDescriptorCount() {
  int count = 0;
  // Every readdir entry is counted, including "." and ".." and the descriptor opendir holds
  // itself, so only the difference between two calls means anything; if the folder cannot be
  // opened the count is 0.
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir)) ++count;
    ::closedir(dir);
  }
  return count;
}

// Does nothing; it only gives a distinct function address for sigaction to report back.
void recordingHandler(int) {}

// What SIGUSR1 and SIGUSR2 were before a pipe routed them.
struct PreviousDisposition {
  const char* name;
  void (*handler)(int);
};

// Each test leaves the signals' dispositions as it found them.
class SignalPipeTest : public ::testing::Test {
 protected:
  static constexpr int kSignals[] = {SIGUSR1, SIGUSR2};

  SignalPipeTest() {
    // A null new action makes sigaction only read the current disposition into _inherited.
    for (const int signal : kSignals) ::sigaction(signal, nullptr, &_inherited[signal]);
  }
  ~SignalPipeTest() override {
    for (const int signal : kSignals) ::sigaction(signal, &_inherited[signal], nullptr);
  }

  // Lets the UI thread read the pipe: a few passes of Qt's event loop, none of which waits.
  void deliver() {
    // Stops as soon as the callback has recorded something, or after ten passes; if nothing
    // arrives, heard stays empty and the test's expectation reports it.
    for (int i = 0; i < 10 && heard.empty(); ++i) QCoreApplication::processEvents();
  }

  std::vector<int> heard;

 private:
  std::map<int, struct sigaction> _inherited;
};

class SignalPipeRestoreTest : public SignalPipeTest,
                              public ::testing::WithParamInterface<PreviousDisposition> {};

TEST_F(SignalPipeTest, EachSignalReachesTheHandlerOnTheUiThreadOnceABurst) {
  SignalPipe pipe({SIGUSR1, SIGUSR2}, [this](int signal) { heard.push_back(signal); });
  for (const int signal : kSignals) {
    SCOPED_TRACE(signal);
    heard.clear();
    // Raising twice before delivering checks that a burst of one signal reaches the callback once,
    // not once per raise.
    ASSERT_EQ(::raise(signal), 0);
    ASSERT_EQ(::raise(signal), 0);
    EXPECT_TRUE(heard.empty()) << "nothing runs inside the signal handler";
    deliver();
    EXPECT_EQ(heard, std::vector<int>{signal});
  }
}

TEST_P(SignalPipeRestoreTest, DestroyedItPutsThePreviousHandlersBackAndClosesItsPipe) {
  struct sigaction previous {};
  previous.sa_handler = GetParam().handler;
  // Sets the parameter's disposition on both signals before the pipe exists, so the pipe has a
  // specific disposition to give back.
  for (const int signal : kSignals) ASSERT_EQ(::sigaction(signal, &previous, nullptr), 0);
  const int descriptorsBefore = openDescriptorCount();
  {
    SignalPipe pipe({SIGUSR1, SIGUSR2}, [this](int signal) { heard.push_back(signal); });
    // The pipe holds descriptors of its own while it lives; after the scope the count must return
    // exactly to its earlier value.
    EXPECT_GT(openDescriptorCount(), descriptorsBefore);
  }
  EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
  for (const int signal : kSignals) {
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, GetParam().handler) << signal;
    EXPECT_FALSE(SignalPipe::isRouted(signal));
  }
}

INSTANTIATE_TEST_SUITE_P(SignalPipeTest, SignalPipeRestoreTest,
                         ::testing::Values(PreviousDisposition{"Default", SIG_DFL},
                                           PreviousDisposition{"Ignored", SIG_IGN},
                                           PreviousDisposition{"OwnHandler", recordingHandler}),
                         [](const ::testing::TestParamInfo<PreviousDisposition>& info) {
                           return info.param.name;
                         });

TEST_F(SignalPipeTest, ASignalRoutedAlreadyCannotBeRoutedAgainAndStaysWithTheFirstPipe) {
  SignalPipe first({SIGUSR1}, [this](int signal) { heard.push_back(signal); });
  // SIGUSR2 comes first, so a pipe that routed it before finding SIGUSR1 taken would leave it
  // routed; the next line checks that it does not.
  EXPECT_THROW(SignalPipe({SIGUSR2, SIGUSR1}, [](int) {}), StateError);
  EXPECT_FALSE(SignalPipe::isRouted(SIGUSR2)) << "a refused pipe routes nothing";
  // The same signal listed twice in one pipe is an argument error, not a state error.
  EXPECT_THROW(SignalPipe({SIGUSR2, SIGUSR2}, [](int) {}), ArgumentError);
  ASSERT_EQ(::raise(SIGUSR1), 0);
  deliver();
  EXPECT_EQ(heard, std::vector<int>{SIGUSR1});
}

}  // namespace
