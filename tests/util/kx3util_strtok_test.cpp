// The per-thread tokenizer and its table of 256 slots.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "trace_capture.h"
#include "util/kx3util.h"

namespace {

char kDelimiters[] = "^\n";

// The text is taken by value because the tokenizer writes terminators into the string it walks.
// The first call passes the text; each later call passes nullptr to continue where the last one
// stopped.
std::vector<std::string> TokenizeAll(std::string text) {
    std::vector<std::string> tokens;
    for (char* t = kx3_strtok(&text[0], kDelimiters); t; t = kx3_strtok(nullptr, kDelimiters)) tokens.push_back(t);
    return tokens;
}

// Lets a fixed number of threads wait for each other.
class Gate {
public:
    explicit Gate(int count) : remaining_(count) {}
    // Each arrival counts down, and the last one wakes everyone. The count is never reset, so a
    // Gate serves a single meeting: after it reaches zero, any later arrival passes at once.
    void ArriveAndWait() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (--remaining_ == 0) cv_.notify_all();
        cv_.wait(lock, [this] { return remaining_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int remaining_;
};

TEST(Strtok, SplitsAMessageLine) {
    EXPECT_EQ(TokenizeAll("2026^KX3001I^agent started\n"),
              (std::vector<std::string>{"2026", "KX3001I", "agent started"}));
    // A run of delimiters counts as one, and leading or trailing delimiters produce no empty
    // tokens.
    EXPECT_EQ(TokenizeAll("^^a^^b^"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(TokenizeAll("").empty());
    // Text made only of delimiters yields no token at all.
    EXPECT_TRUE(TokenizeAll("^\n^").empty());
}

TEST(Strtok, ContinuingWithNoStringInProgressEndsAtOnce) {
    EXPECT_EQ(kx3_strtok(nullptr, kDelimiters), nullptr);
    std::string text = "a^b";
    ASSERT_STREQ(kx3_strtok(&text[0], kDelimiters), "a");
    ASSERT_STREQ(kx3_strtok(nullptr, kDelimiters), "b");
    EXPECT_EQ(kx3_strtok(nullptr, kDelimiters), nullptr);
    // Asked again after the end: still no token, no crash.
    EXPECT_EQ(kx3_strtok(nullptr, kDelimiters), nullptr);
}

TEST(Strtok, ANewStringRestartsAThreadThatStoppedEarly) {
    std::string first = "x^y^z";
    ASSERT_STREQ(kx3_strtok(&first[0], kDelimiters), "x");
    // The thread left "x^y^z" part-way through. Passing a new string must replace that saved
    // position rather than continue the old one.
    EXPECT_EQ(TokenizeAll("p^q"), (std::vector<std::string>{"p", "q"}));
}

TEST(Strtok, RowTraceNamesTheThreadAndTheString) {
    TraceCapture trace("kx3util=row");
    TokenizeAll("one^two");
    EXPECT_EQ(trace.Count("<one^two>"), 1) << trace.Contents();
    // The row trace shows the string in angle brackets and names the thread's slot exactly once
    // for this one string.
    EXPECT_EQ(trace.Count("Using threadID "), 1) << trace.Contents();
}

// Two threads take turns, one token each, on their own strings.
TEST(Strtok, TwoThreadsAlternatingKeepTheirOwnPositions) {
    std::mutex mutex;
    std::condition_variable cv;
    int turn = 0;  // whose turn: 0 or 1
    std::vector<std::string> got[2];

    auto worker = [&](int me, std::string text) {
        bool first = true;
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex);
            // Each call is made while holding the mutex on this thread's turn, so the two threads'
            // calls strictly alternate: a1, b1, a2, b2, and so on.
            cv.wait(lock, [&] { return turn == me; });
            char* token = kx3_strtok(first ? &text[0] : nullptr, kDelimiters);
            first = false;
            if (token) got[me].push_back(token);
            // The turn passes on even after the final nullptr. Without this, the other thread
            // would wait forever for its last call.
            turn = 1 - me;
            cv.notify_all();
            if (!token) return;
        }
    };
    std::thread a(worker, 0, std::string("a1^a2^a3^a4"));
    std::thread b(worker, 1, std::string("b1^b2^b3^b4"));
    a.join();
    b.join();
    EXPECT_EQ(got[0], (std::vector<std::string>{"a1", "a2", "a3", "a4"}));
    EXPECT_EQ(got[1], (std::vector<std::string>{"b1", "b2", "b3", "b4"}));
}

TEST(Strtok, ManyThreadsAtOnceEachGetTheirOwnTokens) {
    constexpr int kThreads = 48;
    constexpr int kRounds = 200;
    // Each thread counts only its own failures in its own element, so no counter is shared between
    // threads.
    std::vector<int> failures(kThreads, 0);
    Gate start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // All 48 threads are released together so that their tokenizing overlaps as much as
            // possible.
            start.ArriveAndWait();
            for (int r = 0; r < kRounds; ++r) {
                std::string a = "t" + std::to_string(t), b = "r" + std::to_string(r), c = "end";
                // Builds text such as "t3^r7\nend", which must split into t3, r7 and end.
                std::vector<std::string> tokens = TokenizeAll(a + "^" + b + "\n" + c);
                if (tokens != std::vector<std::string>{a, b, c}) ++failures[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// 256 threads each hold a slot in the middle of a string; the 257th finds
// none free. Once the holders finish, slots are free again.
TEST(Strtok, The257thConcurrentHolderGetsNullAndTheMessage) {
    TraceCapture trace("kx3util=error");
    constexpr int kSlots = 256;
    // The main thread also arrives. It passes only when all 256 holders have taken their first
    // token, so every slot is then in use.
    Gate holding(kSlots + 1);  // the holders and this thread
    Gate release(kSlots + 1);
    std::vector<int> firstOk(kSlots, 0), restOk(kSlots, 0);
    std::vector<std::thread> holders;
    for (int i = 0; i < kSlots; ++i) {
        holders.emplace_back([&, i] {
            std::string text = "first^second";
            // A nullptr result is turned into an empty string, which compares unequal to "first"
            // instead of crashing the string constructor.
            firstOk[i] = std::string(kx3_strtok(&text[0], kDelimiters) ?: "") == "first";
            holding.ArriveAndWait();
            release.ArriveAndWait();
            char* second = kx3_strtok(nullptr, kDelimiters);
            restOk[i] = second && std::string(second) == "second" && kx3_strtok(nullptr, kDelimiters) == nullptr;
        });
    }
    holding.ArriveAndWait();

    bool gotNull = false;
    // A new thread is used so that it is the 257th distinct caller while all 256 slots are held.
    std::thread extra([&] {
        std::string text = "no^slot";
        gotNull = kx3_strtok(&text[0], kDelimiters) == nullptr;
    });
    extra.join();
    EXPECT_TRUE(gotNull);
    // The shortage is reported in the error trace exactly once.
    EXPECT_EQ(trace.Count("Error: No slots available in the arrayOfSavePtr"), 1) << trace.Contents();

    // The holders resume. Each must still get "second" and then nullptr, so its saved position
    // survived the refused request.
    release.ArriveAndWait();
    for (auto& thread : holders) thread.join();
    for (int i = 0; i < kSlots; ++i) {
        EXPECT_TRUE(firstOk[i]) << "holder " << i;
        EXPECT_TRUE(restOk[i]) << "holder " << i;
    }

    std::vector<std::string> after;
    // A fresh thread after all holders have finished must get a slot again, showing that finishing
    // a string frees its slot.
    std::thread late([&] { after = TokenizeAll("free^again"); });
    late.join();
    EXPECT_EQ(after, (std::vector<std::string>{"free", "again"}));
}

}  // namespace
