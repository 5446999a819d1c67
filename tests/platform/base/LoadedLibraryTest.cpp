/*
 * Binds C functions from shared libraries at run time and calls them through the bound pointers.
 * Each macro list yields a struct with a function pointer per listed call, filled by BindAll from
 * an already opened library or by CallsOnce, which takes the library's name itself.
 */
#include "platform/base/LoadedLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

// Declared for its type only: no library has it.
double vesk_no_such_call(double);

namespace {

#define MATH_CALLS(X, P) X(P, cos) X(P, sqrt)
VESK_LOADED_CALLS(MathCalls, MATH_CALLS, )
#define MISSING_CALLS(X, P) X(P, cos) X(P, vesk_no_such_call)
VESK_LOADED_CALLS(PartCalls, MISSING_CALLS, )

TEST(LoadedLibraryTest, ACallOfALoadedLibraryIsTheLibrarysOwn)
{
    LoadedLibrary library("libm.so.6");
    ASSERT_TRUE(library.IsLoaded()) << library.GetError();
    MathCalls calls;
    ASSERT_TRUE(calls.BindAll(library)) << library.GetError();
    EXPECT_DOUBLE_EQ(calls.sqrt(2.25), 1.5);
    EXPECT_DOUBLE_EQ(calls.cos(0.0), 1.0);
}

TEST(LoadedLibraryTest, AMissingLibraryOrCallIsReportedAndLeavesNoPointer)
{
    LoadedLibrary missing("libvesk-no-such-library.so.1");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(missing.GetError().empty());
    // Starts out non-null, so the check after Bind shows that a failed lookup clears the pointer.
    double (*fn)(double) = &std::cos;
    EXPECT_FALSE(missing.Bind(fn, "cos"));
    EXPECT_EQ(fn, nullptr);

    LoadedLibrary math("libm.so.6");
    PartCalls calls;
    // False does not mean that nothing was bound: cos, listed first, is usable although the second
    // name is not found.
    EXPECT_FALSE(calls.BindAll(math));
    EXPECT_NE(calls.cos, nullptr);
    EXPECT_EQ(calls.vesk_no_such_call, nullptr);
    EXPECT_NE(math.GetError().find("vesk_no_such_call"), std::string::npos) << math.GetError();
}

TEST(LoadedLibraryTest, CallsOnceOpensTheLibraryOnceAndSaysWhetherItsSetUpWorked)
{
    int setUps = 0;
    auto open = [&setUps] {
        return &LoadedLibrary::CallsOnce<MathCalls>("libm.so.6", [&setUps](MathCalls& c) {
            ++setUps;
            return c.sqrt(4.0) == 2.0;
        });
    };
    const MathCalls* first = open();
    const MathCalls* second = open();
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first->ok);
    EXPECT_EQ(setUps, 1);
    // This set-up would return true, so a false ok can only come from the library that did not
    // load.
    const MathCalls& absent =
        LoadedLibrary::CallsOnce<MathCalls>("libvesk-no-such-library.so.1", [](MathCalls&) { return true; });
    EXPECT_FALSE(absent.ok);
    EXPECT_EQ(absent.cos, nullptr);
}

} // namespace
