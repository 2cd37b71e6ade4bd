#include <gtest/gtest.h>

#include "edit/auto_balance.hpp"

namespace varnelle {
namespace {

// A row of `block` whose original has `original` bytes and translation `current` bytes,
// with `flag` ("*", "+N", "-N").
AsciiEntry row(std::uint32_t block, std::uint32_t original, std::uint32_t current,
               const char* flag = "*", RowStatus status = RowStatus::Translated) {
    AsciiEntry r;
    r.block = block;
    r.originalLength = original;
    r.currentLength = current;
    r.original = std::string(original, 'a');
    r.translation = std::string(current, 'b');
    r.flag = LengthFlag::parse(flag).value();
    r.status = status;
    return r;
}

std::string flags(const AsciiTable& t) {
    std::string s;
    for (const auto& r : t.rows()) s += r.flag.text() + " ";
    return s;
}

TEST(AutoBalance, TakesFromTheLargestSpareFirstWithinTheBlock) {
    struct Case {
        const char* what;
        std::vector<AsciiEntry> rows;
        const char* flagsAfter;
        const char* text;
    };
    const Case cases[] = {
        {"largest spare first, then the next",
         {row(1, 4, 9, "+5"), row(1, 10, 7), row(1, 8, 4), row(1, 6, 6)},
         "+5 -1 -4 * ", "块 1：从 2 行让出 5 字节"},
        {"an existing give-up grows",
         {row(1, 4, 8, "+4"), row(1, 10, 5, "-1")},
         "+4 -4 ", "块 1：从 1 行让出 3 字节"},
        {"do-not-translate rows never give; other blocks never give",
         {row(1, 4, 6, "+2"), row(1, 10, 2, "*", RowStatus::DoNotTranslate), row(2, 10, 2)},
         "+2 * * ", "块 1：还差 2 字节，无法自动配平"},
        {"too much given up is taken back",
         {row(1, 4, 5, "+1"), row(1, 10, 2, "-3"), row(1, 10, 8, "-1")},
         "+1 * -1 ", "块 1：1 行少让出 3 字节"},
        {"balanced blocks are left alone", {row(3, 4, 6, "+2"), row(3, 6, 4, "-2")}, "+2 -2 ", ""},
    };
    for (const auto& c : cases) {
        AsciiTable t;
        for (const auto& r : c.rows) t.append(r);
        const auto plan = planAutoBalance(t.rows());
        EXPECT_EQ(plan.text(t.rows()), c.text) << c.what;
        applyAutoBalance(t, plan);
        EXPECT_EQ(flags(t), c.flagsAfter) << c.what;
        if (plan.shortfalls.empty()) {
            EXPECT_TRUE(checkBalance(t.rows())) << c.what;
        }
    }
}

TEST(AutoBalance, OneBlockOnly) {
    AsciiTable t;
    t.append(row(1, 4, 6, "+2"));
    t.append(row(1, 6, 3));
    t.append(row(2, 4, 5, "+1"));
    t.append(row(2, 6, 3));
    const auto plan = planAutoBalance(t.rows(), 2);
    applyAutoBalance(t, plan);
    EXPECT_EQ(flags(t), "+2 * +1 -1 ");
}

}  // namespace
}  // namespace varnelle
