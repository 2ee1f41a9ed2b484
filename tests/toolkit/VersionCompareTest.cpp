/*
 * Tests ParseVersion and CompareVersions. Each ordering row parses both strings and checks the
 * sign of the comparison in both directions, so every result must flip when the arguments swap.
 * The last table lists strings that must not parse at all.
 */
#include "toolkit/VersionCompare.h"

#include <gtest/gtest.h>

namespace {

// Only the sign of the comparison is checked, not its size.
struct Ordering
{
    const char* a;
    const char* b;
    int expected; // sign of CompareVersions(a, b)
};

void PrintTo(const Ordering& c, std::ostream* out)
{
    *out << c.a << " vs " << c.b;
}

int sign(int value)
{
    // Maps any int to -1, 0 or 1: 7 gives 1 - 0 = 1, and -3 gives 0 - 1 = -1.
    return (value > 0) - (value < 0);
}

class VersionOrderingTest : public ::testing::TestWithParam<Ordering>
{
};

TEST_P(VersionOrderingTest, ComparesPartByPartFromTheMostSignificant)
{
    const Ordering& c = GetParam();
    const auto a = ParseVersion(QString::fromLatin1(c.a));
    const auto b = ParseVersion(QString::fromLatin1(c.b));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(sign(CompareVersions(*a, *b)), c.expected);
    EXPECT_EQ(sign(CompareVersions(*b, *a)), -c.expected) << "the order must be symmetric";
}

INSTANTIATE_TEST_SUITE_P(
    Table, VersionOrderingTest,
    ::testing::Values(Ordering{"1.0.2.0", "1.0.2.0", 0}, Ordering{"1.0.2.1", "1.0.2.0", 1},
                      Ordering{"1.0.3.0", "1.0.2.9", 1}, Ordering{"1.1.0.0", "1.0.9.9", 1},
                      // A later part never outweighs an earlier one.
                      Ordering{"2.0.0.0", "1.5.0.0", 1}, Ordering{"1.5.0.0", "2.0.0.0", -1},
                      Ordering{"3.0.5.0", "3.0.2.0", 1}, Ordering{"1.9.9.9", "2.0.0.0", -1},
                      // Numbers, not text.
                      Ordering{"1.10", "1.9", 1}, Ordering{"1.0.0.10", "1.0.0.9", 1},
                      Ordering{"10.0.0.0", "9.0.0.0", 1}, Ordering{"1.02", "1.2", 0},
                      // Missing parts count as 0.
                      Ordering{"1.2", "1.2.0.0", 0}, Ordering{"1", "1.0.0.0", 0},
                      Ordering{"1.2", "1.2.0.1", -1}, Ordering{"2", "1.99.99.99", 1},
                      Ordering{"0.0.0.0", "0", 0}, Ordering{"65535.0.0.0", "4.0.0.0", 1}));

TEST(ParseVersionTest, ReadsOneToFourWholeNumbers)
{
    EXPECT_EQ(ParseVersion(QStringLiteral("1.0.2.0")), (VersionParts{1, 0, 2, 0}));
    // Surrounding spaces are trimmed, and fewer than four parts keep only the parts given.
    EXPECT_EQ(ParseVersion(QStringLiteral(" 4.12 ")), (VersionParts{4, 12}));
    EXPECT_EQ(ParseVersion(QStringLiteral("7")), (VersionParts{7}));
}

class UnreadableVersionTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(UnreadableVersionTest, IsNotAVersion)
{
    EXPECT_FALSE(ParseVersion(QString::fromUtf8(GetParam())).has_value()) << GetParam();
}

// Rejected: empty or blank text, words, empty parts, more than four parts, a prefix, a sign, an
// inner space, another separator, text after a line break and a part of eleven digits.
INSTANTIATE_TEST_SUITE_P(Table, UnreadableVersionTest,
                         ::testing::Values("", "   ", "abc", "Unknown", "1..2", "1.", ".1", "1.0.2.0.5",
                                           "v1.0", "1.0a", "-1.0", "+1.0", "1. 0", "1,0", "1.0.2.0\n<html>",
                                           "99999999999.0", "<!DOCTYPE html>"));

} // namespace
