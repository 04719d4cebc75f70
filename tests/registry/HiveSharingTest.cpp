#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "ChildProcess.h"
#include "TempHives.h"
#include "registry/Hive.h"
#include "registry/RegistryError.h"
#include "registry/ValueData.h"

// The hive shared between processes: concurrent writers, and permissions.
namespace zv::registry {
namespace {

constexpr std::u16string_view kKey = u"Software\\Zarvena\\PDF";

class HiveSharingTest : public TempHives {
protected:
    // Hands the test's folder to the unprivileged user a root test runs as
    // in its children; without root the children are us.
    void giveFolderToChildren() {
        if (!testproc::isRoot()) return;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root()))
            ASSERT_EQ(chown(entry.path().c_str(), testproc::kUnprivilegedId, testproc::kUnprivilegedId), 0);
        ASSERT_EQ(chown(root().c_str(), testproc::kUnprivilegedId, testproc::kUnprivilegedId), 0);
    }
};

TEST_F(HiveSharingTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kValuesEach = 1000;
    // Both children wait on this pipe, so that they start together, and
    // they race to create the hive as well.
    int barrier[2];
    ASSERT_EQ(pipe(barrier), 0);
    auto writer = [&](char16_t tag) {
        return [&, tag]() -> std::int64_t {
            close(barrier[1]);
            char ignored = 0;
            if (read(barrier[0], &ignored, 1) < 0) return -1;
            for (int i = 0; i < kValuesEach; ++i) {
                std::u16string name(1, tag);
                for (const char c : std::to_string(i)) name.push_back(static_cast<char16_t>(c));
                // Each write opens the hive anew, as every settings call does.
                Hive hive = Hive::open(HiveId::CurrentUser, Access::Write);
                hive.setValue(kKey, name, type::kDword, dwordData(static_cast<std::uint32_t>(i)));
            }
            return kValuesEach;
        };
    };
    auto first = testproc::startChild(writer(u'a'));
    auto second = testproc::startChild(writer(u'b'));
    close(barrier[0]);
    close(barrier[1]);  // both children now read end-of-file and start
    EXPECT_EQ(first->wait(), kValuesEach);
    EXPECT_EQ(second->wait(), kValuesEach);

    const auto values = Hive::open(HiveId::CurrentUser, Access::Read).values(kKey);
    ASSERT_EQ(values.size(), 2u * kValuesEach);
    std::array<std::vector<bool>, 2> seen{std::vector<bool>(kValuesEach), std::vector<bool>(kValuesEach)};
    for (const auto& value : values) {
        const int writerIndex = value.name[0] == u'a' ? 0 : 1;
        const auto number = dwordOf(value.data);
        ASSERT_TRUE(number.has_value());
        ASSERT_LT(*number, static_cast<std::uint32_t>(kValuesEach));
        seen[writerIndex][*number] = true;
    }
    for (const auto& writerSeen : seen) EXPECT_EQ(std::count(writerSeen.begin(), writerSeen.end(), true), kValuesEach);
}

// How a hive is made unwritable for the process trying to write it.
enum class Lock { ReadOnlyFile, ReadOnlyFolder };

void PrintTo(Lock value, std::ostream* out) {
    *out << (value == Lock::ReadOnlyFile ? "ReadOnlyFile" : "ReadOnlyFolder");
}

class ReadOnlyHiveTest : public HiveSharingTest, public ::testing::WithParamInterface<Lock> {};

TEST_P(ReadOnlyHiveTest, WritersAreDeniedAndTheHiveStaysAsItWas) {
    Hive::open(HiveId::CurrentUser, Access::Write).setValue(kKey, u"Language", type::kString, textData(u"RU"));
    giveFolderToChildren();
    if (GetParam() == Lock::ReadOnlyFile)
        ASSERT_EQ(chmod(userHive().c_str(), 0444), 0);
    else
        ASSERT_EQ(chmod(userHive().parent_path().c_str(), 0555), 0);
    const auto before = fileBytes(userHive());

    auto attempt = [](auto&& write) -> std::int64_t {
        try {
            Hive hive = Hive::open(HiveId::CurrentUser, Access::Write);
            write(hive);
        } catch (const RegistryError& failure) {
            return failure.code();
        }
        return 0;
    };
    const auto setCode = testproc::runInChild(
        [&] { return attempt([](Hive& hive) { hive.setValue(kKey, u"Language", type::kString, textData(u"EN")); }); },
        true);
    const auto createCode =
        testproc::runInChild([&] { return attempt([](Hive& hive) { hive.createKey(u"Software\\Other"); }); }, true);
    const auto deleteCode =
        testproc::runInChild([&] { return attempt([](Hive& hive) { hive.deleteValue(kKey, u"Language"); }); }, true);

    EXPECT_EQ(setCode, error::kAccessDenied);
    EXPECT_EQ(createCode, error::kAccessDenied);
    EXPECT_EQ(deleteCode, error::kAccessDenied);
    EXPECT_EQ(fileBytes(userHive()), before);
}

INSTANTIATE_TEST_SUITE_P(Lock, ReadOnlyHiveTest, ::testing::Values(Lock::ReadOnlyFile, Lock::ReadOnlyFolder),
                         [](const auto& param) {
                             return param.param == Lock::ReadOnlyFile ? "ReadOnlyFile" : "ReadOnlyFolder";
                         });

// The installer writes the machine hive as root into a folder users cannot
// write; users must still read it, and must be refused when writing.
TEST_F(HiveSharingTest, UsersReadButCannotWriteTheMachineHive) {
    if (!testproc::isRoot()) GTEST_SKIP() << "needs root to play installer and user";
    Hive::open(HiveId::LocalMachine, Access::Write).setValue(kKey, u"UseAsDefaultHandler", type::kDword, dwordData(1));
    ASSERT_EQ(chmod(root().c_str(), 0755), 0);

    const auto readValue = testproc::runInChild(
        [] {
            const Hive hive = Hive::open(HiveId::LocalMachine, Access::Read);
            return static_cast<std::int64_t>(dwordOf(hive.value(kKey, u"UseAsDefaultHandler").data).value_or(99));
        },
        true);
    EXPECT_EQ(readValue, 1);

    const auto writeCode = testproc::runInChild(
        [] {
            try {
                Hive::open(HiveId::LocalMachine, Access::Write).setValue(kKey, u"X", type::kDword, dwordData(2));
            } catch (const RegistryError& failure) {
                return static_cast<std::int64_t>(failure.code());
            }
            return std::int64_t{0};
        },
        true);
    EXPECT_EQ(writeCode, error::kAccessDenied);
}

}  // namespace
}  // namespace zv::registry
