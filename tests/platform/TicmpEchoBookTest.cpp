// The book of echoes waiting for their reply, with the time given: which reply answers which
// echo, when an echo is given up, and that a sequence is never held by two echoes at once.
#include "platform/TicmpEchoBook.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using Clock = TicmpEchoBook::Clock;
using std::chrono::milliseconds;

// Starting an hour after the clock's epoch keeps every time used in these tests away from the zero
// time_point.
const Clock::time_point T0 = Clock::time_point() + std::chrono::hours(1);
constexpr quint32 Host = 0x0100007F;  // 127.0.0.1
constexpr quint32 Other = 0x0200007F; // 127.0.0.2

// What the echoes' dones were told, in order: the round trip, or -1 for a time-out.
struct Told
{
    std::vector<int> outcomes;

    // Each call returns a new callback that appends to the same outcomes, so several echoes can
    // share one Told and their order is kept. The lambda captures this, so the Told must outlive
    // every callback it gives out.
    TicmpEchoBook::Done done()
    {
        return [this](std::optional<TicmpEchoSocket::Echo> echo) {
            outcomes.push_back(echo ? echo->roundTripMs : -1);
        };
    }
};

TEST(TicmpEchoBookTest, OnlyAReplyFromItsHostWithItsSequenceBeforeTheDeadlineAnswersAnEcho)
{
    struct Case
    {
        const char* what;
        int sequenceOffset; // from the echo's own
        quint32 source;
        milliseconds receivedAfter;
        bool answers;
    };
    // The deadline is exclusive: with a 1000 ms deadline, a reply at 999 ms answers, but one at
    // exactly 1000 ms does not.
    const Case cases[] = {
        {"its reply", 0, Host, milliseconds(12), true},
        {"at once", 0, Host, milliseconds(0), true},
        {"just before the deadline", 0, Host, milliseconds(999), true},
        {"at the deadline", 0, Host, milliseconds(1000), false},
        {"after the deadline", 0, Host, milliseconds(5000), false},
        {"from another host", 0, Other, milliseconds(12), false},
        {"another sequence", 1, Host, milliseconds(12), false},
    };
    for (const Case& c : cases) {
        TicmpEchoBook book;
        Told told;
        // The echo is sent at T0, so receivedAfter is also the round trip the answer must report.
        const std::optional<quint16> sequence = book.Add(Host, T0, T0 + milliseconds(1000), told.done());
        ASSERT_TRUE(sequence.has_value());

        // The offset is added in quint16, so a sequence of 0xFFFF plus 1 wraps to 0 rather than
        // leaving the sequence range.
        std::optional<TicmpEchoBook::Answer> answer =
            book.Reply(quint16(*sequence + c.sequenceOffset), c.source, 61, T0 + c.receivedAfter);

        ASSERT_EQ(answer.has_value(), c.answers) << c.what;
        // A reply that does not match leaves the echo waiting; a matching reply takes it out of
        // the book.
        EXPECT_EQ(book.Waiting(), c.answers ? 0 : 1) << c.what;
        if (!answer)
            continue;
        EXPECT_EQ(answer->echo.roundTripMs, int(c.receivedAfter.count())) << c.what;
        EXPECT_EQ(answer->echo.ttl, 61) << c.what;
        // Reply hands back the done without calling it. Only this call reports the round trip to
        // told.
        answer->done(answer->echo);
        EXPECT_EQ(told.outcomes, std::vector<int>({int(c.receivedAfter.count())})) << c.what;
        // Answered once: the same reply again finds nobody.
        EXPECT_FALSE(book.Reply(*sequence, c.source, 61, T0 + c.receivedAfter).has_value()) << c.what;
    }
}

TEST(TicmpEchoBookTest, EchoesAreGivenUpAtTheirDeadlinesEarliestFirst)
{
    TicmpEchoBook book;
    Told told;
    const quint16 late = *book.Add(Host, T0, T0 + milliseconds(3000), told.done());
    book.Add(Host, T0, T0 + milliseconds(1000), told.done());
    const quint16 answered = *book.Add(Other, T0, T0 + milliseconds(500), told.done());
    book.Add(Other, T0 + milliseconds(100), T0 + milliseconds(1000), told.done());
    // The deadlines are 3000, 1000, 500 and 1000 ms after T0; the earliest of them, 500 ms,
    // belongs to the echo sent to Other.
    ASSERT_EQ(book.NextDeadline(), T0 + milliseconds(500));

    // Answering the 500 ms echo removes its deadline, so the next deadline is 1000 ms, which two
    // echoes share.
    book.Reply(answered, Other, 64, T0 + milliseconds(20))->done(TicmpEchoSocket::Echo{20, 64});
    EXPECT_EQ(book.NextDeadline(), T0 + milliseconds(1000));
    // One millisecond before the deadline, nothing is handed out.
    EXPECT_FALSE(book.TakeExpired(T0 + milliseconds(999)).has_value());

    int expired = 0;
    // Each TakeExpired call returns one done and removes that echo, so the loop repeats until none
    // is left. Both 1000 ms echoes expire, since the deadline itself counts as expired.
    while (std::optional<TicmpEchoBook::Done> done = book.TakeExpired(T0 + milliseconds(1000))) {
        (*done)(std::nullopt);
        ++expired;
    }
    EXPECT_EQ(expired, 2);
    // First 20 from the answered echo, then -1 for each echo given up, in the order their dones
    // were called.
    EXPECT_EQ(told.outcomes, std::vector<int>({20, -1, -1}));
    EXPECT_EQ(book.NextDeadline(), T0 + milliseconds(3000));
    EXPECT_EQ(book.Waiting(), 1);
    // The late echo still answers at 2500 ms. Once it is answered, no deadline remains.
    EXPECT_TRUE(book.Reply(late, Host, 64, T0 + milliseconds(2500)).has_value());
    EXPECT_FALSE(book.NextDeadline().has_value());
}

TEST(TicmpEchoBookTest, ADroppedEchoIsNeitherAnsweredNorGivenUp)
{
    TicmpEchoBook book;
    Told told;
    const quint16 dropped = *book.Add(Host, T0, T0 + milliseconds(1000), told.done());
    const quint16 kept = *book.Add(Host, T0, T0 + milliseconds(2000), told.done());
    // A second Drop of the same sequence changes nothing that the checks below can see.
    book.Drop(dropped);
    book.Drop(dropped);

    EXPECT_FALSE(book.Reply(dropped, Host, 64, T0 + milliseconds(5)).has_value());
    // The dropped echo's 1000 ms deadline no longer counts towards the next deadline.
    EXPECT_EQ(book.NextDeadline(), T0 + milliseconds(2000));
    std::optional<TicmpEchoBook::Done> expired = book.TakeExpired(T0 + milliseconds(5000));
    ASSERT_TRUE(expired.has_value());
    (*expired)(std::nullopt);
    // Only the kept echo expires; the dropped echo's done is never handed out.
    EXPECT_FALSE(book.TakeExpired(T0 + milliseconds(5000)).has_value());
    EXPECT_EQ(told.outcomes, std::vector<int>({-1})) << "only the kept echo was told";
    EXPECT_FALSE(book.Reply(kept, Host, 64, T0 + milliseconds(5)).has_value()) << "given up";
}

TEST(TicmpEchoBookTest, ASequenceStillWaitingIsNotHandedOutAgainAfterTheNumbersWrap)
{
    TicmpEchoBook book;
    Told told;
    // Deadlines of 7000 ms with no time passing keep every echo in this test from expiring.
    const quint16 waiting = *book.Add(Host, T0, T0 + milliseconds(7000), told.done());
    // Every other sequence is used once and answered, so that the numbering comes round again.
    for (int i = 0; i < 0xFFFF; ++i) {
        const std::optional<quint16> sequence = book.Add(Other, T0, T0 + milliseconds(7000), told.done());
        ASSERT_TRUE(sequence.has_value());
        // Each echo is answered at once, which frees its sequence. Over the 0xFFFF rounds, every
        // number except the waiting one is handed out.
        ASSERT_NE(*sequence, waiting);
        ASSERT_TRUE(book.Reply(*sequence, Other, 64, T0).has_value());
    }
    const std::optional<quint16> next = book.Add(Other, T0, T0 + milliseconds(7000), told.done());
    ASSERT_TRUE(next.has_value());
    // The numbering has come round again, yet the sequence still waiting is skipped.
    EXPECT_NE(*next, waiting);
    EXPECT_TRUE(book.Reply(waiting, Host, 64, T0 + milliseconds(3)).has_value());
}

TEST(TicmpEchoBookTest, NoEchoIsAddedWhenEverySequenceWaits)
{
    TicmpEchoBook book;
    Told told;
    // 0x10000 additions take all 65536 sequences, and none of them is answered.
    for (int i = 0; i <= 0xFFFF; ++i)
        ASSERT_TRUE(book.Add(Host, T0, T0 + milliseconds(7000), told.done()).has_value());
    // With every sequence waiting, Add returns nothing rather than reuse a sequence.
    EXPECT_FALSE(book.Add(Host, T0, T0 + milliseconds(7000), told.done()).has_value());
    EXPECT_EQ(book.Waiting(), 0x10000);
}

} // namespace
