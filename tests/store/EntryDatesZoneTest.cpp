// A run of reads over the kept document converts its dates in the time zone the system had when
// the document was kept, so that a long run never asks the system for its zone per date. Those
// dates must be the instants a single read gives, on both sides of a change to summer time, and a
// run after the system's zone changed must convert in the new zone.
#include "store/EntryStore.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The system's zone for the life of the object, as the environment gives it to the C library
// and to Qt.
class SystemZone
{
public:
    explicit SystemZone(const char* zone) : m_had(std::getenv("TZ") != nullptr)
    {
        if (m_had)
            m_previous = std::getenv("TZ");
        setenv("TZ", zone, 1);
        tzset();
    }
    ~SystemZone()
    {
        if (m_had)
            setenv("TZ", m_previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    SystemZone(const SystemZone&) = delete;
    SystemZone& operator=(const SystemZone&) = delete;

private:
    bool m_had;
    std::string m_previous;
};

struct Stamp
{
    QDate date;
    QTime time;
    // The offset from UTC in Berlin at that moment.
    int berlinOffset;
};

// Winter, the hour before and the hour after the change to summer time, and summer.
const Stamp kStamps[] = {
    {{2020, 1, 15}, {14, 30}, 3600},
    {{2020, 3, 29}, {1, 30}, 3600},
    {{2020, 3, 29}, {3, 30}, 7200},
    {{2020, 7, 15}, {14, 30, 5}, 7200},
};

QDateTime caBlock::*const kFields[] = {&caBlock::dtCreated, &caBlock::dtModif, &caBlock::dtUpdat,
                                       &caBlock::dtHttp};

} // namespace

TEST(EntryDatesZoneTest, ARunOfReadsGivesTheInstantsOfASingleReadAndFollowsAChangedZone)
{
    TempHome home;
    SystemZone berlin("Europe/Berlin");
    EntryStore store;
    store.SetDataFile(home.file("data.qvkx"));
    caBlock written;
    InitBlock(written, QDate(2026, 12, 12));
    written.New = true;
    for (int i = 0; i < 4; ++i)
        written.*kFields[i] = QDateTime(kStamps[i].date, kStamps[i].time);
    ASSERT_TRUE(store.ReadWriteXMLBlock(written));

    caBlock single;
    single.Read = 1;
    single.NodeIndex = written.id;
    ASSERT_TRUE(store.ReadWriteXMLBlock(single));
    caBlock inRun;
    {
        KeptDocument kept(store);
        ASSERT_TRUE(store.ReadXMLData(0, inRun, true));
    }
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QDateTime& date = inRun.*kFields[i];
        EXPECT_EQ(date.toMSecsSinceEpoch(), (single.*kFields[i]).toMSecsSinceEpoch());
        EXPECT_EQ(date.date(), kStamps[i].date);
        EXPECT_EQ(date.time(), kStamps[i].time);
        EXPECT_EQ(date.offsetFromUtc(), kStamps[i].berlinOffset);
    }

    // The zone changes while the program runs: the next run converts the same wall-clock texts in
    // the new zone, as a single read does.
    SystemZone newYork("America/New_York");
    caBlock later;
    {
        KeptDocument kept(store);
        ASSERT_TRUE(store.ReadXMLData(0, later, true));
    }
    single.Read = 1;
    single.NodeIndex = written.id;
    ASSERT_TRUE(store.ReadWriteXMLBlock(single));
    EXPECT_EQ(later.dtCreated.offsetFromUtc(), -5 * 3600);
    EXPECT_EQ(later.dtHttp.offsetFromUtc(), -4 * 3600);
    EXPECT_EQ(later.dtHttp.time(), QTime(14, 30, 5));
    EXPECT_EQ(later.dtHttp.toMSecsSinceEpoch(), single.dtHttp.toMSecsSinceEpoch());
}
