// A host that forks while its other threads are inside the library (POSIX). In the child only
// the forking thread runs: what the others had announced, and the locks they held, must not
// hold the child up. Each case sets the parent's threads going, forks children from that
// state, and lets each child create, call and release systems; a child that hung there used
// to hang the case.
#include "rovikif/rovikif.h"

#include "entity_module.h"
#include "in_child.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using rovikif_test::EntityModule;

namespace {

constexpr int kCallAnswer = 9;
constexpr int kCalled = 3;      // created, and called by the parent's threads
constexpr int kNeverCalled = 4; // created, and never called
constexpr int kChildsOwn = 5;   // created by each child
constexpr int kChanging = 10;   // 10 to 13: created and released by the parent's threads
constexpr int kNeverCreated = 99;

// The forking host: its module, its threads and what tells them to stop.
struct Host {
    EntityModule entity{"entity_full"};
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    std::vector<std::thread> threads;

    // Starts `count` threads running body(host, i) until stop, and returns once each has begun.
    // Every thread of the host starts here: valgrind's check of a child's leaks passes over
    // what these threads' starts allocated (tests/valgrind.supp), which a child, where they do
    // not run, cannot free.
    void StartHostThreads(int count, void (*body)(Host&, int)) {
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([this, body, i] {
                running.fetch_add(1);
                while (!stop.load())
                    body(*this, i);
            });
        }
        while (running.load() < count)
            std::this_thread::yield();
    }
    void Stop() {
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }
};

int Call(int systemId) {
    char* text = nullptr;
    int value = 0;
    return ReadCounterValue(systemId, 0, 0, &value, &text);
}

// What each child does: a system of its own from start to end, and the release of one the
// parent created.
void CreateCallRelease(int systemId, const Host& host) {
    char* text = nullptr;
    EXPECT_EQ(CreateSystem(systemId, host.entity.Path(), nullptr, nullptr, &text), 0);
    EXPECT_EQ(Call(systemId), kCallAnswer);
    EXPECT_EQ(ReleaseSystem(systemId, &text), systemId);
}

void ReleaseCalled(Host& host) {
    char* text = nullptr;
    EXPECT_EQ(ReleaseSystem(kCalled, &text), kCalled);
    CreateCallRelease(kChildsOwn, host);
}

void ReleaseNeverCalled(Host& host) {
    char* text = nullptr;
    EXPECT_EQ(ReleaseSystem(kNeverCalled, &text), kNeverCalled);
    CreateCallRelease(kChildsOwn, host);
}

struct ForkCase {
    const char* name;
    int forks;
    // Sets the parent's threads going, into the state the case forks in.
    void (*start)(Host&);
    // In each child, whose failures decide its exit status.
    void (*inChild)(Host&);
};

const ForkCase kCases[] = {
    // A thread inside the module at the fork: its call is announced in its record.
    {"ThreadInsideACall", 1,
     [](Host& host) {
         host.entity.CloseGate("ReadCounterValue");
         host.StartHostThreads(1, [](Host&, int) { Call(kCalled); });
         while (host.entity.GateEntered() == 0)
             std::this_thread::yield();
     },
     &ReleaseCalled},
    // Threads searching the registry for an id never created: a fork catches some of them
    // announced in the middle of a search.
    {"ThreadsSearching", 20,
     [](Host& host) { host.StartHostThreads(4, [](Host&, int) { Call(kNeverCreated); }); },
     &ReleaseNeverCalled},
    // Threads creating and releasing systems: a fork catches one holding the registry's, the
    // loader's or the module list's lock, or inside the module's CreateSystem.
    {"ThreadsCreatingAndReleasing", 20,
     [](Host& host) {
         host.StartHostThreads(4, [](Host& running, int i) {
             char* text = nullptr;
             CreateSystem(kChanging + i, running.entity.Path(), nullptr, nullptr, &text);
             ReleaseSystem(kChanging + i, &text);
         });
     },
     &ReleaseCalled},
};

class ForkingHost : public testing::TestWithParam<ForkCase> {};

TEST_P(ForkingHost, ChildCreatesCallsAndReleases) {
    const ForkCase& param = GetParam();
    Host host;
    host.entity.SetResult("ReadCounterValue", kCallAnswer);
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(kCalled, host.entity.Path(), nullptr, nullptr, &text), 0);
    ASSERT_EQ(CreateSystem(kNeverCalled, host.entity.Path(), nullptr, nullptr, &text), 0);
    param.start(host);

    for (int fork = 0; fork < param.forks; ++fork) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            // The child's own calls pass (the module's memory is the child's copy).
            host.entity.OpenGate();
            param.inChild(host);
            std::fflush(nullptr);
            ::_exit(testing::Test::HasFailure() ? 1 : 0);
        }
        int status = 0;
        const bool waited = child > 0 && ::waitpid(child, &status, 0) == child;
        EXPECT_TRUE(waited) << "fork " << fork;
        EXPECT_EQ(rovikif_test::EndOf(status), "") << "child " << fork;
        if (!waited || rovikif_test::EndOf(status) != "")
            break;
    }

    host.entity.OpenGate();
    host.Stop();
    EXPECT_EQ(ReleaseSystem(kCalled, &text), kCalled);
    EXPECT_EQ(ReleaseSystem(kNeverCalled, &text), kNeverCalled);
}

std::string CaseName(const testing::TestParamInfo<ForkCase>& tested) {
    return tested.param.name;
}

INSTANTIATE_TEST_SUITE_P(Forks, ForkingHost, testing::ValuesIn(kCases), CaseName);

// The forking thread's record, taken into the child: it is the child's main thread's, and a
// thread the child starts must not take it over while that thread is inside a call. The
// parent has no other thread (so that the child may start threads under every tool).
TEST(ForkingHost, ChildsThreadsLeaveTheForkingThreadsRecordAlone) {
    constexpr int kResetAnswer = 17;
    EntityModule entity("entity_full");
    entity.SetResult("ReadCounterValue", kCallAnswer);
    entity.SetResult("ResetSystem", kResetAnswer);
    char* text = nullptr;
    ASSERT_EQ(CreateSystem(kCalled, entity.Path(), nullptr, nullptr, &text), 0);
    // The record, made in the parent.
    ASSERT_EQ(Call(kCalled), kCallAnswer);
    rovikif_test::InChild([&] {
        entity.ForgetCalls();
        entity.CloseGate("ReadCounterValue");
        std::atomic<bool> releaseReturned{false};
        // Once the main thread is inside its call, a new thread calls (making or claiming a
        // record) and then releases the system: the release must wait for the main thread's
        // call. Another thread opens the gate once the release has begun.
        std::thread releaser([&] {
            while (entity.GateEntered() == 0)
                std::this_thread::yield();
            char* own = nullptr;
            EXPECT_EQ(Call(kNeverCreated), 0);
            EXPECT_EQ(ReleaseSystem(kCalled, &own), kCalled);
            releaseReturned = true;
        });
        std::thread opener([&] {
            char* own = nullptr;
            while (entity.GateEntered() == 0)
                std::this_thread::yield();
            // Each ResetSystem that reaches the module is recorded: forgotten at once, so that
            // however long the release takes to begin, the record keeps room for the calls
            // checked below (the main thread's records only once the gate opens).
            while (ResetSystem(kCalled, &own) == kResetAnswer) {
                entity.ForgetCalls();
                std::this_thread::yield();
            }
            EXPECT_FALSE(releaseReturned.load()) << "the release did not wait for the call";
            entity.OpenGate();
        });
        EXPECT_EQ(Call(kCalled), kCallAnswer);
        opener.join();
        releaser.join();
        // The call in the gate records itself once it passes: the module's ReleaseSystem must
        // come after it.
        std::vector<std::string> order;
        for (const rovikif_test::RecordedCall& recorded : entity.Calls()) {
            if (recorded.entryPoint != "ResetSystem")
                order.push_back(recorded.entryPoint);
        }
        EXPECT_EQ(order, (std::vector<std::string>{"ReadCounterValue", "ReleaseSystem"}));
    });
    EXPECT_EQ(ReleaseSystem(kCalled, &text), kCalled);
}

} // namespace
