/*
 * Checks that runGuarded returns true when its callable finishes and false when it throws. An
 * Abort adds no message. Conversion errors and standard exceptions each add one error message, in
 * the order they were thrown.
 */
#include "biketest.h"
#include "commandguard.h"
#include "errors.h"

class GuardTest : public BikeTest {};

TEST_F(GuardTest, ShowsAppErrorsSwallowsAbortAndReportsCompletion)
{
    EXPECT_TRUE(runGuarded([] {}));
    EXPECT_FALSE(runGuarded([] { throw Abort(); }));
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_FALSE(runGuarded([] { throw ConversionError::notInteger("abc"); }));
    EXPECT_FALSE(runGuarded([] { throw ConversionError::notDate("R1/2"); }));
    EXPECT_FALSE(runGuarded([] { throw std::runtime_error("disk"); }));
    EXPECT_EQ(messages.texts(), QStringList({"'abc' は整数ではありません", "'R1/2' は日付ではありません", "disk"}));
    EXPECT_EQ(messages.messages().first().kind, msg::Kind::Error);
}
