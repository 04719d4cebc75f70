/*
 * Checks that UserTrust::load sees every change to the sandbox's "store" and "machine" certificate
 * folders at the very next load. The fixture's settle backdates every timestamp under both roots
 * by a minute. Each change is therefore tested twice: once while its timestamps are fresh, and
 * again after they have aged. Each case follows the same steps. It rebuilds the stores with
 * installTrust and settles them. It loads twice, once to read and once to reuse. Then it applies
 * its change and loads again, both before and after a second settle. expectTrust compares the
 * time-stamp trust as byte-sorted concatenations, so the order in which the certificates load does
 * not matter.
 */
#include "core/UserTrust.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "support/CoreSandbox.h"

// The trust read for one operation is reused while the store folders stay
// as they were; every change to them must still count at the next operation,
// whether it is a moment old or long settled.
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zv::core::UserTrust;
using zv::pki::CertStore;
using zv::pki::StoreAccess;

class UserTrustTest : public testsupport::CoreSandbox {
protected:
    UserTrustTest() : CoreSandbox("zv-user-trust") {}

    // Every file and folder of both store roots last written a minute ago.
    void settle() const {
        // Index 0 is the access time and index 1 the modification time, which is the layout
        // utimensat takes.
        timespec old[2] = {};
        // Both times are set to now minus 60 seconds, so a later write in the same second still
        // changes them.
        old[0].tv_sec = old[1].tv_sec = std::time(nullptr) - 60;
        for (const char* root : {"store", "machine"}) {
            // A root that was never created, such as a machine store that installTrust did not
            // make, is skipped rather than failing the iteration.
            if (!fs::exists(dir_ / root)) continue;
            // AT_SYMLINK_NOFOLLOW sets the time of a link itself, not of its target, so entries
            // that are links are aged too.
            for (const auto& entry : fs::recursive_directory_iterator(dir_ / root))
                ASSERT_EQ(::utimensat(AT_FDCWD, entry.path().c_str(), old, AT_SYMLINK_NOFOLLOW), 0) << entry.path();
            // The recursive iterator does not yield the root folder itself, so it is aged
            // separately. Flag 0 follows the path if it is a link.
            ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / root).c_str(), old, 0), 0);
        }
    }
};

// The certificates one after the other in byte order: equal for equal sets.
Bytes sorted(std::vector<Bytes> list) {
    // Sorting makes two lists with the same certificates in different orders compare equal. An
    // empty list gives empty bytes.
    std::sort(list.begin(), list.end());
    Bytes all;
    for (const Bytes& der : list) all.insert(all.end(), der.begin(), der.end());
    return all;
}

// Each name is a file of the test PKI, read as DER. An empty list matches an empty trust list.
Bytes concatenated(std::initializer_list<const char*> names) {
    std::vector<Bytes> list;
    for (const char* name : names) list.push_back(testsupport::pkiBytes(name));
    return sorted(std::move(list));
}

// The thumbprint is the key CertStore::remove takes, and also the stem of a certificate's file
// name in the Root folder (see the in-place rewrite case).
std::string thumbprintOf(const char* name) {
    return zv::pki::Certificate::decode(testsupport::pkiBytes(name)).thumbprint();
}

void writeFile(const fs::path& file, const Bytes& bytes) {
    fs::create_directories(file.parent_path());
    // std::ios::trunc overwrites an existing file at the same path, which is how a certificate's
    // file is rewritten in place.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void expectTrust(std::initializer_list<const char*> roots, std::initializer_list<const char*> intermediates,
                 const char* when) {
    // Labels a failure with the stage it happened in, on top of the case's own trace.
    SCOPED_TRACE(when);
    // Every call is a fresh load. Whether that load reuses the earlier read is up to UserTrust,
    // and the expected sets must hold either way.
    const UserTrust trust = UserTrust::load();
    EXPECT_EQ(sorted(trust.timeStampTrust().roots), concatenated(roots));
    EXPECT_EQ(sorted(trust.timeStampTrust().intermediates), concatenated(intermediates));
}

TEST_F(UserTrustTest, EveryStoreChangeCountsAtTheNextLoad) {
    struct Case {
        const char* change;
        std::function<void()> apply;
        std::initializer_list<const char*> roots;
        std::initializer_list<const char*> intermediates;
    };
    // The folder holding the user Root store's files, which the in-place case writes into
    // directly.
    const fs::path userRoot = dir_ / "store" / "Root";
    // The baseline after installTrust is root.cer as the only root and ca.cer as the only
    // intermediate. Each case lists the full sets expected after its change.
    const std::vector<Case> cases = {
        {"a root added",
         [] {
             // A second certificate added through the store API must show up as a second root.
             CertStore::openSystem("Root", StoreAccess::ReadWrite).add(testsupport::pkiBytes("ee-2012-256.cer"), {});
         },
         {"root.cer", "ee-2012-256.cer"},
         {"ca.cer"}},
        {"the root removed",
         [] { CertStore::openSystem("Root", StoreAccess::ReadWrite).remove(thumbprintOf("root.cer")); },
         {},
         {"ca.cer"}},
        {"an intermediate added",
         [] { CertStore::openSystem("CA", StoreAccess::ReadWrite).add(testsupport::pkiBytes("ee-2012-256.cer"), {}); },
         {"root.cer"},
         {"ca.cer", "ee-2012-256.cer"}},
        {"a machine root added",
         [this] { writeFile(dir_ / "machine" / "Root" / "added.cer", testsupport::pkiBytes("ee-2012-256.cer")); },
         {"root.cer", "ee-2012-256.cer"},
         {"ca.cer"}},
        {"a root's file rewritten in place",
         [userRoot] {
             // Same file name, new content: the folder gains and loses no entries, so only the
             // file's content and time differ. Afterwards ee-2012-256 must be the only root.
             writeFile(userRoot / (thumbprintOf("root.cer") + ".cer"), testsupport::pkiBytes("ee-2012-256.cer"));
         },
         {"ee-2012-256.cer"},
         {"ca.cer"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Both trees are wiped so that no case sees another case's change.
        fs::remove_all(dir_ / "store");
        fs::remove_all(dir_ / "machine");
        installTrust();
        // Settling before the first read makes the baseline old, so the change is the only fresh
        // thing in the folders.
        settle();
        expectTrust({"root.cer"}, {"ca.cer"}, "read");
        // A second load with nothing changed exercises the reuse path.
        expectTrust({"root.cer"}, {"ca.cer"}, "reused");
        c.apply();
        expectTrust(c.roots, c.intermediates, "just after the change");
        // The change is aged too, so its detection cannot rest on its timestamps being recent.
        settle();
        expectTrust(c.roots, c.intermediates, "once settled");
    }
}

}  // namespace
