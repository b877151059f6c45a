/*
 * Checks how names that a target's file system would hold as one are recognised, from the folding
 * of single letters up to whole folder paths. Folding is tested first, as a plain function on
 * UTF-8 bytes. The parameterized cases then feed names one at a time to a single TargetNames,
 * which remembers them, so the order of names within a case decides the answers. The remaining
 * tests cover the wording of a clash and the comparison of two mirror folders.
 */
#include "engine/target_names.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/case_folding.h"
#include "platform/path_rules.h"

namespace {

TEST(CaseFolding, FoldsEveryLetterOfThePlaneOneToOne) {
    // The Kelvin sign goes from three bytes to one, so a folded name can be shorter than the name
    // given. In the last row the ASCII A still folds although broken sequences follow it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"PLAN.DWG", "plan.dwg"},
        {"\xc3\x89TAGE.dwg", "\xc3\xa9tage.dwg"},                  // É
        {"\xce\xa3\xcf\x83\xcf\x82", "\xcf\x83\xcf\x83\xcf\x83"},  // Σ σ ς
        {"\xd0\x96\xd0\xa3\xd0\xa0", "\xd0\xb6\xd1\x83\xd1\x80"},  // Cyrillic
        {"\xe2\x84\xaa", "k"},                                     // the Kelvin sign
        {"\xef\xbc\xa1", "\xef\xbd\x81"},                          // fullwidth A, three bytes
        // No one-to-one folding: ß stays, the dotted I stays (Turkic rules are
        // no drive's).
        {"\xc3\x9f \xc4\xb0", "\xc3\x9f \xc4\xb0"},
        // Beyond the plane (Deseret), and bytes that are not UTF-8: as they are.
        {"\xf0\x90\x90\x80", "\xf0\x90\x90\x80"},
        {"A\xc3 \x80\xe0\x81\x81 \xed\xa0\x80\xc3", "a\xc3 \x80\xe0\x81\x81 \xed\xa0\x80\xc3"},
    };
    for (const auto& [name, folded] : cases) EXPECT_EQ(engine::caseFolded(name), folded) << name;
}

struct ClashCase {
    const char* rules;
    platform::NameMatching matching;
    // Asked about in this order. `clashes` needs an entry for each name, since both are read at
    // the same index.
    std::vector<std::string> names;
    // For each name, the earlier name it is one with; empty for none.
    std::vector<std::string> clashes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ClashCase.
void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.rules; }

class Clashes : public testing::TestWithParam<ClashCase> {};

TEST_P(Clashes, AreFoundByTheTargetsRuleAgainstEveryEarlierName) {
    engine::TargetNames names("/unused", GetParam().matching);
    for (std::size_t i = 0; i < GetParam().names.size(); ++i) {
        const std::string& name = GetParam().names[i];
        // The earliest match is the one reported: Plan.dwg clashes with PLAN.DWG, not with the
        // nearer plan.dwg. A name repeated exactly, like the second "plan" where neither rule
        // holds, is no clash.
        EXPECT_EQ(names.clashOf(name).value_or(""), GetParam().clashes[i]) << name;
    }
}

// The first flag ignores case, the second drops trailing dots and spaces.
const platform::NameMatching kIgnoresCase{true, false};
const platform::NameMatching kDropsDots{false, true};
const platform::NameMatching kBoth{true, true};
const platform::NameMatching kNeither{false, false};

// Cases are named by index because their descriptions hold spaces and commas, which test names may
// not.
INSTANTIATE_TEST_SUITE_P(
    Rules, Clashes,
    testing::Values(
        ClashCase{"ignoring case, every letter", kIgnoresCase,
                  {"\xc3\x89.dwg", "\xc3\xa9.dwg", "PLAN.DWG", "plan.dwg", "Plan.dwg"},
                  {"", "\xc3\x89.dwg", "", "PLAN.DWG", "PLAN.DWG"}},
        // The second is no clash with the first, and the third is one with the
        // second, not with the first of the group.
        ClashCase{"ignoring case, keeping dots", kIgnoresCase, {"plan.", "PLAN", "plan", "PLAN."}, {"", "", "PLAN", "plan."}},
        ClashCase{"dropping dots, keeping case", kDropsDots,
                  {"plan", "PLAN", "plan.", "plan .", "PLAN "},
                  {"", "", "plan", "plan", "PLAN"}},
        ClashCase{"both", kBoth, {"PLAN", "plan.", "Plan ", "other"}, {"", "PLAN", "PLAN", ""}},
        ClashCase{"neither", kNeither, {"plan", "PLAN", "plan.", "\xc3\x89", "\xc3\xa9", "plan"}, {"", "", "", "", "", ""}}),
    [](const testing::TestParamInfo<ClashCase>& info) { return std::to_string(info.index); });

TEST(Clashes, SayWhichRuleMakesTwoNamesOne) {
    // With both rules on, the text still gives only those that the two names need: case for PLAN
    // and plan, the dot for plan and "plan.", both for plan and "PLAN.".
    const engine::TargetNames names("/unused", kBoth);
    EXPECT_EQ(names.clashDescription("/jobs/PLAN", "PLAN", "plan"),
              "Not copied: the target's file system holds it under one name with /jobs/PLAN (its file names ignore case)");
    EXPECT_NE(names.clashDescription("/jobs/plan", "plan", "plan.").find("(it drops a trailing dot or space)"),
              std::string::npos);
    EXPECT_NE(names.clashDescription("/jobs/plan", "plan", "PLAN.").find("ignore case, and it drops"), std::string::npos);
}

// `path` with the host's separator.
std::string hostPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', platform::separator(platform::hostStyle()));
    return path;
}

TEST(Clashes, TwoMirrorsAreOneFolderByTheTargetsRule) {
    // The loosest form applies both rules to each folder of the path, whatever the target's own:
    // "Jobs. " loses its space and dot, then its capital.
    EXPECT_EQ(engine::loosestForm(hostPath("/t/s/Jobs. /2001/")), hostPath("/t/s/jobs/2001/"));
    engine::TargetNames jobs(hostPath("/t/s/JOBS/"), kIgnoresCase);
    EXPECT_TRUE(jobs.isOneFolderWith(hostPath("/t/s/Jobs/")));
    EXPECT_FALSE(jobs.isOneFolderWith(hostPath("/t/s/JOBS/"))) << "the folder itself";
    EXPECT_FALSE(jobs.isOneFolderWith(hostPath("/t/s/JOBS./"))) << "the target keeps trailing dots";
    EXPECT_FALSE(jobs.isOneFolderWith(hostPath("/t/s/JOBS/x/")));
    // The same folder under the opposite rule: now the spelling with a dot is the same folder and
    // the one in other case is not.
    engine::TargetNames keepsCase(hostPath("/t/s/JOBS/"), kDropsDots);
    EXPECT_FALSE(keepsCase.isOneFolderWith(hostPath("/t/s/Jobs/")));
    EXPECT_TRUE(keepsCase.isOneFolderWith(hostPath("/t/s/JOBS./")));
}

}  // namespace
