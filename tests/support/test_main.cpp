// test_main: the GoogleTest main of every test program; each test case starts from a clean engine.
#include <gtest/gtest.h>

#include "test_engine.h"

// Run directly, a program runs all its cases in one process: resetting the engine
// before each keeps one case's module state out of the next.
class CleanEngine : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { ResetEngine(); }
};

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new CleanEngine);
    return RUN_ALL_TESTS();
}
