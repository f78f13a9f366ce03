#pragma once

#include "lib/folder_grant_hook.hpp"
#include "support/temp_folder.hpp"
#include "vault/grants.hpp"
#include "vault/list_vault.hpp"
#include "vault/scope.hpp"

#include <gtest/gtest.h>

// A granted, open vault in a real temporary folder, with the app data folder in the same test's
// temporary XDG_DATA_HOME. The folder is granted as the open dialog would and opened by list_vault.
namespace velk::test {

class OpenVault : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(vault);
        open(vault);
    }
    void TearDown() override { vault::clear_scope(); }

    // Grants `folder` through the dialog's hook and makes it the open project.
    static void open(std::filesystem::path const& folder)
    {
        vault::install_folder_grants();
        grant_picked_folder(folder.string());
        auto listed = vault::list_vault(folder, true);
        ASSERT_TRUE(listed) << listed.error();
    }

    AppDataHome home;
    TempFolder temp;
    std::filesystem::path vault = temp / "vault";
};

}
