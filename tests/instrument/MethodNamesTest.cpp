/*
 * Checks that a new MethodNames holds the factory current, new and file names and has no save,
 * apply or refresh request pending.
 */
#include "instrument/MethodNames.h"

#include <gtest/gtest.h>

namespace {

TEST(MethodNamesTest, StartsWithTheFactoryNamesAndNoRequests) {
    const MethodNames methods;
    EXPECT_EQ(methods.GetCurrMethodName(), "newMtd.ini");
    EXPECT_EQ(methods.GetNewMethodName(), "123");
    EXPECT_EQ(methods.GetNewMethodFile(), "1");
    EXPECT_EQ(methods.IsSaveCurrMethod(), 0);
    EXPECT_EQ(methods.IsApplyMethod(), 0);
    EXPECT_EQ(methods.IsRefreshNewMethod(), 0);
}

}  // namespace
