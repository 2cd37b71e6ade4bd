#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/cli_support.hpp"
#include "core/temp_dir.hpp"
#include "target_builder.hpp"

using namespace varnelle;
using test::quote;
using test::runCli;

namespace {

constexpr const char* kDashHelp = "Use -- before a TARGET whose name starts with '-'";

}  // namespace

// A program whose name starts with "-" would be taken for an option; "--" ends the options.
TEST(ArgumentsCli, DoubleDashLetsATargetStartWithADash) {
    test::TempDir dir;
    const auto target = dir.path() / "-Demo.exe";
    test::writeBytes(target, fixture::buildSampleProgram());

    // The name must reach the command line as it is, not as an absolute path.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const auto r = runCli("scan --json -- -Demo.exe");
    const auto refused = runCli("scan --json -Demo.exe");
    std::filesystem::current_path(previous);

    EXPECT_NE(refused.exitCode, 0);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["ascii"].size(), 15u);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "VB_Project" / "-Demo.exe"));
}

TEST(ArgumentsCli, HelpSaysHowToNameSuchATarget) {
    for (const char* args : {"--help", "scan --help", "translate --help", "export --help", "import --help",
                             "patch --help", "restore --help"}) {
        const auto r = runCli(args);
        EXPECT_EQ(r.exitCode, 0) << args;
        EXPECT_NE(r.out.find(kDashHelp), std::string::npos) << args << "\n" << r.out;
    }
}
