#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** The processors these tests build keep per-user files (log, presets): point them at a
    temporary folder for the whole run, never at the user's own. */
class AppDataEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        folder = std::make_unique<tamo::test::TempFolder>();
        appData = std::make_unique<tamo::test::ScopedAppData> (folder->get());
    }

    void TearDown() override
    {
        appData.reset();
        folder.reset();
    }

private:
    std::unique_ptr<tamo::test::TempFolder> folder;
    std::unique_ptr<tamo::test::ScopedAppData> appData;
};

[[maybe_unused]] auto* const appDataEnvironment = ::testing::AddGlobalTestEnvironment (new AppDataEnvironment());
} // namespace
